/*
 * Checks how game time, real time and physics steps relate, and how routines and delayed calls
 * wait on them. Harness frames are 1/60 s long, so tests count time in frames or seconds without
 * depending on the machine. The last two tests measure the wall clock and use bounds with some
 * slack.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Harness.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

using namespace wf;

namespace {
class Timed : public Component {
    WF_COMPONENT(Timed)
public:
    int steps = 0;
    std::vector<std::string> log;
    void fixedUpdate() override { ++steps; }
    // Logs before and after each kind of wait: one second of game time, one frame, then half a
    // second of real time, chosen by the true.
    Routine waits() {
        log.push_back("begin");
        co_await WaitSeconds{1.0f};
        log.push_back("after1s");
        co_await NextFrame{};
        log.push_back("nextframe");
        co_await WaitSeconds{0.5f, true};
        log.push_back("after0.5real");
    }
};
struct TimeTest : ::testing::Test {
    test::Harness h;
    // The time scale is global, so a test that leaves it at 0 would freeze the next one.
    void TearDown() override { time::setTimeScale(1.0f); }
};
}  // namespace

TEST_F(TimeTest, PhysicsStepsFollowGameTimeAndStopAtScaleZero) {
    auto* t = h.make("T")->addComponent<Timed>();
    h.seconds(1.0);
    // One second over steps of 0.02 s is 50; frames of 1/60 s do not divide evenly into steps,
    // hence the leeway of one.
    EXPECT_NEAR(t->steps, 50, 1);
    time::setTimeScale(0.0f);
    int before = t->steps;
    double gameBefore = time::gameTime();
    h.seconds(1.0);
    EXPECT_EQ(t->steps, before);
    EXPECT_DOUBLE_EQ(time::gameTime(), gameBefore);
    EXPECT_FLOAT_EQ(time::fixedDeltaTime(), 0.02f);
}

TEST_F(TimeTest, RoutinesWaitOnGameTimeAndStopWhenOwnerDies) {
    GameObject* o = h.make("T");
    auto* t = o->addComponent<Timed>();
    t->startRoutine(t->waits());
    // startRoutine runs the body at once up to its first wait.
    EXPECT_EQ(t->log, (std::vector<std::string>{"begin"}));
    time::setTimeScale(0.0f);
    h.seconds(2.0);
    EXPECT_EQ(t->log.size(), 1u);  // game time stands still
    time::setTimeScale(1.0f);
    h.seconds(1.02);
    ASSERT_GE(t->log.size(), 2u);
    EXPECT_EQ(t->log[1], "after1s");
    h.frames(1);
    EXPECT_EQ(t->log.back(), "nextframe");
    // The unscaled wait runs even at time scale 0.
    time::setTimeScale(0.0f);
    h.seconds(0.55);
    EXPECT_EQ(t->log.back(), "after0.5real");

    time::setTimeScale(1.0f);
    auto handle = t->startRoutine(t->waits());
    EXPECT_TRUE(handle.running());
    GameObject::destroy(o);
    h.frames(1);
    EXPECT_FALSE(handle.running());
}

TEST_F(TimeTest, TimedStepsAreCancellableAndStoppedWithTheirOwner) {
    auto* t = h.make("T")->addComponent<Timed>();
    int calls = 0;
    auto a = t->invoke([&] { ++calls; }, 0.5f);
    auto b = t->invoke([&] { calls += 10; }, 0.5f);
    b.stop();
    h.seconds(0.6);
    // Both were due at 0.5 s; had the stopped one fired too, the count would be 11.
    EXPECT_EQ(calls, 1);
    t->invoke([&] { calls += 100; }, 0.5f);
    // Destroyed before the 0.5 s are over, so the pending call must not add its 100.
    GameObject::destroy(&t->gameObject());
    h.seconds(1.0);
    EXPECT_EQ(calls, 1);
    (void)a;
}

TEST_F(TimeTest, HeadlessLoopPacesToTheWallClockOnlyWhileRealtimeWorkIsPending) {
    double w0 = time::realtimeSinceStartup();
    h.frames(30);  // 0.5 s of game time, as fast as possible
    double fast = time::realtimeSinceStartup() - w0;
    EXPECT_LT(fast, 0.25);
    h.engine().beginRealtimeWork();
    w0 = time::realtimeSinceStartup();
    h.frames(12);  // 0.2 s of game time paced to the wall
    double paced = time::realtimeSinceStartup() - w0;
    h.engine().endRealtimeWork();
    EXPECT_GE(paced, 0.18);
}

namespace {
class Slow : public Component {
    WF_COMPONENT(Slow)
public:
    float lastDelta = 0;
    void update() override {
        lastDelta = time::unscaledDeltaTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
};
}  // namespace

TEST(RealtimeFrames, AFrameTimeCountsTheWholePreviousFrame) {
    log::Capture quiet;
    EngineConfig cfg;
    cfg.headless = false;
    cfg.realtime = true;
    Engine e(cfg);
    auto* s = GameObject::create("S")->addComponent<Slow>();
    e.setStartFrame();
    for (int i = 0; i < 4; ++i) e.frame();
    // Each frame sleeps 30 ms, so the next one is at least that long.
    EXPECT_GE(s->lastDelta, 0.028f);
    // The first three sleeps of 30 ms are counted by the time the fourth frame starts, about 0.09
    // s.
    EXPECT_GE(time::gameTime(), 0.08);
}
