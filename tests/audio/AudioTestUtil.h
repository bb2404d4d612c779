// Small helpers shared by the audio tests.
#pragma once

#include <memory>
#include <vector>

#include "Harness.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"

namespace wf::test {

// A quiet square-ish tone of `seconds` at 44.1 kHz.
inline std::shared_ptr<AudioClip> toneClip(float seconds, const char* name = "tone") {
    size_t n = static_cast<size_t>(seconds * 44100.0f + 0.5f);
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = (i / 50) % 2 ? 8000 : -8000;
    return AudioClip::fromSamples(name, 1, 44100, std::move(s));
}

// Options of an audio system that opens the sound device even in a headless engine.
inline AudioSystemOptions deviceOutput(int maxVoices = 64, std::string deviceName = {}) {
    AudioSystemOptions o;
    o.output = AudioSystemOptions::Output::Device;
    o.maxVoices = maxVoices;
    o.deviceName = std::move(deviceName);
    return o;
}

inline HarnessOptions frameTime(double seconds) {
    HarnessOptions o;
    o.frameTime = seconds;
    return o;
}

}  // namespace wf::test
