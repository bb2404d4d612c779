#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/BuiltInSounds.h"
#include "presentation/GameSounds.h"

using namespace wf;

namespace {

struct Stats {
    float peak = 0, rms = 0;
};
Stats stats(const std::vector<int16_t>& s, size_t from, size_t to) {
    Stats r;
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        float v = s[i] / 32768.0f;
        r.peak = std::max(r.peak, std::fabs(v));
        sum += v * v;
    }
    r.rms = static_cast<float>(std::sqrt(sum / std::max<size_t>(1, to - from)));
    return r;
}

// Fundamental of a window: the strongest normalised autocorrelation once the correlation has
// first dipped (so the trivially similar neighbouring samples do not count).
double pitchHz(const std::vector<int16_t>& s, size_t from, size_t n, int rate) {
    std::vector<double> score(rate / 70 + 1, 0.0);
    int best = 0;
    bool dipped = false;
    for (int lag = 1; lag + 1 < static_cast<int>(score.size()); ++lag) {
        double num = 0, e1 = 0, e2 = 0;
        for (size_t i = from; i < from + n; ++i) {
            num += double(s[i]) * s[i + lag];
            e1 += double(s[i]) * s[i];
            e2 += double(s[i + lag]) * s[i + lag];
        }
        score[lag] = num / std::sqrt(e1 * e2 + 1e-9);
        if (!dipped) {
            dipped = score[lag] < 0.2;
            continue;
        }
        if (!best || score[lag] > score[best] + 1e-3) best = lag;
    }
    if (!best) return 0.0;
    // Parabolic refinement between neighbouring lags.
    double a = score[best - 1], b = score[best], c = score[best + 1];
    double denom = a - 2 * b + c;
    double lag = best + (std::fabs(denom) > 1e-12 ? 0.5 * (a - c) / denom : 0.0);
    return rate / lag;
}

const std::map<std::string, std::shared_ptr<AudioClip>>& all() {
    static const auto clips = [] {
        std::map<std::string, std::shared_ptr<AudioClip>> m;
        for (const auto& n : presentation::gameSoundNames())
            m[n] = presentation::synthesizeGameSound(n);
        return m;
    }();
    return clips;
}

}  // namespace

TEST(GameSounds, EveryNamedSoundIsThereAudibleAndUnclipped) {
    const char* expected[] = {"engine_loop",  "engine_start",   "boost_loop",    "wheel_skid",
                              "wind_loop",    "crash_1",        "crash_2",       "crash_3",
                              "crash_4",      "purchase_click", "counting_tick", "label_whoosh",
                              "button_click", "explosion",      "music_menu",    "music_game",
                              "level_won",    "level_failed",   "whoosh",        "coin_fly",
                              "count_tick",   "purchase",       "loading"};
    for (const char* name : expected) {
        auto it = all().find(name);
        ASSERT_NE(it, all().end()) << name;
        const auto& clip = it->second;
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name(), name);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GT(clip->length(), 0.03f) << name;
        Stats st = stats(clip->samples(), 0, clip->samples().size());
        EXPECT_GT(st.peak, 0.5f) << name;
        EXPECT_LT(st.peak, 0.99f) << name;  // headroom: no square-clipped waves
        EXPECT_GT(st.rms, 0.02f) << name;
    }
    EXPECT_FALSE(presentation::synthesizeGameSound("nope"));
}

// Clips handed to the audio module say how long they are before anything is synthesised, and
// once read they are the very samples of the sound.
TEST(GameSounds, BuiltInClipsKnowTheirLengthBeforeTheirSamples) {
    presentation::installGameSounds();
    for (const auto& [name, eager] : all()) {
        EXPECT_GE(presentation::gameSoundFrames(name), 0) << name << " has no length";
        auto clip = Port<BuiltInSoundPort>::get().make(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_FALSE(clip->hasSamples()) << name;
        EXPECT_EQ(clip->frames(), eager->frames()) << name;
        EXPECT_EQ(clip->sampleRate(), eager->sampleRate()) << name;
        EXPECT_EQ(clip->samples(), eager->samples()) << name;
    }
    EXPECT_FALSE(Port<BuiltInSoundPort>::get().make("nope"));
}

TEST(GameSounds, LoopsJoinWithoutAClick) {
    for (const auto& [name, clip] : all()) {
        if (!presentation::isLoopingGameSound(name)) continue;
        const auto& s = clip->samples();
        size_t n = s.size();
        // The step across the seam must look like any step inside the loop.
        std::vector<int> steps(n - 1);
        for (size_t i = 0; i + 1 < n; ++i) steps[i] = std::abs(s[i + 1] - s[i]);
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        int typicalLarge = steps[steps.size() * 999 / 1000];
        int seam = std::abs(s[0] - s[n - 1]);
        EXPECT_LE(seam, std::max(typicalLarge, 200)) << name << " seam step " << seam;
    }
    for (const char* loop : {"engine_loop", "boost_loop", "wheel_skid", "wind_loop",
                             "counting_tick", "music_menu", "music_game", "loading"})
        EXPECT_TRUE(presentation::isLoopingGameSound(loop)) << loop;
    EXPECT_FALSE(presentation::isLoopingGameSound("crash_1"));
}

// A loop of a few bars is heard as one phrase over and over; the menu music must run on for a
// minute before it comes round, bars of the same chords included.
TEST(GameSounds, TheMenuMusicDoesNotComeRoundForAMinute) {
    const auto& clip = *all().at("music_menu");
    EXPECT_GE(clip.length(), 60.0f);
    const auto& s = clip.samples();
    const size_t bar = 4 * 22050;  // 2 s at 120 bpm
    for (size_t bars : {1u, 2u, 4u, 8u, 16u}) {
        size_t lag = bars * bar;
        double num = 0, e1 = 0, e2 = 0;
        for (size_t i = 0; i + lag < s.size(); i += 3) {
            num += double(s[i]) * s[i + lag];
            e1 += double(s[i]) * s[i];
            e2 += double(s[i + lag]) * s[i + lag];
        }
        EXPECT_LT(num / std::sqrt(e1 * e2), 0.8) << "repeats after " << bars << " bars";
    }
}

TEST(GameSounds, TheEngineLoopIsWholePeriodsOfItsNote) {
    const auto& s = all().at("engine_loop")->samples();
    double hz = pitchHz(s, 2000, 16384, 44100);
    ASSERT_GT(hz, 40.0);
    // Whole periods: the loop length is a multiple of the firing period, so repeating it is the
    // same as playing on.
    double periods = s.size() * hz / 44100.0;
    EXPECT_NEAR(periods, std::round(periods), 0.1) << hz << " Hz";
}

TEST(GameSounds, ImpactsHitHardAndDieAway) {
    for (const char* name : {"crash_1", "crash_2", "crash_3", "crash_4", "explosion"}) {
        const auto& clip = all().at(name);
        const auto& s = clip->samples();
        size_t ms = 44;
        // Most of the peak within 20 ms, most energy in the first third, near silence at the end.
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
        size_t attack = 0;
        while (std::abs(s[attack]) < 0.7 * peak) ++attack;
        EXPECT_LT(attack, 20 * ms) << name;
        Stats head = stats(s, 0, s.size() / 3);
        Stats tail = stats(s, s.size() * 9 / 10, s.size());
        EXPECT_GT(head.rms, 6.0f * tail.rms) << name;
        EXPECT_LT(std::abs(s.back()), 300) << name;
        // A low thump under the noise: a 60 Hz-ish low-pass keeps real energy early on.
        double low = 0, y = 0, a = 1.0 - std::exp(-6.2831853 * 90.0 / 44100.0);
        for (size_t i = 0; i < 150 * ms; ++i) {
            y += a * (s[i] / 32768.0 - y);
            low = std::max(low, std::fabs(y));
        }
        EXPECT_GT(low, 0.15) << name;
    }
}

TEST(GameSounds, WonRisesAndFailedFalls) {
    auto contour = [](const AudioClip& c) {
        const auto& s = c.samples();
        double first = pitchHz(s, 200, 2048, 44100);
        double last = pitchHz(s, s.size() / 2, 2048, 44100);
        return last / first;
    };
    double won = contour(*all().at("level_won"));
    double failed = contour(*all().at("level_failed"));
    EXPECT_GT(won, 1.5) << "won should climb about an octave";
    EXPECT_LT(failed, 0.85) << "failed should fall";
    EXPECT_LT(all().at("level_won")->length(), 2.5f);
    EXPECT_LT(all().at("level_failed")->length(), 2.5f);
}

// The start-up cost of the whole set, read as this thread's CPU time so that a loaded machine
// (a parallel test run, a sanitizer build on two cores) does not fail it.
TEST(GameSounds, SynthesisIsQuick) {
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double start = cpuSeconds();
    for (const auto& n : presentation::gameSoundNames())
        ASSERT_TRUE(presentation::synthesizeGameSound(n));
    EXPECT_LT(cpuSeconds() - start, 0.5);
}
