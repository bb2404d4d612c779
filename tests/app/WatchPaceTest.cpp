// The pace of a watched replay against a scripted machine: every recorded frame runs, the wall
// clock decides which are drawn, and the speed shown is the speed played, never faster.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/detail/WatchPace.h"

using wf::app::detail::WatchPace;

namespace {

constexpr double kDt = 1.0 / 60.0;

struct Machine {
    double ruleStep;  // wall seconds one recorded frame's rules take
    double draw;      // wall seconds one drawn frame takes
};

struct Watched {
    double wall = 0;
    int drawn = 0;
    int longestUndrawn = 0;  // recorded frames in a row between two drawn ones
};

// Plays `frames` recorded frames at `speed` on `m` with a fake clock; `stallAt` adds a 2 s stall
// to that frame's drawing (a window dragged, the machine busy).
Watched watch(double speed, int frames, Machine m, int stallAt = -1) {
    WatchPace pace;
    double now = 0;
    pace.restart(now);
    Watched w;
    int undrawn = 0;
    for (int f = 0; f < frames; ++f) {
        const bool draw = pace.draws(now, kDt, speed);
        now += m.ruleStep;
        if (draw) {
            now += m.draw + (f == stallAt ? 2.0 : 0.0);
            now += pace.holdAfterDrawn(now);
            ++w.drawn;
            undrawn = 0;
        } else {
            w.longestUndrawn = std::max(w.longestUndrawn, ++undrawn);
        }
    }
    w.wall = now;
    return w;
}

struct SpeedCase {
    const char* name;
    double speed;
    Machine machine;
    double slowest;  // the least share of the speed asked for that must be played
    bool everyFrameDrawn;
};

class WatchedSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(WatchedSpeed, PlaysTheSpeedAskedNeverFaster) {
    const SpeedCase& c = GetParam();
    const int frames = 600;  // 10 s of game time
    const Watched w = watch(c.speed, frames, c.machine);
    const double game = frames * kDt;
    const double played = game / w.wall;
    EXPECT_LE(played, c.speed * 1.0001) << "faster than asked";
    EXPECT_GE(played, c.speed * c.slowest) << "drew " << w.drawn << " frames in " << w.wall << " s";
    if (c.everyFrameDrawn) EXPECT_EQ(w.drawn, frames);
    EXPECT_LE(w.longestUndrawn, WatchPace::kMostPassedOver);
}

// Software GL at full HD draws 14-20 frames a second; a speed beyond that passes frames over.
INSTANTIATE_TEST_SUITE_P(
    Machines, WatchedSpeed,
    ::testing::Values(SpeedCase{"x4_software_gl", 4.0, {0.001, 0.07}, 0.97, false},
                      SpeedCase{"x2_software_gl", 2.0, {0.001, 0.07}, 0.97, false},
                      SpeedCase{"x1_software_gl", 1.0, {0.001, 0.07}, 0.97, false},
                      SpeedCase{"x1_fast_draw", 1.0, {0.001, 0.005}, 0.99, true},
                      SpeedCase{"quarter_speed_holds_frames", 0.25, {0.001, 0.02}, 0.99, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WatchPace, ASlowMachineStillShowsTheReplayOnlySlower) {
    // Half a second a drawn frame: 4x cannot hold, but a frame is drawn at least every
    // kMostPassedOver + 1 recorded frames, so the window answers.
    const Watched w = watch(4.0, 600, {0.001, 0.5});
    EXPECT_EQ(w.longestUndrawn, WatchPace::kMostPassedOver);
    EXPECT_LE(w.drawn, 600 / (WatchPace::kMostPassedOver + 1) + 1);
    EXPECT_GT(600 * kDt / w.wall, 0.9) << "it stopped passing frames over";
}

TEST(WatchPace, AfterAStallTheReplayGoesOnRatherThanRushing) {
    // A 2 s stall at 1x on a fast machine: no more than the most frames passed over are, and
    // the rest of the time owed is given up, so what follows is drawn frame by frame at its
    // speed instead of passing two seconds over.
    const Watched w = watch(1.0, 600, {0.001, 0.005}, 100);
    EXPECT_EQ(w.drawn, 600 - WatchPace::kMostPassedOver);
    EXPECT_NEAR(w.wall, 10.0 + 2.0 - WatchPace::kMostPassedOver * kDt, 0.1);
}

TEST(WatchPace, FlatOutDrawsOnlyEnoughToShowItIsGoing) {
    const Watched w = watch(0.0, 640, {0.001, 0.07});
    EXPECT_EQ(w.drawn, 640 / (WatchPace::kMostPassedOver + 1));
}

}  // namespace
