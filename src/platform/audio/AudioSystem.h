// The audio system: owns the sound device, hands device voices to playing sources and sends them
// their poses after every frame's updates.
//
// Output, decided when the system starts:
// - headless engines open no device at all; sources keep their state on their own clock, so the
//   game behaves the same and runs stay deterministic;
// - otherwise the default sound device (or the one named). A machine without any sound output
//   (build servers, containers) runs on OpenAL Soft's null output, silent, with one information
//   line; a device that will not open falls back to a silent output the same way.
//
// Voices are limited (maxVoices, or fewer when the device offers fewer). When a source needs one
// and none is free, the least important, quietest one-shot gives its voice up; looping sources
// (engines, music) keep theirs. A source without a voice plays on silently and gets one as soon
// as one is free, at its current position.
//
// Each frame ends with the mix stage (AudioMixer.h, MixDynamics.h): the gain of every voice from
// its source, its bus and the mute (looping effects, the beds, 4 dB under the one-shots), the
// duck of the music and the beds under loud effects, the
// limiter over the whole mix, and the voices bound this frame started, all handed to the
// device in one update.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace wf {

class AudioSource;

struct AudioSystemOptions {
    enum class Output {
        Auto,    // none when the engine is headless, else the sound device
        Device,  // the sound device, even in a headless engine (tests)
        None,    // no device
    };
    Output output = Output::Auto;
    // Device to open; empty for the system default.
    std::string deviceName;
    int maxVoices = 64;
};

class AudioSystem final : public EngineSystem {
public:
    using Options = AudioSystemOptions;
    enum class OutputKind {
        None,    // no device: state only
        Device,  // a sound device
        Silent,  // a device that renders nowhere (null output)
    };

    explicit AudioSystem(Options options = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    const char* systemName() const override { return "audio"; }
    void lateFrame() override;

    OutputKind outputKind() const;
    // Name of the open device ("" without one).
    const std::string& outputName() const;
    // Voices the device gave us, and how many play right now.
    int voiceCount() const;
    int voicesInUse() const;
    // True when the source's own clip is on a device voice (false without a device).
    bool hasVoice(const AudioSource& source) const;
    // The gain the device plays the source's own clip at, ducking included and the limiter not
    // (0 without a voice).
    float voiceGain(const AudioSource& source) const;
    // The mix stage's latest gains: of the ducked voices, and of the whole mix (1 without a
    // device).
    float duckGain() const;
    float limiterGain() const;

    // The system of the running engine, if one was added.
    static AudioSystem* current();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace audio {
// Registers AudioSource and AudioListener with the component registry.
void registerComponents();
}  // namespace audio

}  // namespace wf
