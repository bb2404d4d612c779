// The built-in music: a small tracker that writes songs section by section, and the jingles.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "presentation/detail/Synth.h"

namespace wf::presentation::synth {
namespace {

// A small tracker: notes by 16th step; every voice is written modulo the loop length, so tails
// that run past the end ring on at the start and the loop joins without a click.
struct Song {
    int stepSamples;
    int steps;
    Buffer mix;
    Song(int stepSamples_, int steps_)
        : stepSamples(stepSamples_), steps(steps_), mix(size_t(stepSamples_) * steps_, 0.0f) {}
    int length() const { return static_cast<int>(mix.size()); }
    void add(int at, float v) {
        int n = length();
        while (at >= n) at -= n;
        mix[static_cast<size_t>(at)] += v;
    }

    void tone(int step, double steps16, double midi, float gain, int wave, double duty = 0.25) {
        int start = step * stepSamples;
        int len = static_cast<int>(steps16 * stepSamples);
        double hz = noteHz(midi), dt = hz / kRate, phase = 0.0;
        int rel = samplesFor(0.02), att = samplesFor(0.003);
        const double fall = std::exp(-1.0 / (kRate * 0.08));
        double decay = 1.0;
        for (int i = 0; i < len + rel; ++i) {
            double env = i < att ? double(i) / att : 1.0;
            env *= i < len ? 0.75 + 0.25 * decay : 0.75 * (1.0 - double(i - len) / rel);
            decay *= fall;
            float v = wave == 0 ? pulse(phase, dt, duty) : triangle(phase);
            add(start + i, static_cast<float>(v * env * gain));
            phase += dt;
            if (phase >= 1.0) phase -= 1.0;
        }
    }
    void kick(int step, float gain) {
        double phase = 0.0;
        for (int i = 0; i < samplesFor(0.25); ++i) {
            double t = double(i) / kRate;
            phase += kTau * (50.0 + 110.0 * std::exp(-t / 0.03)) / kRate;
            add(step * stepSamples + i,
                static_cast<float>(std::sin(phase) * std::exp(-t / 0.07) * gain));
        }
    }
    void snare(int step, float gain, uint64_t seed) {
        Noise r(seed);
        for (int i = 0; i < samplesFor(0.2); ++i) {
            double t = double(i) / kRate;
            double v = r.next() * std::exp(-t / 0.05) +
                       0.5 * std::sin(kTau * 190 * t) * std::exp(-t / 0.03);
            add(step * stepSamples + i, static_cast<float>(v * gain));
        }
    }
    void hat(int step, float gain, uint64_t seed) {
        Noise r(seed);
        float prev = 0.0f;
        for (int i = 0; i < samplesFor(0.05); ++i) {
            double t = double(i) / kRate;
            float w = r.next();
            add(step * stepSamples + i,
                static_cast<float>((w - prev) * std::exp(-t / 0.012) * gain));
            prev = w;
        }
    }
};

// Chords as root midi notes with a major (0) or minor (1) third.
struct Chord {
    int root;
    int minor;
};

// A stretch of a song played one way: its chords (one a bar), its lead (16 steps a bar: -1 rest,
// 0 hold, else a midi note) and how the band plays under it. Changing these from section to
// section is what keeps a long loop from sounding like a short one.
struct Section {
    std::vector<Chord> chords;
    std::vector<int> melody;
    enum class Drums { None, Light, Full, Driving } drums = Drums::Full;
    enum class Bass { RootFifth, Octaves, Held } bass = Bass::RootFifth;
    enum class Arp { None, Eighths, Sixteenths } arp = Arp::Sixteenths;
    // A lead a diatonic third below the melody.
    bool harmony = false;
    // A snare roll over the last beat, into the next section.
    bool fill = false;
};

// The C major scale step `steps` away from `midi` (a note of the scale).
int diatonic(int midi, int steps) {
    static constexpr int scale[] = {0, 2, 4, 5, 7, 9, 11};
    int octave = midi / 12, pc = midi % 12, degree = 0;
    while (degree < 6 && scale[degree] < pc) ++degree;
    int d = degree + steps;
    int o = octave + (d >= 0 ? d / 7 : (d - 6) / 7);
    d = ((d % 7) + 7) % 7;
    return o * 12 + scale[d];
}

void playLead(Song& s, int firstStep, const std::vector<int>& melody, int shift, float gain) {
    for (int i = 0; i < static_cast<int>(melody.size()); ++i) {
        if (melody[i] <= 0) continue;
        int len = 1;
        while (i + len < static_cast<int>(melody.size()) && melody[i + len] == 0) ++len;
        int note = shift ? diatonic(melody[i], shift) : melody[i];
        s.tone(firstStep + i, len - 0.15, note, gain, 0, 0.25);
    }
}

void playBar(Song& s, int base, const Chord& c, const Section& sec, bool last, uint64_t seed) {
    int third = c.root + (c.minor ? 3 : 4), fifth = c.root + 7;
    switch (sec.bass) {
        case Section::Bass::RootFifth:
            for (int e = 0; e < 8; ++e)
                s.tone(base + e * 2, 1.6, (e % 4 == 2 ? fifth : c.root) - 24, 0.42f, 1);
            break;
        case Section::Bass::Octaves:
            for (int e = 0; e < 8; ++e)
                s.tone(base + e * 2, 1.6, (e % 2 ? c.root + 12 : c.root) - 24, 0.42f, 1);
            break;
        case Section::Bass::Held:
            s.tone(base, 7.6, c.root - 24, 0.4f, 1);
            s.tone(base + 8, 7.6, (c.root - 24) + (c.minor ? 0 : 7), 0.34f, 1);
            break;
    }
    // The chiptune shimmer: quiet chord tones.
    const int arp[4] = {c.root + 12, third + 12, fifth + 12, third + 12};
    if (sec.arp == Section::Arp::Sixteenths)
        for (int k = 0; k < 16; ++k) s.tone(base + k, 0.7, arp[k % 4], 0.07f, 0, 0.125);
    if (sec.arp == Section::Arp::Eighths)
        for (int k = 0; k < 8; ++k) s.tone(base + 2 * k, 1.6, arp[(k * 3) % 4], 0.06f, 0, 0.125);
    if (sec.drums == Section::Drums::None) return;
    for (int beat = 0; beat < 4; ++beat) {
        int st = base + beat * 4;
        bool rolling = sec.fill && last && beat == 3;
        bool light = sec.drums == Section::Drums::Light;
        if (beat % 2 == 0 || sec.drums == Section::Drums::Driving) s.kick(st, light ? 0.5f : 0.7f);
        if (rolling) {
            for (int k = 0; k < 4; ++k) s.snare(st + k, 0.16f + 0.05f * k, seed + st + k);
            continue;
        }
        if (beat % 2 == 1 && !light) s.snare(st, 0.3f, seed + st);
        s.hat(st + 2, light ? 0.12f : 0.18f, seed * 3 + st);
        if (sec.drums == Section::Drums::Driving) s.hat(st, 0.08f, seed * 5 + st);
    }
}

Buffer song(int stepSamples, const std::vector<Section>& sections, uint64_t seed) {
    int bars = 0;
    for (const Section& sec : sections) bars += static_cast<int>(sec.chords.size());
    Song s(stepSamples, bars * 16);
    int bar = 0;
    for (const Section& sec : sections) {
        int first = bar * 16;
        playLead(s, first, sec.melody, 0, 0.28f);
        if (sec.harmony) playLead(s, first, sec.melody, -2, 0.13f);
        for (size_t k = 0; k < sec.chords.size(); ++k, ++bar)
            playBar(s, bar * 16, sec.chords[k], sec, k + 1 == sec.chords.size(), seed);
    }
    // Soft limit (a rational tanh: the same warmth at a fraction of the cost).
    for (float& x : s.mix) {
        float v = std::clamp(x * 1.1f, -3.0f, 3.0f);
        x = v * (27.0f + v * v) / (27.0f + 9.0f * v * v);
    }
    return std::move(s.mix);
}

}  // namespace

// The menu's music: a minute of song in five sections (a quiet opening, the tune, a lighter
// middle with its own tune, the tune again harder and in harmony, a sparse bridge) so that
// nothing repeats for 64 s; the bridge leads back into the opening.
Buffer musicMenu() {
    using S = Section;
    const std::vector<Chord> axis{{60, 0}, {57, 1}, {53, 0}, {55, 0}};  // I-vi-IV-V in C
    std::vector<Chord> twice = axis;
    twice.insert(twice.end(), axis.begin(), axis.end());
    const std::vector<int> tune{
        72, 0, 76, 0, 79, 0, 76, 0, 77, 0, 76, 0, 74, 0, 72, 0,   // C
        69, 0, 72, 0, 76, 0, 72, 0, 74, 0, 72, 0, 69, 0, 0,  0,   // Am
        65, 0, 69, 0, 72, 0, 69, 0, 74, 0, 72, 0, 69, 0, 65, 0,   // F
        67, 0, 71, 0, 74, 0, 71, 0, 79, 0, 0,  0, 77, 0, 74, 0,   // G
        72, 0, 76, 0, 79, 0, 84, 0, 83, 0, 79, 0, 76, 0, 79, 0,   // C
        81, 0, 79, 0, 76, 0, 72, 0, 74, 0, 76, 0, 72, 0, 0,  0,   // Am
        77, 0, 76, 0, 74, 0, 72, 0, 69, 0, 72, 0, 77, 0, 81, 0,   // F
        79, 0, 77, 0, 76, 0, 74, 0, 71, 0, 74, 0, 72, 0, -1, -1,  // G
    };
    const std::vector<int> middle{
        77, 0, 0, 0, 76, 0, 74, 0, 72, 0, 0,  0, 74, 0,  76, 0,   // F
        74, 0, 0, 0, 0,  0, 71, 0, 67, 0, 0,  0, 71, 0,  74, 0,   // G
        76, 0, 0, 0, 79, 0, 0,  0, 83, 0, 79, 0, 76, 0,  71, 0,   // Em
        72, 0, 0, 0, 0,  0, 0,  0, 76, 0, 74, 0, 72, 0,  69, 0,   // Am
        77, 0, 0, 0, 81, 0, 0,  0, 79, 0, 77, 0, 76, 0,  77, 0,   // F
        79, 0, 0, 0, 0,  0, 0,  0, 74, 0, 76, 0, 77, 0,  79, 0,   // G
        84, 0, 0, 0, 0,  0, 0,  0, 83, 0, 79, 0, 76, 0,  79, 0,   // C
        72, 0, 0, 0, 0,  0, 0,  0, 0,  0, 0,  0, -1, -1, -1, -1,  // C
    };
    const std::vector<int> bridge{
        81, 0, 0, 0, 0, 0, 0, 0, 76, 0, 0, 0, 72, 0, 0,  0,   // Am
        77, 0, 0, 0, 0, 0, 0, 0, 72, 0, 0, 0, 69, 0, 0,  0,   // F
        74, 0, 0, 0, 0, 0, 0, 0, 77, 0, 0, 0, 81, 0, 0,  0,   // Dm
        79, 0, 0, 0, 0, 0, 0, 0, 83, 0, 0, 0, 86, 0, -1, -1,  // G
    };
    std::vector<Section> sections{
        {axis, {}, S::Drums::Light, S::Bass::Held, S::Arp::Eighths},
        {twice, tune, S::Drums::Full, S::Bass::RootFifth, S::Arp::Sixteenths, false, true},
        {{{53, 0}, {55, 0}, {52, 1}, {57, 1}, {53, 0}, {55, 0}, {60, 0}, {60, 0}},
         middle,
         S::Drums::Light,
         S::Bass::Held,
         S::Arp::Eighths,
         false,
         true},
        {twice, tune, S::Drums::Driving, S::Bass::Octaves, S::Arp::Sixteenths, true, true},
        {{{57, 1}, {53, 0}, {50, 1}, {55, 0}},
         bridge,
         S::Drums::None,
         S::Bass::Held,
         S::Arp::Sixteenths},
    };
    return song(5512, sections, 17);  // ~120 bpm, 32 bars
}

Buffer musicGame() {
    std::vector<Chord> chords{{57, 1}, {53, 0}, {60, 0}, {55, 0}};
    std::vector<int> m{
        81, 0, 0,  81, 84, 0, 81, 0, 79, 0, 76, 0, 79, 0, 81, 0,   // Am
        77, 0, 0,  77, 81, 0, 77, 0, 76, 0, 72, 0, 74, 0, 77, 0,   // F
        76, 0, 0,  76, 79, 0, 84, 0, 83, 0, 79, 0, 76, 0, 79, 0,   // C
        74, 0, 79, 0,  83, 0, 86, 0, 83, 0, 79, 0, 74, 0, -1, -1,  // G
    };
    return song(4410, {Section{chords, m, Section::Drums::Driving, Section::Bass::Octaves}},
                23);  // 150 bpm
}

namespace {

// Jingles: rising major arpeggio for a won level, falling minor one for a failed level.
Buffer jingle(const std::vector<std::pair<int, double>>& notes, double bendLast, double hold) {
    double total = hold;
    for (auto& n : notes) total += n.second;
    Buffer b(samplesFor(total + 0.1), 0.0f);
    int at = 0;
    for (size_t k = 0; k < notes.size(); ++k) {
        bool last = k + 1 == notes.size();
        double seconds = notes[k].second + (last ? hold : 0.0);
        int len = samplesFor(seconds);
        double phase = 0.0, sub = 0.0;
        for (int i = 0; i < len && at + i < static_cast<int>(b.size()); ++i) {
            double t = double(i) / kRate;
            double midi = notes[k].first + (last ? bendLast * std::min(1.0, t / seconds) : 0.0);
            double vib = last ? 0.15 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.2) : 0.0;
            double hz = noteHz(midi + vib);
            phase = std::fmod(phase + hz / kRate, 1.0);
            sub = std::fmod(sub + hz / 2 / kRate, 1.0);
            double env = std::min(1.0, t / 0.004) *
                         (last ? std::exp(-t / (seconds * 0.6)) : 0.8 + 0.2 * std::exp(-t / 0.05));
            double rel = std::min(1.0, (seconds - t) / 0.015);
            double v = pulse(phase, hz / kRate, 0.5) * 0.35 + triangle(sub) * 0.45;
            b[at + i] += static_cast<float>(v * env * rel);
        }
        at += samplesFor(notes[k].second);
    }
    fadeEnds(b, 0.001, 0.05);
    return b;
}

}  // namespace

Buffer levelWon() {
    return jingle({{72, 0.11}, {76, 0.11}, {79, 0.11}, {84, 0.12}}, 0.0, 0.7);
}
Buffer levelFailed() {
    return jingle({{67, 0.2}, {63, 0.2}, {60, 0.22}}, -1.0, 0.8);
}

}  // namespace wf::presentation::synth
