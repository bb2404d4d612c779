// Audio clips: decoded 16-bit PCM (mono or stereo, interleaved) shared by every source that plays
// them. Clips come from OGG Vorbis or WAV files under the resource folder, or are made in code.
//
// Resource paths "Audio/<name>" resolve to <assets>/resources/Audio/<name>.ogg, then .wav, then
// to the built-in sound of that name (see BuiltInSounds.h). The clip's name is the last
// part of its path, as scene code names objects after their clips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    size_t frames() const { return channels_ > 0 ? samples_.size() / channels_ : 0; }
    // Seconds.
    float length() const;
    const std::vector<int16_t>& samples() const { return samples_; }

    // What the clip plays over `frames` frames from frame `from`, wrapping round when `loop`,
    // silence past its end otherwise; read from blocks of kLevelBlock frames kept with the clip.
    // The largest |sample| (0..1, never below the true one):
    float peakAhead(size_t from, size_t frames, bool loop) const;
    // The mean square (0..1), from whole blocks weighed by how much of each the span takes:
    float meanSquareAhead(size_t from, size_t frames, bool loop) const;
    static constexpr size_t kLevelBlock = 256;

private:
    void measureLevels();
    template <typename Fn>
    void forBlocksAhead(size_t from, size_t frames, bool loop, Fn&& fn) const;

    std::string name_;
    int channels_ = 1;
    int sampleRate_ = 44100;
    std::vector<int16_t> samples_;
    std::vector<float> blockPeak_;
    std::vector<float> blockMeanSquare_;
};

namespace audio {
// Installs the "audio" asset loader (files, then built-in sounds). Idempotent; the audio
// system calls it when it starts, since clearing the asset store drops loaders.
void registerAssetLoader();
}  // namespace audio

}  // namespace wf
