/*
 * Runs tweens in a small engine and checks transforms and callback counts after a set number of
 * frames. The fixture registers a TweenSystem with the harness's engine, and each stepped frame
 * advances the tweens by 1/16 s, times the time scale unless they ignore it. Tests therefore count
 * in frames: 8 frames are 0.5 s, and a linear tween of that length is halfway after 4. The last
 * test leaves the system out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Harness.h"
#include "platform/core/Time.h"
#include "platform/tween/Tween.h"

using namespace wf;
using namespace wf::tween;

namespace {

// 1/16 s frames: exact in binary, so tween ends land on frame boundaries.
constexpr double kFrame = 0.0625;

struct TweenTest : ::testing::Test {
    // Declared before the harness and so destroyed after it: the engine is given a pointer to this
    // system.
    TweenSystem tweens;
    test::Harness h{
        test::HarnessOptions{.frameTime = kFrame, .seed = 1, .captureLog = true, .assetsDir = {}}};
    TweenTest() { h.engine().addSystem(&tweens); }
    // The time scale is global and would carry over into the next test, so it goes back to 1 even
    // when a check fails midway.
    ~TweenTest() override { time::setTimeScale(1.0f); }
    void frames(int n) { h.frames(n); }
};

void expectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST_F(TweenTest, MoveToReachesTargetThroughLinearMidpointAndCompletesOnce) {
    GameObject* parent = h.make("P");
    // The parent sits at x = 100 so that local and world positions differ; a tween that mixed up
    // the two would miss by 100.
    parent->transform().setPosition({100, 0, 0});
    GameObject* go = h.make("A", parent);
    go->transform().setLocalPosition({0, 0, 0});
    int completed = 0, started = 0;
    moveTo(*go, {10, 20, 0},
           {.time = 0.5f,
            .ease = Ease::Linear,
            .local = true,
            .onStart = [&] { ++started; },
            .onComplete = [&] { ++completed; }});
    EXPECT_EQ(started, 1);  // no delay: starts at the call
    frames(4);              // 0.25 s
    expectVec(go->transform().localPosition(), {5, 10, 0});
    frames(4);
    expectVec(go->transform().localPosition(), {10, 20, 0});
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(isTweening(*go));
    frames(4);
    EXPECT_EQ(completed, 1);

    // World space: the target is a world position.
    moveTo(*go, {0, 0, 0}, {.time = 0.25f});
    frames(4);
    expectVec(go->transform().position(), {0, 0, 0});
    expectVec(go->transform().localPosition(), {-100, 0, 0});
}

TEST_F(TweenTest, FromTweensJumpAtOnceAndReturnAfterTheDelay) {
    GameObject* go = h.make("Btn");
    go->transform().setLocalScale({1, 1, 1});
    // The given scale is the start, applied before the delay begins, and the scale held at the
    // call, 1, becomes the end.
    scaleFrom(*go, {0, 0, 1}, {.time = 0.5f, .delay = 1.0f, .ease = Ease::Linear, .axes = XY});
    expectVec(go->transform().localScale(), {0, 0, 1});
    frames(16);  // through the delay
    expectVec(go->transform().localScale(), {0, 0, 1});
    frames(4);
    expectVec(go->transform().localScale(), {0.5f, 0.5f, 1});
    frames(4);
    expectVec(go->transform().localScale(), {1, 1, 1});

    GameObject* panel = h.make("Panel");
    panel->transform().setLocalPosition({5, 0, 7});
    // Only y is tweened, so 5 and 7 stay despite the zeros given for x and z. 0.4 s is 6.4 frames,
    // so this end falls inside a frame.
    moveFrom(*panel, {0, 1000, 0}, {.time = 0.4f, .ease = Ease::Spring, .local = true, .axes = Y});
    expectVec(panel->transform().localPosition(), {5, 1000, 7});
    h.seconds(0.5);
    expectVec(panel->transform().localPosition(), {5, 0, 7});
}

TEST_F(TweenTest, DelayHoldsTheStartAndToTweensReadTheirStartWhenTheyBegin) {
    GameObject* go = h.make("A");
    int started = 0;
    moveTo(*go, {10, 0, 0},
           {.time = 0.5f, .delay = 0.5f, .ease = Ease::Linear, .onStart = [&] { ++started; }});
    frames(4);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(isTweening(*go));
    go->transform().setPosition({4, 0, 0});  // moved during the delay: the tween starts from here
    frames(4);
    EXPECT_EQ(started, 1);
    expectVec(go->transform().position(), {4, 0, 0});
    // Halfway from 4 to 10 is 7. A start read at the call, x = 0, would give 5 here.
    frames(4);
    expectVec(go->transform().position(), {7, 0, 0});
    frames(4);
    expectVec(go->transform().position(), {10, 0, 0});
}

TEST_F(TweenTest, PingPongGoesThereAndBackPerCycle) {
    GameObject* go = h.make("Pulse");
    std::vector<float> xs;
    int completed = 0;
    scaleTo(*go, {2, 2, 1},
            {.time = 0.5f,
             .ease = Ease::Linear,
             .loop = LoopType::PingPong,
             .loops = 2,
             .axes = XY,
             .onComplete = [&] { ++completed; }});
    // One loop is out and back, so two loops last 2 * 2 * 0.5 = 2 s, or 32 frames. The samples
    // cover 36 frames, and the last two show the object at rest.
    for (int i = 0; i < 18; ++i) {
        frames(2);
        xs.push_back(go->transform().localScale().x);
    }
    // 0.125 s steps: up 1 -> 2 in 0.5 s, down again, twice, then rest at 1.
    std::vector<float> expected = {1.25f, 1.5f,  1.75f, 2.0f,  1.75f, 1.5f,  1.25f, 1.0f, 1.25f,
                                   1.5f,  1.75f, 2.0f,  1.75f, 1.5f,  1.25f, 1.0f,  1.0f, 1.0f};
    ASSERT_EQ(xs.size(), expected.size());
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-4f) << i;
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(go->transform().localScale().z, 1.0f);
}

TEST_F(TweenTest, LoopRestartsFromTheStartAndEndlessLoopsNeverComplete) {
    GameObject* go = h.make("A");
    int completed = 0;
    moveTo(*go, {1, 0, 0},
           {.time = 0.25f,
            .ease = Ease::Linear,
            .loop = LoopType::Loop,
            .loops = 2,
            .onComplete = [&] { ++completed; }});
    frames(2);
    EXPECT_NEAR(go->transform().position().x, 0.5f, 1e-4f);
    frames(3);  // second leg restarted from 0: 0.0625 s in
    EXPECT_NEAR(go->transform().position().x, 0.25f, 1e-4f);
    // Frame 8 ends the second leg. The object rests at the target, not back at the start, and
    // onComplete runs once for both legs.
    frames(3);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(go->transform().position().x, 1.0f, 1e-4f);

    GameObject* b = h.make("B");
    // No loop count is given, so it runs on without end: 10 s are 20 round trips. The counter
    // still holds the 1 from above.
    moveTo(*b, {1, 0, 0},
           {.time = 0.25f, .loop = LoopType::PingPong, .onComplete = [&] { ++completed; }});
    h.seconds(10);
    EXPECT_TRUE(isTweening(*b));
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, TimeScaleZeroStopsScaledTweensButNotUnscaledOnes) {
    GameObject* scaled = h.make("Scaled");
    GameObject* unscaled = h.make("Unscaled");
    time::setTimeScale(0.0f);
    moveTo(*scaled, {1, 0, 0}, {.time = 0.5f, .ease = Ease::Linear});
    moveTo(*unscaled, {1, 0, 0},
           {.time = 0.5f, .delay = 0.25f, .ease = Ease::Linear, .ignoreTimeScale = true});
    // 0.75 s of real time is the 0.25 s delay plus 0.5 s of movement, so ignoreTimeScale has to
    // cover the delay too.
    frames(12);
    EXPECT_EQ(scaled->transform().position().x, 0.0f);
    EXPECT_NEAR(unscaled->transform().position().x, 1.0f, 1e-4f);
    time::setTimeScale(0.5f);
    frames(8);  // 0.25 s of game time
    EXPECT_NEAR(scaled->transform().position().x, 0.5f, 1e-4f);
}

TEST_F(TweenTest, DestroyedObjectMidTweenIsDroppedSilently) {
    GameObject* go = h.make("Doomed");
    int calls = 0;
    int values = 0;
    moveTo(*go, {1, 0, 0},
           {.time = 1.0f, .onUpdate = [&](float) { ++calls; }, .onComplete = [&] { ++calls; }});
    valueTo(*go, 0, 1, [&](float) { ++values; }, {.time = 1.0f});
    frames(2);
    int before = calls + values;
    EXPECT_GT(before, 0);
    // The object is still there for the next frame, so onUpdate and the value callback each run
    // once more, the 2 added below.
    GameObject::destroy(go);
    frames(1);
    EXPECT_EQ(calls + values, before + 2);  // the destroying frame still updated once each
    frames(20);
    EXPECT_EQ(calls + values, before + 2);
    EXPECT_EQ(activeCount(), 0);
    EXPECT_FALSE(h.log().containsError("tween"));
}

TEST_F(TweenTest, InactiveObjectsPauseTheirTweens) {
    GameObject* go = h.make("A");
    moveTo(*go, {1, 0, 0}, {.time = 0.5f, .ease = Ease::Linear});
    frames(4);
    go->setActive(false);
    // These 0.5 s are longer than the 0.25 s left, so a tween that kept running would have reached
    // 1.
    frames(8);
    go->setActive(true);
    EXPECT_NEAR(go->transform().position().x, 0.5f, 1e-4f);
    frames(4);
    EXPECT_NEAR(go->transform().position().x, 1.0f, 1e-4f);
}

TEST_F(TweenTest, AxesAreIndependentAndSameAxesReplaceTheRunningTween) {
    GameObject* go = h.make("A");
    go->transform().setPosition({0, 0, 9});
    moveTo(*go, {8, 0, 0}, {.time = 0.5f, .ease = Ease::Linear, .axes = X});
    moveTo(*go, {0, 4, 0}, {.time = 0.5f, .ease = Ease::Linear, .axes = Y});
    frames(8);
    expectVec(go->transform().position(), {8, 4, 9});

    // A second x tween replaces the first; y keeps going.
    Handle first = moveTo(*go, {0, 0, 0}, {.time = 1.0f, .ease = Ease::Linear, .axes = X});
    Handle y = moveTo(*go, {0, 0, 0}, {.time = 1.0f, .ease = Ease::Linear, .axes = Y});
    // x is now halfway from 8 to 0, so the next x tween starts from 4. y has 0.5 s left and
    // reaches 0 as x reaches 100.
    frames(8);
    Handle second = moveTo(*go, {100, 0, 0}, {.time = 0.5f, .ease = Ease::Linear, .axes = X});
    EXPECT_FALSE(isRunning(first));
    EXPECT_TRUE(isRunning(y));
    EXPECT_TRUE(isRunning(second));
    frames(8);
    expectVec(go->transform().position(), {100, 0, 9});

    // Scale and move are different properties and do not replace each other.
    moveTo(*go, {0, 0, 0}, {.time = 1.0f});
    scaleTo(*go, {2, 2, 2}, {.time = 1.0f});
    EXPECT_EQ(activeCount(), 2);
    stopTweens(*go);
    EXPECT_EQ(activeCount(), 0);
    EXPECT_FALSE(isTweening(*go));
}

TEST_F(TweenTest, StopTweensCanReachChildrenAndCallbacksMayChainAndStop) {
    GameObject* root = h.make("Root");
    GameObject* child = h.make("Child", root);
    scaleTo(*root, {2, 2, 2}, {.time = 1});
    scaleTo(*child, {2, 2, 2}, {.time = 1});
    stopTweens(*root);
    EXPECT_TRUE(isTweening(*child));
    stopTweens(*root, true);
    EXPECT_FALSE(isTweening(*child));

    // onComplete starts the next leg; onUpdate stops its own tween midway.
    GameObject* go = h.make("Chain");
    Handle self;
    int updates = 0;
    moveTo(*go, {1, 0, 0}, {.time = 0.25f, .ease = Ease::Linear, .onComplete = [&] {
                                // self is assigned only after moveTo returns. The first onUpdate
                                // comes on a later frame, so by the second one self names the
                                // running tween.
                                self = moveTo(
                                    *go, {2, 0, 0},
                                    {.time = 0.5f, .ease = Ease::Linear, .onUpdate = [&](float) {
                                         if (++updates == 2) stop(self);
                                     }});
                            }});
    frames(4);
    EXPECT_NEAR(go->transform().position().x, 1.0f, 1e-4f);
    // Each frame covers 1/8 of the way from 1 to 2, so stopping at the second update leaves x at
    // 1.25 and the other four frames change nothing.
    frames(6);
    EXPECT_EQ(updates, 2);
    EXPECT_NEAR(go->transform().position().x, 1.25f, 1e-4f);
    EXPECT_FALSE(isTweening(*go));
}

TEST_F(TweenTest, ValueAndRotateTweens) {
    GameObject* go = h.make("A");
    std::vector<float> values;
    valueTo(*go, 10, 20, [&](float v) { values.push_back(v); },
            {.time = 0.25f, .ease = Ease::Linear});
    frames(6);
    // Four steps of 2.5: the start value 10 is not reported and the frames after the end add
    // nothing. These numbers are exact in binary, so == works.
    EXPECT_EQ(values, (std::vector<float>{12.5f, 15.0f, 17.5f, 20.0f}));

    // 350 -> 10 turns 20 degrees through 0, not 340 backwards.
    go->transform().setLocalEulerAngles({0, 0, 350});
    rotateTo(*go, {0, 0, 10}, {.time = 0.5f, .ease = Ease::Linear, .local = true});
    frames(4);
    // Halfway the angle may read just above 0 or just below 360; wrapping brings both near 0.
    EXPECT_NEAR(wrapAngle180(go->transform().localEulerAngles().z), 0.0f, 0.01f);
    frames(4);
    EXPECT_NEAR(go->transform().localEulerAngles().z, 10.0f, 0.01f);
}

TEST_F(TweenTest, RecordsArePooled) {
    GameObject* go = h.make("A");
    // Each round starts two tweens that end within its one frame. After 40 tweens, a pool of at
    // most two shows that finished records are used again.
    for (int round = 0; round < 20; ++round) {
        scaleTo(*go, {2, 2, 2}, {.time = 0.0625f, .axes = X});
        moveTo(*go, {1, 1, 1}, {.time = 0.0625f});
        frames(1);
    }
    EXPECT_EQ(activeCount(), 0);
    EXPECT_LE(tweens.poolSize(), 2u);
}

TEST_F(TweenTest, BadOptionsAreRepairedWithAnError) {
    GameObject* go = h.make("A");
    int completed = 0;
    // A loop without a count would never complete, and a time of zero leaves nothing to divide by.
    // The call logs an error and the tween finishes on the next frame instead.
    moveTo(*go, {3, 0, 0},
           {.time = 0.0f, .loop = LoopType::Loop, .onComplete = [&] { ++completed; }});
    EXPECT_TRUE(h.log().containsError("needs a positive time"));
    frames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(go->transform().position().x, 3.0f);
    moveTo(*go, {0, 0, 0}, {.time = -1.0f, .delay = NAN});
    frames(1);
    EXPECT_FLOAT_EQ(go->transform().position().x, 0.0f);
}

// Uses a plain harness with no TweenSystem added: the handle comes back invalid, isTweening
// answers false and the object stays where it is.
TEST(TweenNoSystem, CallsWithoutASystemDoNothing) {
    test::Harness h;
    GameObject* go = h.make("A");
    Handle hd = moveTo(*go, {1, 0, 0});
    EXPECT_FALSE(hd.valid());
    EXPECT_FALSE(isTweening(*go));
    stopTweens(*go);
    h.frames(5);
    EXPECT_EQ(go->transform().position().x, 0.0f);
}
