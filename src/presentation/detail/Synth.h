// Internal: the building blocks the built-in sounds are synthesised from (oscillators, noise,
// envelopes), shared by the effects and the music, and the music's makers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace wf::presentation::synth {

inline constexpr int kRate = 44100;
inline constexpr double kTau = 6.283185307179586;

using Buffer = std::vector<float>;

// Deterministic noise: the same sound every run.
struct Noise {
    uint64_t s;
    explicit Noise(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<float>((s >> 11) * (1.0 / 9007199254740992.0)) * 2.0f - 1.0f;
    }
};

inline int samplesFor(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

inline double noteHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// One-pole low-pass coefficient for a cutoff.
inline float lpCoef(double hz) {
    return static_cast<float>(1.0 - std::exp(-kTau * hz / kRate));
}

// Band-limited pulse (PolyBLEP): chiptune lead without harsh aliasing.
inline float polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.0f;
}
inline float pulse(double phase, double dt, double duty) {
    float v = phase < duty ? 1.0f : -1.0f;
    v += polyBlep(phase, dt);
    double p2 = phase - duty;
    if (p2 < 0) p2 += 1.0;
    v -= polyBlep(p2, dt);
    return v;
}
inline float triangle(double phase) {
    return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
}

inline void normalize(Buffer& b, float peak) {
    float m = 0.0f;
    for (float x : b) m = std::max(m, std::fabs(x));
    if (m > 0.0f)
        for (float& x : b) x *= peak / m;
}

// Short fades at the ends of a one-shot so it never starts or stops on a step.
inline void fadeEnds(Buffer& b, double inSeconds, double outSeconds) {
    int in = std::min<int>(samplesFor(inSeconds), static_cast<int>(b.size()));
    int out = std::min<int>(samplesFor(outSeconds), static_cast<int>(b.size()));
    for (int i = 0; i < in; ++i) b[i] *= float(i) / in;
    for (int i = 0; i < out; ++i) b[b.size() - 1 - i] *= float(i) / out;
}

// The menu's and the game's music loops and the level jingles.
Buffer musicMenu();
Buffer musicGame();
Buffer levelWon();
Buffer levelFailed();

}  // namespace wf::presentation::synth
