/*
 * Turns WAV and OGG Vorbis data, float arrays or a render function into interleaved 16-bit
 * samples, and keeps a peak and a mean square per block so that the loudness ahead of a position
 * can be found without reading the samples again. Decoded and float input both end in
 * fromSamples(), which checks the channels and rate. A deferred clip knows its length at once but
 * gets its samples in prepare(), which the level queries and the WAV writer call first. The asset
 * loader tries sound files before the built-in sounds.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/BuiltInSounds.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/LocalFile.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace wf {
namespace {

// Assembles the value byte by byte, so it works at any alignment and on a host of either byte
// order.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The scale is symmetric: 1 gives 32767 and -1 gives -32767. Louder input is clipped instead of
// wrapping round.
int16_t toInt16(float f) {
    f = std::clamp(f, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(f * 32767.0f));
}

// Walks the chunks until the first data chunk and ignores whatever follows it. channels and rate
// may already be set when this returns false, so callers should use them only on success.
bool decodeWav(const uint8_t* d, size_t n, int& channels, int& rate, std::vector<int16_t>& out,
               std::string& err) {
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        err = "not a WAV file";
        return false;
    }
    int format = 0, bits = 0, blockAlign = 0;
    bool haveFmt = false;
    size_t pos = 12;
    while (pos + 8 <= n) {
        uint32_t size = le32(d + pos + 4);
        const uint8_t* body = d + pos + 8;
        // The size field comes from the file and may claim more than there is, so reads are
        // bounded by what is left of the buffer.
        size_t avail = n - (pos + 8);
        if (std::memcmp(d + pos, "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) {
                err = "WAV format chunk is too short";
                return false;
            }
            format = le16(body);
            channels = le16(body + 2);
            rate = static_cast<int>(le32(body + 4));
            blockAlign = le16(body + 12);
            bits = le16(body + 14);
            // 0xFFFE marks the extensible format, whose real code is in the first two bytes of the
            // sub-format at offset 24. If the chunk is too short for that, the code stays and is
            // refused below as unsupported.
            if (format == 0xFFFE && size >= 26 && avail >= 26) format = le16(body + 24);
            haveFmt = true;
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            if (!haveFmt) {
                err = "WAV data before its format";
                return false;
            }
            bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            bool flt = format == 3 && bits == 32;
            if (!pcm && !flt) {
                err = "unsupported WAV encoding (format " + std::to_string(format) + ", " +
                      std::to_string(bits) + " bits)";
                return false;
            }
            if (channels < 1 || channels > 2) {
                err = "WAV has " + std::to_string(channels) + " channels (1 or 2 supported)";
                return false;
            }
            int bytes = bits / 8;
            // The decoder steps through tightly packed samples, 4 bytes per frame for 16-bit
            // stereo. Layouts with padding, such as 24 bits held in 4 bytes, would be read out of
            // step.
            if (blockAlign != bytes * channels) {
                err = "WAV block alignment does not match its format";
                return false;
            }
            // A truncated file keeps what it has.
            size_t len = std::min<size_t>(size, avail);
            // Whole samples first, then whole frames: 10 bytes of 16-bit stereo hold 5 samples, of
            // which 4 are kept.
            size_t count = len / bytes;
            count -= count % channels;
            out.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* s = body + i * bytes;
                int16_t v = 0;
                if (flt) {
                    float f;
                    std::memcpy(&f, s, 4);
                    // The clamp in toInt16() lets NaN through and lround() has no defined result
                    // for it, so anything not finite becomes silence.
                    v = toInt16(std::isfinite(f) ? f : 0.0f);
                } else if (bits == 8) {
                    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -32768 and
                    // 255 becomes 32512.
                    v = static_cast<int16_t>((int(s[0]) - 128) << 8);
                } else if (bits == 16) {
                    v = static_cast<int16_t>(le16(s));
                } else if (bits == 24) {
                    // Keeps the upper two bytes of the sample and drops the lowest.
                    v = static_cast<int16_t>(s[1] | s[2] << 8);
                } else {
                    v = static_cast<int16_t>(s[2] | s[3] << 8);
                }
                out[i] = v;
            }
            return true;
        }
        // Chunks are padded to an even length that their size field leaves out: a size of 5 moves
        // on by 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    err = haveFmt ? "WAV has no data chunk" : "WAV has no format chunk";
    return false;
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int channels, int sampleRate,
                                                  std::vector<int16_t> samples) {
    if (channels < 1 || channels > 2 || sampleRate < 8000 || sampleRate > 192000) {
        log::error("audio: clip '" + name + "' has " + std::to_string(channels) + " channels at " +
                   std::to_string(sampleRate) + " Hz; not usable");
        return nullptr;
    }
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    c->channels_ = channels;
    c->sampleRate_ = sampleRate;
    // Cuts a trailing partial frame, so the sample count is a whole multiple of the channels;
    // hasSamples() relies on that.
    samples.resize(samples.size() - samples.size() % channels);
    c->setSamples(std::move(samples));
    return c;
}

std::shared_ptr<AudioClip> AudioClip::deferred(std::string name, int channels, int sampleRate,
                                               size_t frames,
                                               std::function<std::vector<float>()> render) {
    // Goes through fromSamples() with no samples for its checks. The promised length is set
    // afterwards, because setSamples() has just made it 0.
    auto c = fromSamples(std::move(name), channels, sampleRate, {});
    if (!c || !render) return c;
    c->frames_ = frames;
    c->render_ = std::move(render);
    return c;
}

// channels_ must be set before this is called, since the frame count is divided by it.
void AudioClip::setSamples(std::vector<int16_t> samples) {
    samples_ = std::move(samples);
    frames_ = samples_.size() / channels_;
    measureLevels();
}

// Threads that arrive during the first call wait until the samples are ready, and later calls cost
// little. A clip that had its samples from the start returns at once.
void AudioClip::prepare() const {
    std::call_once(prepared_, [this] {
        if (!render_) return;
        std::vector<float> made = render_();
        // Frees whatever the function has captured; it is not needed a second time.
        render_ = nullptr;
        const size_t want = frames_ * channels_;
        // The length was given out before the samples existed, so the samples are made to fit it
        // and not the other way round.
        if (made.size() != want) {
            log::error("audio: clip '" + name_ + "' was made " + std::to_string(made.size()) +
                       " samples long where " + std::to_string(want) +
                       " were promised; cut or padded with silence");
            made.resize(want, 0.0f);
        }
        samples_.resize(want);
        for (size_t i = 0; i < want; ++i) samples_[i] = toInt16(made[i]);
        measureLevels();
    });
}

bool AudioClip::hasSamples() const {
    return samples_.size() == frames_ * channels_;
}

void AudioClip::measureLevels() const {
    size_t n = frames();
    size_t blocks = (n + kLevelBlock - 1) / kLevelBlock;
    blockPeak_.assign(blocks, 0.0f);
    blockMeanSquare_.assign(blocks, 0.0f);
    for (size_t b = 0; b < blocks; ++b) {
        // Indexes count samples of all channels together, so a block has one peak and one mean
        // square for both sides of a stereo clip. The last block may be shorter, and its mean is
        // taken over its real length.
        size_t first = b * kLevelBlock * channels_;
        size_t last = std::min(n, (b + 1) * kLevelBlock) * channels_;
        int peak = 0;
        double sum = 0.0;
        for (size_t i = first; i < last; ++i) {
            int v = samples_[i];
            peak = std::max(peak, std::abs(v));
            sum += double(v) * v;
        }
        blockPeak_[b] = static_cast<float>(peak / 32767.0);
        blockMeanSquare_[b] = static_cast<float>(sum / (32767.0 * 32767.0) / double(last - first));
    }
}

// Calls fn(block, frames of it in the span) along the span, round again for a loop.
template <typename Fn>
void AudioClip::forBlocksAhead(size_t from, size_t frames, bool loop, Fn&& fn) const {
    const size_t n = this->frames();
    if (n == 0) return;
    if (from >= n) {
        if (!loop) return;
        from %= n;
    }
    // A loop repeats itself: once round covers all there is.
    size_t left = loop ? std::min(frames, n) : std::min(frames, n - from);
    size_t pos = from;
    while (left > 0) {
        size_t block = pos / kLevelBlock;
        // A step ends at the end of the span, the block or the clip, whichever is nearest. With
        // blocks of 4, a looping clip of 10 frames and a span of 10 from frame 6, the calls are
        // block 1 with 2 frames, block 2 with 2, block 0 with 4 and block 1 again with 2.
        size_t take = std::min({left, (block + 1) * kLevelBlock - pos, n - pos});
        fn(block, take);
        left -= take;
        pos += take;
        if (pos >= n) pos = 0;
    }
}

// Uses the peak of each whole block the span touches, so the answer can be higher than the span's
// own peak but not lower. It is 0 past the end of a one-shot.
float AudioClip::peakAhead(size_t from, size_t frames, bool loop) const {
    prepare();
    float peak = 0.0f;
    forBlocksAhead(from, frames, loop,
                   [&](size_t b, size_t) { peak = std::max(peak, blockPeak_[b]); });
    return peak;
}

float AudioClip::meanSquareAhead(size_t from, size_t frames, bool loop) const {
    prepare();
    if (frames == 0) return 0.0f;
    double sum = 0.0;
    size_t counted = 0;
    forBlocksAhead(from, frames, loop, [&](size_t b, size_t take) {
        // Weights each block by the frames the span takes from it. If a one-shot has 100 frames
        // left at 0.04 and 400 are asked for, the result is 0.01; a loop would give 0.04.
        sum += double(blockMeanSquare_[b]) * take;
        counted += take;
    });
    // A loop's span is its clip over and over; a one-shot's is silent past the end.
    return static_cast<float>(sum / double(loop ? std::max<size_t>(counted, 1) : frames));
}

std::shared_ptr<AudioClip> AudioClip::fromFloats(std::string name, int channels, int sampleRate,
                                                 const std::vector<float>& samples) {
    std::vector<int16_t> s(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) s[i] = toInt16(samples[i]);
    return fromSamples(std::move(name), channels, sampleRate, std::move(s));
}

// The format is told by the first bytes, not by a file name. On failure the result is null and the
// reason goes to error, if one was passed.
std::shared_ptr<AudioClip> AudioClip::decode(std::string name, const uint8_t* data, size_t size,
                                             std::string* error) {
    std::string err;
    int channels = 0, rate = 0;
    std::vector<int16_t> pcm;
    bool ok = false;
    if (!data || size < 4) {
        err = "empty audio data";
    } else if (std::memcmp(data, "OggS", 4) == 0) {
        if (size > static_cast<size_t>(INT32_MAX)) {
            err = "OGG file too large";
        } else {
            short* out = nullptr;
            int frames =
                stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &out);
            if (frames < 0 || !out) {
                err = "cannot decode OGG Vorbis data";
            } else if (channels < 1 || channels > 2) {
                err = "OGG has " + std::to_string(channels) + " channels (1 or 2 supported)";
            } else {
                // The decoder returns frames per channel, so the buffer holds that many times the
                // channels.
                pcm.assign(out, out + static_cast<size_t>(frames) * channels);
                ok = true;
            }
            // The decoder allocates this buffer with malloc. It is freed here on refusal as well
            // as success, and freeing null does nothing.
            std::free(out);
        }
    } else {
        ok = decodeWav(data, size, channels, rate, pcm, err);
    }
    if (ok) {
        auto c = fromSamples(std::move(name), channels, rate, std::move(pcm));
        if (c) return c;
        err = "unusable channel count or sample rate";
    }
    if (error) *error = err;
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& file) {
    files::ReadResult r = files::read(file, files::kSoundFile);
    if (!r) {
        log::error("audio: " + r.error);
        return nullptr;
    }
    std::string stem = std::filesystem::path(file).stem().string();
    std::string err;
    auto clip =
        decode(stem, reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size(), &err);
    if (!clip) log::error("audio: " + file + ": " + err);
    return clip;
}

float AudioClip::length() const {
    return sampleRate_ > 0 ? static_cast<float>(double(frames()) / sampleRate_) : 0.0f;
}

std::vector<uint8_t> AudioClip::encodeWav() const {
    prepare();
    uint32_t dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    std::vector<uint8_t> out;
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
    // chunk's tag and size.
    out.reserve(44 + dataBytes);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    tag("RIFF");
    // This size leaves out its own 8-byte chunk header, hence 44 - 8 = 36 plus the data.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(uint16_t(channels_));
    put32(uint32_t(sampleRate_));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    put32(uint32_t(sampleRate_ * channels_ * 2));
    put16(uint16_t(channels_ * 2));
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int16_t s : samples_) put16(static_cast<uint16_t>(s));
    return out;
}

bool AudioClip::writeWav(const std::string& file) const {
    std::vector<uint8_t> bytes = encodeWav();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // One check covers opening too, since writing to a stream that failed to open leaves it
    // failed.
    if (!out) {
        log::error("audio: cannot write " + file);
        return false;
    }
    return true;
}

namespace audio {

void registerAssetLoader() {
    assets::addLoader("audio", [](const std::string& path) -> std::shared_ptr<Asset> {
        if (path.rfind("Audio/", 0) != 0) return nullptr;
        // The .ogg is tried first, so it wins where both files exist.
        for (const char* ext : {".ogg", ".wav"}) {
            std::string file = assets::resourceFile(path, ext);
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) {
                // A broken file falls through to the built-in sound of the same name.
                if (auto clip = AudioClip::loadFile(file)) {
                    // Names the clip after the asset path, as the built-in sound would be asked
                    // for, in place of the file's stem.
                    clip->setName(baseName(path));
                    return clip;
                }
            }
        }
        auto clip = Port<BuiltInSoundPort>::get().make(baseName(path));
        // With a device the samples are made now, while loading, not at the first play.
        const AudioSystem* system = AudioSystem::current();
        // Without an output device a deferred clip stays unrendered until something asks for its
        // levels or its WAV data.
        if (clip && system && system->outputKind() != AudioSystem::OutputKind::None)
            clip->prepare();
        return clip;
    });
}

}  // namespace audio
}  // namespace wf
