// The mix's ducking and limiter, free of any device. The audio system feeds it once a frame with
// what every playing voice is about to play and applies the two gains it gives back.
//
// Each voice is described by what it will play until the next update can reach the device, cut
// into kSlots equal stretches: its largest sample in each stretch, and its loudness, all at the
// gain it plays at. From those:
// - the duck: while the one-shot effects (Key voices: crashes, the explosion) are loud, the
//   music and the looping beds (Ducked voices: engine, wind, skid) go down, at once, and come
//   back up over duckReleaseSeconds once the effects have faded;
// - the limiter: when, in any stretch, the sum of the voices' peaks (the ducked ones ducked) would
//   pass `ceiling`, the whole mix goes down at once so that it does not, and back up over
//   limiterReleaseSeconds. The sum of the peaks bounds any sample the voices can add up to in
//   that stretch, so no sample of the mix passes the ceiling as long as each update lands before
//   its look-ahead runs out; summing stretch by stretch, not each voice's loudest moment, keeps
//   a pile of crashes whose peaks come one after another from being turned down as if they hit
//   together.
//
//   MixDynamics dynamics;
//   dynamics.update(voices, secondsSinceLastUpdate);
//   musicGain *= dynamics.duckGain();
//   masterGain = dynamics.limiterGain();
#pragma once

#include <array>
#include <span>

namespace wf {

struct VoiceAhead {
    enum class Role {
        Key,     // sets the duck
        Ducked,  // goes down under the key
        Plain,   // neither
    };
    static constexpr int kSlots = 24;
    // Largest |sample| it will play in each stretch of the look-ahead, at its gain.
    std::array<float, kSlots> peaks{};
    float rms = 0.0f;  // its loudness over the key window, at its gain
    Role role = Role::Plain;

    // The same peak all through.
    static VoiceAhead steady(float peak, float rms, Role role) {
        VoiceAhead v;
        v.peaks.fill(peak);
        v.rms = rms;
        v.role = role;
        return v;
    }
};

struct MixDynamicsSettings {
    float ceiling = 0.89f;       // -1 dBFS
    float duckThreshold = 0.1f;  // rms of the key, summed by power, where ducking begins
    float duckFloor = 0.45f;     // the most the duck takes away (about -7 dB)
    float duckRatio = 0.6f;      // how much of the key's rise above the threshold comes off
    float duckReleaseSeconds = 0.5f;
    float limiterReleaseSeconds = 0.3f;
};

class MixDynamics {
public:
    using Settings = MixDynamicsSettings;
    explicit MixDynamics(Settings settings = {}) : settings_(settings) {}

    // One update, `elapsedSeconds` after the previous one (real time: the device's clock).
    void update(std::span<const VoiceAhead> voices, double elapsedSeconds);
    // For the Ducked voices, 0..1.
    float duckGain() const { return duck_; }
    // For the whole mix, 0..1.
    float limiterGain() const { return limiter_; }
    const Settings& settings() const { return settings_; }

private:
    Settings settings_;
    float duck_ = 1.0f;
    float limiter_ = 1.0f;
};

}  // namespace wf
