// The menu animation components on the real tween engine, stepped in 1/16 s frames.
#include <gtest/gtest.h>

#include <cmath>

#include "Harness.h"
#include "platform/core/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "presentation/Disableit.h"
#include "presentation/Enableobjs.h"
#include "presentation/LoopScaleTweenAnim.h"
#include "presentation/MoveTweenAnim.h"
#include "presentation/ScaleTweenAnim.h"
#include "presentation/UIitemanimation.h"

using namespace wf;

namespace {

// A sixteenth is exact in binary, so summed frame times gather no rounding error: 0.25 s is 4
// frames and 0.75 s is 12.
constexpr double kFrame = 0.0625;

// Members are destroyed in reverse order, so the tween system, declared before the harness,
// outlives the engine that was given only its address. Swapping the two would leave the engine
// with a dangling pointer during teardown.
struct UiAnimationTest : ::testing::Test {
    tween::TweenSystem tweens;
    test::Harness h{
        test::HarnessOptions{.frameTime = kFrame, .seed = 1, .captureLog = true, .assetsDir = {}}};
    UiAnimationTest() { h.engine().addSystem(&tweens); }
    // The time scale is global and the pause test sets it to 0. Resetting it here, rather than at
    // the end of that test, also covers a test that stops early on a failed assertion.
    ~UiAnimationTest() override { time::setTimeScale(1.0f); }

    // An inactive object, so fields can be set before the component first runs.
    template <typename T>
    T* item(const std::string& name, bool uiElement, GameObject* parent = nullptr) {
        // The caller gets back a component on an inactive object and must activate it once its
        // fields are set. With `uiElement` false the object keeps its plain transform, which the
        // slide-in treats differently.
        GameObject* go = h.make(name, parent);
        go->setActive(false);
        if (uiElement) go->addComponent<ui::RectTransform>();
        return go->addComponent<T>();
    }
};

// Compares each axis on its own, so a failure names the axis that is off. The default tolerance of
// 0.001 is tiny beside the slides, which cover 1000 units or more, and callers widen it where a
// frame of lag is allowed.
void expectVec(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(UiAnimationEase, CurvesAtSampleTimesMatchTheirFormulas) {
    // Worked out apart from the engine (double precision): spring
    // 1 - (1-t) e^(-5t) cos(3 pi t), ease-out-expo 1 - 2^(-10t), ease-out-back with s = 1.70158.
    struct Case {
        // Some rows can be checked by hand. Spring at 0.5 is exactly 1 because cos(1.5 pi) is 0,
        // ease-out-expo at 0.1 is 1 - 2^(-1) = 0.5, and ease-out-back at 0.5 is 1 - 2.70158 *
        // 0.125 + 1.70158 * 0.25 = 1.087697. Values above 1 are the overshoot and must not be
        // clamped.
        tween::Ease ease;
        float t;
        float expected;
    } cases[] = {
        {tween::Ease::Linear, 0.1f, 0.1f},
        {tween::Ease::Linear, 0.75f, 0.75f},
        {tween::Ease::Spring, 0.1f, 0.679141f},
        {tween::Ease::Spring, 0.25f, 1.151942f},
        {tween::Ease::Spring, 0.5f, 1.0f},
        {tween::Ease::Spring, 0.75f, 0.995843f},
        {tween::Ease::Spring, 0.9f, 1.000653f},
        {tween::Ease::EaseOutExpo, 0.1f, 0.5f},
        {tween::Ease::EaseOutExpo, 0.25f, 0.823223f},
        {tween::Ease::EaseOutExpo, 0.9f, 0.998047f},
        {tween::Ease::EaseOutBack, 0.1f, 0.408828f},
        {tween::Ease::EaseOutBack, 0.5f, 1.087697f},
        {tween::Ease::EaseOutBack, 0.75f, 1.064137f},
        {tween::Ease::EaseOutBack, 0.9f, 1.014314f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tween::easeName(c.ease)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(tween::evaluate(c.ease, c.t), c.expected, 2e-4f);
    }
}

// The two items differ only in where they rest when first shown. A resting place of zero is read
// again on the next activation, while any other is remembered, even if the object has been moved
// since.
TEST_F(UiAnimationTest, SlideInRecapturesAZeroRestingPositionButKeepsAnyOther) {
    auto* atZero = item<MoveTweenAnim>("AtZero", true);
    auto* placed = item<MoveTweenAnim>("Placed", true);
    placed->gameObject().transform().setLocalPosition({10, 20, 0});
    for (auto* m : {atZero, placed}) m->gameObject().setActive(true);
    // Both fly in from 1000 above their resting place at once.
    expectVec(atZero->gameObject().transform().localPosition(), {0, 1000, 0});
    expectVec(placed->gameObject().transform().localPosition(), {10, 1020, 0});
    // 12 frames, enough for the slide to end, so the next checks see resting positions and not
    // points on the curve.
    h.seconds(0.75);
    expectVec(atZero->gameObject().transform().localPosition(), {0, 0, 0});
    expectVec(placed->gameObject().transform().localPosition(), {10, 20, 0});

    // Both items are moved to the same spot while hidden. The one that first rested at zero adopts
    // {30, 40}, and the other goes back to its remembered {10, 20}.
    for (auto* m : {atZero, placed}) {
        m->gameObject().setActive(false);
        m->gameObject().transform().setLocalPosition({30, 40, 0});
        m->gameObject().setActive(true);
    }
    h.seconds(0.75);
    expectVec(atZero->gameObject().transform().localPosition(), {30, 40, 0});
    expectVec(placed->gameObject().transform().localPosition(), {10, 20, 0});
}

TEST_F(UiAnimationTest, ASlideInHiddenMidWayAndShownAgainStillComesToRest) {
    // A panel opened twice in a row (a double press) hides and shows its items mid-slide.
    auto* m = item<MoveTweenAnim>("Stats", true);
    m->_moveMode = MoveTweenAnim::eMOVE_MODE::Left;
    m->gameObject().setActive(true);
    // Two frames are 0.125 s, well inside the slide. The assertion that follows proves the hide
    // really happens mid-slide, since otherwise the test would pass without trying anything.
    h.frames(2);
    ASSERT_GT(std::fabs(m->gameObject().transform().localPosition().x), 1.0f) << "already at rest";
    m->gameObject().setActive(false);
    // The item rests at zero, the one value that is read again on activation. If the half-finished
    // x were still in the transform here, it would be taken as the new resting place and the item
    // would stop off to the side.
    m->gameObject().setActive(true);
    h.seconds(0.75);
    expectVec(m->gameObject().transform().localPosition(), {0, 0, 0});
}

// Without a RectTransform the offset is applied in world space: the parent's 100 plus the local 5
// gives 105, and sliding in from the left starts at 105 - 1000 = -895.
TEST_F(UiAnimationTest, SlideInOfAPlainObjectStartsFromItsWorldPosition) {
    GameObject* parent = h.make("Rig");
    parent->transform().setPosition({100, 0, 0});
    auto* m = item<MoveTweenAnim>("Prop", false, parent);
    m->gameObject().transform().setLocalPosition({5, 0, 0});
    m->_moveMode = MoveTweenAnim::eMOVE_MODE::Left;
    m->moveDelay = 0.25f;
    m->gameObject().setActive(true);
    expectVec(m->gameObject().transform().position(), {105 - 1000, 0, 0});
    h.seconds(0.25);  // held through the delay
    expectVec(m->gameObject().transform().position(), {105 - 1000, 0, 0});
    // The end is checked in local space, so the slide must come back to 5 under the parent and not
    // leave the world value 105 in the local position.
    h.seconds(0.75);
    expectVec(m->gameObject().transform().localPosition(), {5, 0, 0});
}

TEST_F(UiAnimationTest, PopInWithTheOncePerSceneFlagStaysAtRestOnItsSecondActivation) {
    auto* once = item<ScaleTweenAnim>("Once", true);
    once->IsAnimOncePerSceneActive = true;
    // A resting scale other than 1 shows that the pop-in ends at this field and not at a fixed
    // full size.
    once->DefaultScaleValue = {2, 2, 1};
    auto* every = item<ScaleTweenAnim>("Every", true);
    for (auto* s : {once, every}) s->gameObject().setActive(true);
    // Only x and y start from zero; z stays at 1 through the whole pop-in.
    expectVec(once->gameObject().transform().localScale(), {0, 0, 1});
    h.seconds(0.75);
    expectVec(once->gameObject().transform().localScale(), {2, 2, 1});
    expectVec(every->gameObject().transform().localScale(), {1, 1, 1});

    // Both are shown a second time under the same conditions, so any difference from here on comes
    // from the once-per-scene flag.
    for (auto* s : {once, every}) {
        s->gameObject().setActive(false);
        s->gameObject().setActive(true);
    }
    expectVec(once->gameObject().transform().localScale(), {2, 2, 1});
    // Being at the right scale is not enough, because a running tween could still move it. The
    // flagged item must not have started one at all.
    EXPECT_FALSE(tween::isTweening(once->gameObject()));
    expectVec(every->gameObject().transform().localScale(), {0, 0, 1});
    // The counter follows animations played, not activations: the flagged item was shown twice but
    // counts 1, the other counts 2.
    EXPECT_EQ(once->Animcount, 1);
    EXPECT_EQ(every->Animcount, 2);
}

TEST_F(UiAnimationTest, ItemMoveStartsFromAFixedScreenEdgeAndReturnsToItsRestingPlace) {
    using Dir = UIitemanimation::Moveanimationdirection;
    // The start is a fixed coordinate of 1500 on the moving axis, not an offset from the resting
    // place: from x = 300, Right starts at 1500 and not 1800. The other axis keeps its resting
    // value, hence the 200 and 300 in the table.
    struct Case {
        Dir dir;
        Vec3 start;
    } cases[] = {{Dir::Left, {-1500, 200, 0}},
                 {Dir::Right, {1500, 200, 0}},
                 {Dir::Up, {300, 1500, 0}},
                 {Dir::Down, {300, -1500, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dir));
        auto* a = item<UIitemanimation>("Item", true);
        a->gameObject().transform().setPosition({300, 200, 0});
        a->Currentanimationtype = UIitemanimation::Animationtype::Move;
        a->Currentanimationmovedirection = c.dir;
        a->Delayvalue = 0.25f;
        a->gameObject().setActive(true);
        expectVec(a->gameObject().transform().position(), c.start);
        // The animation is due at 0.1 + 0.25 = 0.35 s. Whether 0.3 s is stepped as 4 frames (0.25
        // s) or 5 (0.3125 s), the item is still waiting at its start point.
        h.seconds(0.3);  // 0.1 s before the animation, then its delay
        expectVec(a->gameObject().transform().position(), c.start);
        h.seconds(0.6);
        expectVec(a->gameObject().transform().position(), {300, 200, 0});
    }
}

TEST_F(UiAnimationTest, ItemScaleAndAlphaArriveAndHidingResetsTheItem) {
    // No animation type is set here, so this item also checks that scaling is the default.
    auto* pop = item<UIitemanimation>("Pop", true);
    pop->Delayvalue = 0.0f;
    auto* fade = item<UIitemanimation>("Fade", true);
    fade->Currentanimationtype = UIitemanimation::Animationtype::Alpha;
    fade->Delayvalue = 0.0f;
    ui::Image* img = fade->gameObject().addComponent<ui::Image>();
    // A colour that is neither clear nor white shows that the fade ignores what the image had
    // before: it begins at clear and ends at white.
    img->color = Color::hex(0xFF8800);
    pop->gameObject().setActive(true);
    fade->gameObject().setActive(true);
    // This component shrinks all three axes to zero, unlike ScaleTweenAnim, which leaves z at 1.
    expectVec(pop->gameObject().transform().localScale(), {0, 0, 0});
    EXPECT_EQ(img->color, Color::clear());
    h.seconds(0.75);
    expectVec(pop->gameObject().transform().localScale(), {1, 1, 1});
    EXPECT_EQ(img->color, Color::white());

    // One value goes to all four channels, so the colour darkens together with its alpha.
    fade->updateColor(0.25f);
    EXPECT_EQ(img->color, Color(0.25f, 0.25f, 0.25f, 0.25f));

    // Hidden half way: full size, nothing left running, and the pending start never comes.
    pop->gameObject().setActive(false);
    // With no delay the animation begins about 0.1 s after showing, so after these 4 frames it is
    // under way. Hiding must then both stop the tween and restore full scale, or the item would
    // stay small.
    pop->gameObject().setActive(true);
    h.seconds(0.25);
    pop->gameObject().setActive(false);
    expectVec(pop->gameObject().transform().localScale(), {1, 1, 1});
    EXPECT_FALSE(tween::isTweening(pop->gameObject()));
    // Hiding an object that is already inactive must change nothing. The second of waiting
    // afterwards gives a leftover timer the chance to fire and shrink the item again.
    pop->gameObject().setActive(false);
    h.seconds(1.0);
    expectVec(pop->gameObject().transform().localScale(), {1, 1, 1});
}

TEST_F(UiAnimationTest, ReenabledPulseRestartsFromScaleOneAfterItsDelay) {
    auto* p = item<LoopScaleTweenAnim>("Play", true);
    p->_delay = 0.25f;
    p->gameObject().setActive(true);
    h.seconds(0.25 + 0.25);  // the delay, then half the first growth leg
    // A full leg goes from 1 to 1.1 in 0.5 s, so half a leg must lie strictly between. The loose
    // bounds allow for the easing and for a start one frame late.
    float grown = p->gameObject().transform().localScale().x;
    EXPECT_GT(grown, 1.02f);
    EXPECT_LT(grown, 1.1f);

    // The pulse is cut off while enlarged. If showing it again did not reset the scale, the next
    // pulse would grow from that size and creep upwards with each showing.
    p->gameObject().setActive(false);
    p->gameObject().setActive(true);
    expectVec(p->gameObject().transform().localScale(), {1, 1, 1});
    // Three frames, one short of the 0.25 s delay.
    h.seconds(0.1875);  // still inside the delay
    expectVec(p->gameObject().transform().localScale(), {1, 1, 1});
    // The delay, then one full growth leg and back; the start may fall a frame late.
    constexpr float kFrameSlop = 0.013f;
    // One frame completes the delay and 0.5 s completes the growth leg. The tolerance covers one
    // late frame: 0.1 of growth over 8 frames averages 0.0125 a frame, just under 0.013.
    h.seconds(0.0625 + 0.5);
    expectVec(p->gameObject().transform().localScale(), {1.1f, 1.1f, 1}, kFrameSlop);
    h.seconds(0.5);
    expectVec(p->gameObject().transform().localScale(), {1, 1, 1}, kFrameSlop);
}

TEST_F(UiAnimationTest, MenusAnimateWhileTheGameIsPaused) {
    // With the scale at 0 game time stands still, so the pop-in can only finish if its tween runs
    // on unscaled time.
    time::setTimeScale(0.0f);
    auto* s = item<ScaleTweenAnim>("PauseButton", true);
    s->gameObject().setActive(true);
    h.seconds(0.75);
    expectVec(s->gameObject().transform().localScale(), {1, 1, 1});
}

TEST_F(UiAnimationTest, SelfHidingObjectRestartsItsTimerEachTimeItIsShown) {
    auto* d = item<Disableit>("Badge", true);
    d->Timevalue = 1.0f;
    GameObject& go = d->gameObject();
    go.setActive(true);
    h.seconds(0.75);
    // The timer of the first showing would run out at 1.0 s, only 0.25 s into the second. Hiding
    // has to cancel it, or the object would vanish early.
    go.setActive(false);
    go.setActive(true);
    h.seconds(0.75);  // 1.5 s after the first showing, 0.75 s after the second
    EXPECT_TRUE(go.activeSelf());
    // This brings the second showing to 1.25 s, past the 1.0 s limit.
    h.seconds(0.5);
    EXPECT_FALSE(go.activeSelf());
}

TEST_F(UiAnimationTest, EnablerShowsItsObjectsWhenCreated) {
    GameObject* a = h.make("A");
    GameObject* b = h.make("B");
    a->setActive(false);
    b->setActive(false);
    auto* e = item<Enableobjs>("Enabler", false);
    // The empty reference in the middle must be skipped without ending the loop, which is why B
    // stands after it.
    e->Allobjs = {Ref<GameObject>(a), Ref<GameObject>(), Ref<GameObject>(b)};
    e->gameObject().setActive(true);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
}

// Both components animate the same object, so preparing or starting the pulse must not cancel the
// slide's tween along with its own.
TEST_F(UiAnimationTest, PulseOnASlidingItemLetsTheSlideFinish) {
    GameObject* go = h.make("Play");
    go->setActive(false);
    go->addComponent<ui::RectTransform>();
    auto* slide = go->addComponent<MoveTweenAnim>();
    slide->_moveMode = MoveTweenAnim::eMOVE_MODE::Left;
    auto* pulse = go->addComponent<LoopScaleTweenAnim>();
    pulse->_delay = 0.75f;
    go->setActive(true);
    // The slide is over by 0.625 s while the pulse still waits for 0.75 s. At 1.0 s in all, the
    // pulse is 0.25 s into its growth.
    h.seconds(0.625);
    expectVec(go->transform().localPosition(), {0, 0, 0});
    h.seconds(0.375);
    EXPECT_GT(go->transform().localScale().x, 1.0f);
}
