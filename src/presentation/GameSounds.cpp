#include "presentation/GameSounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/BuiltInSounds.h"
#include "presentation/detail/Synth.h"

namespace wf::presentation {
namespace {

using namespace synth;

// Low-pass over a loop: the filter first runs over the loop once so its state at the start is
// the one the end leaves, and the seam stays smooth.
void lowPassLoop(Buffer& b, double hz) {
    float a = lpCoef(hz), y = 0.0f;
    for (float x : b) y += a * (x - y);
    for (float& x : b) x = (y += a * (x - y));
}

Buffer whiteNoise(int n, uint64_t seed) {
    Noise r(seed);
    Buffer b(n);
    for (float& x : b) x = r.next();
    return b;
}

std::shared_ptr<AudioClip> finish(std::string_view name, Buffer& b, float peak) {
    normalize(b, peak);
    return AudioClip::fromFloats(std::string(name), 1, kRate, b);
}

// ---- loops ------------------------------------------------------------------------------------

// Engine: a firing note with fixed harmonics; every partial completes whole cycles in the loop,
// so pitching the source up and down with speed stays clean and the seam is silent.
Buffer engineLoop() {
    constexpr int period = 400;      // 110.25 Hz firing note
    constexpr int n = period * 112;  // ~1.02 s, also whole cycles of period*2 and *4
    Buffer b(n, 0.0f);
    Noise r(7);
    // One firing cycle of harmonics, tabled: the loop repeats it.
    Buffer cycle(period);
    std::array<double, 14> phases{};
    for (double& p : phases) p = r.next() * 3.14159;
    for (int i = 0; i < period; ++i) {
        double t = double(i) / period;
        double v = 0.0;
        for (int k = 1; k <= 14; ++k)
            v += std::sin(kTau * k * t + phases[k - 1]) / std::pow(k, 1.1);
        cycle[i] = static_cast<float>(v);
    }
    for (int i = 0; i < n; ++i) {
        double t = double(i) / period;  // firing cycles
        double v = cycle[i % period];
        v += 0.45 * std::sin(kTau * 0.5 * t + 0.3);    // lumpy half-order
        v *= 0.85 + 0.15 * std::sin(kTau * 0.25 * t);  // slow lope
        b[i] = static_cast<float>(v);
    }
    // Combustion rasp: noise pulsing with each firing.
    Buffer hiss = whiteNoise(n, 11);
    lowPassLoop(hiss, 900.0);
    for (int i = 0; i < n; ++i) {
        double ph = double(i % period) / period;
        double pulse = std::pow(0.5 + 0.5 * std::cos(kTau * ph), 4.0);  // smooth, no edge
        b[i] += hiss[i] * static_cast<float>(1.6 * pulse);
    }
    for (float& x : b) x = std::tanh(0.6f * x);
    return b;
}

// Boost: a jet roar of band-passed noise over a low burner tone; partials are whole hertz in a
// one-second loop.
Buffer boostLoop() {
    constexpr int n = kRate;
    Buffer lo = whiteNoise(n, 21), hi = lo;
    lowPassLoop(hi, 5000.0);
    lowPassLoop(lo, 1200.0);
    Buffer b(n);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double band = hi[i] - lo[i];
        double tone = 0.25 * std::sin(kTau * 90 * t) + 0.15 * std::sin(kTau * 180 * t + 1.0);
        b[i] = static_cast<float>(
            (band * 2.5 + lo[i] * 0.8) * (0.85 + 0.15 * std::sin(kTau * 3 * t)) + tone);
    }
    return b;
}

// Tyre squeal: a vibrating tone with a rubbery edge; carrier and vibrato are whole cycles.
Buffer skidLoop() {
    constexpr int n = kRate / 2;  // 0.5 s: every multiple of 2 Hz loops
    Buffer b(n);
    Buffer grit = whiteNoise(n, 31);
    lowPassLoop(grit, 3000.0);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double fm = 14.0, depth = 40.0, carrier = 1100.0;
        double ph = kTau * carrier * t + (depth / fm) * std::sin(kTau * fm * t);
        double v = std::sin(ph) + 0.35 * std::sin(2 * ph + 0.5) + 0.15 * std::sin(3 * ph);
        v *= 0.8 + 0.2 * std::sin(kTau * 6 * t);
        b[i] = static_cast<float>(v * 0.6 + grit[i] * 0.8);
    }
    return b;
}

// Wind: low-passed noise swelling slowly (one swell per loop, a faster flutter on top).
Buffer windLoop() {
    constexpr int n = kRate * 2;
    Buffer low = whiteNoise(n, 41), mid = whiteNoise(n, 43);
    lowPassLoop(low, 350.0);
    lowPassLoop(mid, 1400.0);
    Buffer b(n);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double swell = 0.65 + 0.35 * std::sin(kTau * 0.5 * t);
        double flutter = 0.6 + 0.4 * std::sin(kTau * 1.5 * t + 2.0);
        b[i] = static_cast<float>(low[i] * 3.0 * swell + (mid[i] - low[i]) * 1.2 * flutter);
    }
    return b;
}

// Count-up tick: one bright tick per loop, decayed to nothing long before the seam.
Buffer countingTick() {
    int n = samplesFor(0.075);
    Buffer b(n);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double env = std::exp(-t / 0.006);
        b[i] =
            static_cast<float>(env * (std::sin(kTau * 2200 * t) + 0.5 * std::sin(kTau * 3300 * t)));
    }
    return b;
}

// ---- impacts ------------------------------------------------------------------------------------

struct CrashRecipe {
    uint64_t seed;
    double seconds;
    double thumpFrom, thumpTo;  // Hz, swept down
    double noiseTau;            // seconds of the noise burst's decay
    double metal;               // 0..1 amount of ringing metal
    double debris;              // 0..1 amount of scattered debris ticks
};

// A crash: fast attack, a low thump sweeping down, a burst of darkening noise, optional metal
// ringing and debris.
Buffer crash(const CrashRecipe& c) {
    int n = samplesFor(c.seconds);
    Buffer b(n, 0.0f);
    Noise r(c.seed);
    double phase = 0.0;
    float y1 = 0.0f, y2 = 0.0f, a = 0.0f;
    static constexpr std::array<double, 5> partials{523.0, 1187.0, 1631.0, 2293.0, 3011.0};
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double attack = std::min(1.0, t / 0.0015);
        double f = c.thumpTo + (c.thumpFrom - c.thumpTo) * std::exp(-t / 0.05);
        phase += kTau * f / kRate;
        double thump = std::sin(phase) * std::exp(-t / 0.14);
        // Noise through a low-pass that closes as the crash settles.
        if (i % 16 == 0) a = lpCoef(900.0 + 7000.0 * std::exp(-t / 0.06));
        y1 += a * (r.next() - y1);
        y2 += a * (y1 - y2);
        double noise = y2 * 2.2 * std::exp(-t / c.noiseTau);
        double metal = 0.0;
        for (size_t k = 0; k < partials.size(); ++k)
            metal += std::sin(kTau * partials[k] * (1.0 + 0.013 * c.seed) * t + k) / (k + 1.0);
        metal *= c.metal * 0.35 * std::exp(-t / 0.22);
        b[i] = static_cast<float>(attack * (thump * 1.1 + noise + metal));
    }
    // Debris: little ticks scattered over the tail.
    Noise d(c.seed * 31 + 5);
    int ticks = static_cast<int>(c.debris * 40);
    for (int k = 0; k < ticks; ++k) {
        int at = samplesFor(0.06 + (d.next() * 0.5 + 0.5) * (c.seconds * 0.7));
        double amp = 0.25 * (0.5 + 0.5 * d.next()) * std::exp(-double(at) / kRate / 0.3);
        double hz = 1500 + 2500 * (0.5 + 0.5 * d.next());
        for (int j = 0; j < samplesFor(0.012) && at + j < n; ++j) {
            double t = double(j) / kRate;
            b[at + j] += static_cast<float>(amp * std::sin(kTau * hz * t) * std::exp(-t / 0.002));
        }
    }
    for (float& x : b) x = std::tanh(1.3f * x);
    fadeEnds(b, 0.0, 0.03);
    return b;
}

Buffer explosion() {
    int n = samplesFor(2.2);
    Buffer b(n, 0.0f);
    Noise r(99);
    double phase = 0.0;
    float y1 = 0.0f, y2 = 0.0f, rumble = 0.0f, a = 0.0f;
    const float rumbleCoef = lpCoef(120.0);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double attack = std::min(1.0, t / 0.003);
        double f = 28.0 + 60.0 * std::exp(-t / 0.12);
        phase += kTau * f / kRate;
        double boom = std::sin(phase) * std::exp(-t / 0.35) * 1.3;
        if (i % 16 == 0) a = lpCoef(250.0 + 4500.0 * std::exp(-t / 0.15));
        float w = r.next();
        y1 += a * (w - y1);
        y2 += a * (y1 - y2);
        rumble += rumbleCoef * (w - rumble);
        double blast = y2 * 2.5 * std::exp(-t / 0.45);
        double tail = rumble * 6.0 * std::exp(-t / 0.9);
        b[i] = static_cast<float>(attack * (boom + blast + tail));
    }
    for (float& x : b) x = std::tanh(1.4f * x);
    fadeEnds(b, 0.0, 0.15);
    return b;
}

// ---- interface sounds ------------------------------------------------------------------------

Buffer buttonClick() {
    int n = samplesFor(0.07);
    Buffer b(n);
    Noise r(5);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double tone = std::sin(kTau * 1760 * t) * 0.8 + std::sin(kTau * 880 * t) * 0.5;
        double tick = r.next() * std::exp(-t / 0.0015) * 0.6;
        b[i] = static_cast<float>(tone * std::exp(-t / 0.014) + tick);
    }
    fadeEnds(b, 0.0005, 0.01);
    return b;
}

// Purchase: a two-note coin blip (B5 then E6).
Buffer purchaseClick() {
    int n = samplesFor(0.36);
    Buffer b(n, 0.0f);
    int split = samplesFor(0.07);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        bool second = i >= split;
        double hz = noteHz(second ? 88 : 83);
        double t = double(second ? i - split : i) / kRate;
        double env = second ? std::exp(-t / 0.09) : std::exp(-t / 0.05);
        phase = std::fmod(phase + hz / kRate, 1.0);
        b[i] = static_cast<float>(pulse(phase, hz / kRate, 0.5) * 0.5 * env);
    }
    fadeEnds(b, 0.001, 0.02);
    return b;
}

// Whoosh: noise through a band-pass sweeping up, swelling and falling away.
Buffer labelWhoosh() {
    int n = samplesFor(0.45);
    Buffer b(n);
    Noise r(61);
    double low = 0.0, band = 0.0;
    for (int i = 0; i < n; ++i) {
        double x = double(i) / n;
        double hz = 400.0 + 2600.0 * x * x;
        double f = 2.0 * std::sin(3.14159265 * hz / kRate);
        double q = 0.5;
        double high = r.next() - low - q * band;
        band += f * high;
        low += f * band;
        double env = std::pow(std::sin(3.14159265 * std::pow(x, 0.7)), 2.0);
        b[i] = static_cast<float>(band * env);
    }
    fadeEnds(b, 0.005, 0.02);
    return b;
}

// Whoosh: the camera sweeping from the menu into the run. Noise through a band-pass that rises
// as it comes and falls as it goes, like air past something close, over a low rumble.
Buffer whoosh() {
    int n = samplesFor(1.1);
    Buffer b(n);
    Noise r(67);
    double low = 0.0, band = 0.0;
    float rumble = 0.0f;
    const float rumbleCoef = lpCoef(180.0);
    for (int i = 0; i < n; ++i) {
        double x = double(i) / n;
        // Closest pass at 55 % of the way: the pitch peaks there.
        double pass = std::exp(-std::pow((x - 0.55) / 0.2, 2.0));
        double hz = 300.0 + 1900.0 * pass;
        double f = 2.0 * std::sin(3.14159265 * hz / kRate);
        float w = r.next();
        double high = w - low - 0.7 * band;
        band += f * high;
        low += f * band;
        rumble += rumbleCoef * (w - rumble);
        double env = std::pow(std::sin(3.14159265 * std::pow(x, 0.8)), 1.5);
        b[i] = static_cast<float>((band * (0.6 + 0.8 * pass) + rumble * 3.0) * env);
    }
    fadeEnds(b, 0.01, 0.05);
    return b;
}

// A bell-like ping: a sine with an inharmonic partial, struck and ringing out.
void ping(Buffer& b, int at, double midi, double seconds, float gain) {
    double hz = noteHz(midi);
    int len = std::min(samplesFor(seconds), static_cast<int>(b.size()) - at);
    for (int i = 0; i < len; ++i) {
        double t = double(i) / kRate;
        double env = std::min(1.0, t / 0.002) * std::exp(-t / (seconds * 0.3));
        double v =
            std::sin(kTau * hz * t) + 0.35 * std::sin(kTau * hz * 2.76 * t) * std::exp(-t / 0.03);
        b[at + i] += static_cast<float>(v * env * gain);
    }
}

// Coin arriving at the counter: a quick bright two-note ping, short so a stream of coins
// stays a sparkle and not a smear.
Buffer coinFly() {
    Buffer b(samplesFor(0.26), 0.0f);
    ping(b, 0, 95, 0.08, 0.7);                   // B6
    ping(b, samplesFor(0.045), 100, 0.21, 1.0);  // E7
    fadeEnds(b, 0.0005, 0.02);
    return b;
}

// One tick of a count-up: short and dry, so fast counts stay ticks.
Buffer countTick() {
    int n = samplesFor(0.045);
    Buffer b(n);
    Noise r(71);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double tone = std::sin(kTau * 2900 * t) * 0.7 + std::sin(kTau * 1450 * t) * 0.5;
        b[i] =
            static_cast<float>(tone * std::exp(-t / 0.007) + r.next() * 0.5 * std::exp(-t / 0.001));
    }
    fadeEnds(b, 0.0003, 0.008);
    return b;
}

// Purchase: a celebration. A quick arpeggio climbs to a bright held chord with sparkles on top.
Buffer purchase() {
    Buffer b(samplesFor(1.5), 0.0f);
    const int climb[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    int at = 0;
    for (int k = 0; k < 4; ++k) {
        double hz = noteHz(climb[k]);
        double phase = 0.0;
        int len = samplesFor(0.2);
        for (int i = 0; i < len && at + i < static_cast<int>(b.size()); ++i) {
            double t = double(i) / kRate;
            phase = std::fmod(phase + hz / kRate, 1.0);
            double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.08);
            b[at + i] += static_cast<float>(pulse(phase, hz / kRate, 0.25) * 0.3 * env);
        }
        at += samplesFor(0.07);
    }
    // The chord: triangle and soft pulse, swelling slightly, then ringing out.
    int chordAt = at;
    for (int note : {84, 88, 91}) {
        double hz = noteHz(note), phase = 0.0;
        for (int i = chordAt; i < static_cast<int>(b.size()); ++i) {
            double t = double(i - chordAt) / kRate;
            double vib = 1.0 + 0.004 * std::sin(kTau * 6.0 * t) * std::min(1.0, t / 0.2);
            phase = std::fmod(phase + hz * vib / kRate, 1.0);
            double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.45);
            double v = triangle(phase) * 0.5 + pulse(phase, hz / kRate, 0.5) * 0.12;
            b[i] += static_cast<float>(v * env * 0.45);
        }
    }
    // Sparkles: high pings scattered over the chord.
    Noise d(73);
    for (int k = 0; k < 7; ++k) {
        int when = chordAt + samplesFor(0.05 + 0.11 * k + 0.03 * d.next());
        const int notes[] = {96, 100, 103, 108};
        ping(b, when, notes[k % 4], 0.18, 0.22f);
    }
    fadeEnds(b, 0.001, 0.1);
    return b;
}

// Loading: a soft pulsing hum for as long as a load takes. Its partials are whole hertz and it
// pulses twice a second, so two seconds loop without a seam.
Buffer loadingLoop() {
    constexpr int n = kRate * 2;
    Buffer b(n);
    Buffer air = whiteNoise(n, 79);
    lowPassLoop(air, 2500.0);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double pulse2 = 0.6 + 0.4 * std::pow(0.5 + 0.5 * std::cos(kTau * 2.0 * t), 2.0);
        double hum = std::sin(kTau * 220 * t) + 0.5 * std::sin(kTau * 330 * t + 0.4) +
                     0.25 * std::sin(kTau * 440 * t + 1.1) +
                     0.2 * std::sin(kTau * 660 * t) * (0.5 + 0.5 * std::sin(kTau * 0.5 * t));
        b[i] = static_cast<float>(hum * pulse2 * 0.5 + air[i] * 0.15);
    }
    return b;
}

Buffer engineStart() {
    int n = samplesFor(1.5);
    Buffer b(n, 0.0f);
    Noise r(3);
    double crank = 0.0, fire = 0.0;
    float lp = 0.0f;
    const float starterCoef = lpCoef(600.0);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        // Starter: chugging compression pulses speeding up.
        double rate = 9.0 + 6.0 * std::min(1.0, t / 0.6);
        crank = std::fmod(crank + rate / kRate, 1.0);
        lp += starterCoef * (r.next() - lp);
        double starter =
            (std::exp(-crank * 8.0) * (0.8 + lp * 2.0) + 0.12 * std::sin(kTau * 320.0 * t)) *
            (t < 0.65 ? 1.0 : std::exp(-(t - 0.65) / 0.05));
        // Catch: the engine fires, revs up and settles to idle.
        double e = 0.0;
        if (t > 0.55) {
            double u = t - 0.55;
            double hz = 55.0 + 90.0 * std::exp(-std::pow(u - 0.25, 2.0) / 0.03) +
                        30.0 * std::min(1.0, u / 0.1);
            fire = std::fmod(fire + hz / kRate, 1.0);
            for (int k = 1; k <= 8; ++k) e += std::sin(kTau * k * fire) / k;
            e *= std::min(1.0, u / 0.04) * 0.6;
        }
        b[i] = static_cast<float>(std::tanh(starter + e));
    }
    fadeEnds(b, 0.002, 0.35);
    return b;
}

struct Entry {
    const char* name;
    bool looping;
    float peak;
    std::function<Buffer()> make;
};

const std::vector<Entry>& entries() {
    static const std::vector<Entry> list{
        {"engine_loop", true, 0.8f, engineLoop},
        {"engine_start", false, 0.85f, engineStart},
        {"boost_loop", true, 0.7f, boostLoop},
        {"wheel_skid", true, 0.7f, skidLoop},
        {"wind_loop", true, 0.7f, windLoop},
        {"crash_1", false, 0.95f,
         [] {
             return crash({1, 0.8, 130, 45, 0.12, 0.0, 0.3});
         }},
        {"crash_2", false, 0.95f,
         [] {
             return crash({2, 0.9, 110, 40, 0.1, 0.8, 0.5});
         }},
        {"crash_3", false, 0.95f,
         [] {
             return crash({3, 1.1, 150, 50, 0.16, 0.2, 1.0});
         }},
        {"crash_4", false, 0.95f,
         [] {
             return crash({4, 0.7, 95, 35, 0.09, 0.5, 0.2});
         }},
        {"purchase_click", false, 0.8f, purchaseClick},
        {"counting_tick", true, 0.6f, countingTick},
        {"label_whoosh", false, 0.7f, labelWhoosh},
        {"whoosh", false, 0.75f, whoosh},
        {"coin_fly", false, 0.6f, coinFly},
        {"count_tick", false, 0.55f, countTick},
        {"purchase", false, 0.75f, purchase},
        {"loading", true, 0.6f, loadingLoop},
        {"button_click", false, 0.8f, buttonClick},
        {"explosion", false, 0.97f, explosion},
        {"music_menu", true, 0.75f, musicMenu},
        {"music_game", true, 0.75f, musicGame},
        {"level_won", false, 0.85f, levelWon},
        {"level_failed", false, 0.85f, levelFailed},
    };
    return list;
}

// How long each sound comes out, known without making it. A sound missing here is made as soon
// as it is asked for.
const std::vector<std::pair<std::string_view, int>>& lengths() {
    static const std::vector<std::pair<std::string_view, int>> list{
        {"engine_loop", 400 * 112},
        {"engine_start", samplesFor(1.5)},
        {"boost_loop", kRate},
        {"wheel_skid", kRate / 2},
        {"wind_loop", kRate * 2},
        {"crash_1", samplesFor(0.8)},
        {"crash_2", samplesFor(0.9)},
        {"crash_3", samplesFor(1.1)},
        {"crash_4", samplesFor(0.7)},
        {"purchase_click", samplesFor(0.36)},
        {"counting_tick", samplesFor(0.075)},
        {"label_whoosh", samplesFor(0.45)},
        {"whoosh", samplesFor(1.1)},
        {"coin_fly", samplesFor(0.26)},
        {"count_tick", samplesFor(0.045)},
        {"purchase", samplesFor(1.5)},
        {"loading", kRate * 2},
        {"button_click", samplesFor(0.07)},
        {"explosion", samplesFor(2.2)},
        {"music_menu", 5512 * 32 * 16},
        {"music_game", 4410 * 4 * 16},
        {"level_won", samplesFor(0.7 + 0.11 + 0.11 + 0.11 + 0.12 + 0.1)},
        {"level_failed", samplesFor(0.8 + 0.2 + 0.2 + 0.22 + 0.1)},
    };
    return list;
}

}  // namespace

const std::vector<std::string>& gameSoundNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (auto& e : entries()) v.emplace_back(e.name);
        return v;
    }();
    return names;
}

bool isLoopingGameSound(std::string_view name) {
    for (auto& e : entries())
        if (name == e.name) return e.looping;
    return false;
}

std::shared_ptr<AudioClip> synthesizeGameSound(std::string_view name) {
    for (auto& e : entries()) {
        if (name != e.name) continue;
        Buffer b = e.make();
        return finish(name, b, e.peak);
    }
    return nullptr;
}

int gameSoundFrames(std::string_view name) {
    for (auto& [n, frames] : lengths())
        if (name == n) return frames;
    return -1;
}

void installGameSounds() {
    struct Synthesiser final : BuiltInSoundPort {
        std::shared_ptr<AudioClip> make(std::string_view name) override {
            const Entry* entry = nullptr;
            for (auto& e : entries())
                if (name == e.name) entry = &e;
            int frames = gameSoundFrames(name);
            if (!entry || frames < 0) return synthesizeGameSound(name);
            return AudioClip::deferred(std::string(name), 1, kRate, static_cast<size_t>(frames),
                                       [entry] {
                                           Buffer b = entry->make();
                                           normalize(b, entry->peak);
                                           return b;
                                       });
        }
    };
    static Synthesiser synthesiser;
    Port<BuiltInSoundPort>::install(&synthesiser);
}

}  // namespace wf::presentation
