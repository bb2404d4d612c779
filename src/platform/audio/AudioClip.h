// Audio clips: decoded 16-bit PCM (mono or stereo, interleaved) shared by every source that plays
// them. Clips come from OGG Vorbis or WAV files under the resource folder, or are made in code.
//
// Resource paths "Audio/<name>" resolve to <assets>/resources/Audio/<name>.ogg, then .wav, then
// to the built-in sound of that name (see BuiltInSounds.h). The clip's name is the last
// part of its path, as scene code names objects after their clips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace wf {

class AudioClip : public Asset {
public:
    // Interleaved samples; a trailing partial frame is dropped. Channels 1 or 2, rate 8000..192000;
    // anything else yields nothing and an error line.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, int channels, int sampleRate,
                                                  std::vector<int16_t> samples);
    // Float samples in -1..1 (clamped).
    static std::shared_ptr<AudioClip> fromFloats(std::string name, int channels, int sampleRate,
                                                 const std::vector<float>& samples);
    // A clip of `frames` frames whose samples `render` makes (as fromFloats takes them) the first
    // time anything reads them: a sound device, the level meters, a WAV image. Its length is
    // known at once, so a run that plays nowhere never pays for samples nobody hears. A render
    // of another length is reported and fitted to `frames`, as the clip's length was already read.
    static std::shared_ptr<AudioClip> deferred(std::string name, int channels, int sampleRate,
                                               size_t frames,
                                               std::function<std::vector<float>()> render);
    // Decodes an OGG Vorbis or WAV (PCM 8/16/24/32-bit, float 32) image, recognised by its
    // contents. Bad data yields nothing and fills `error`.
    static std::shared_ptr<AudioClip> decode(std::string name, const uint8_t* data, size_t size,
                                             std::string* error = nullptr);
    // Reads and decodes a file; nothing and an error line when it is missing or unreadable.
    static std::shared_ptr<AudioClip> loadFile(const std::string& file);

    // A 16-bit PCM WAV image of the clip (for tools and tests).
    std::vector<uint8_t> encodeWav() const;
    bool writeWav(const std::string& file) const;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    size_t frames() const { return frames_; }
    // Seconds.
    float length() const;
    const std::vector<int16_t>& samples() const {
        prepare();
        return samples_;
    }
    // Makes a deferred clip's samples now (a sound device is about to want them); does nothing
    // for a clip that has them.
    void prepare() const;
    bool hasSamples() const;

    // What the clip plays over `frames` frames from frame `from`, wrapping round when `loop`,
    // silence past its end otherwise; read from blocks of kLevelBlock frames kept with the clip.
    // The largest |sample| (0..1, never below the true one):
    float peakAhead(size_t from, size_t frames, bool loop) const;
    // The mean square (0..1), from whole blocks weighed by how much of each the span takes:
    float meanSquareAhead(size_t from, size_t frames, bool loop) const;
    static constexpr size_t kLevelBlock = 256;

private:
    void measureLevels() const;
    template <typename Fn>
    void forBlocksAhead(size_t from, size_t frames, bool loop, Fn&& fn) const;

    void setSamples(std::vector<int16_t> samples);

    std::string name_;
    int channels_ = 1;
    int sampleRate_ = 44100;
    size_t frames_ = 0;
    // Filled once, by the first reader of a deferred clip.
    mutable std::once_flag prepared_;
    mutable std::function<std::vector<float>()> render_;
    mutable std::vector<int16_t> samples_;
    mutable std::vector<float> blockPeak_;
    mutable std::vector<float> blockMeanSquare_;
};

namespace audio {
// Installs the "audio" asset loader (files, then built-in sounds). Idempotent; the audio
// system calls it when it starts, since clearing the asset store drops loaders.
void registerAssetLoader();
}  // namespace audio

}  // namespace wf
