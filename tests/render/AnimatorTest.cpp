/*
 * Plays animation controllers frame by frame and checks the pose, the state and the time within
 * it, then loads controllers from JSON. The state tests share one controller built in code, on a
 * panel with a child named "Body". A track with an empty path moves the panel itself, and one with
 * a path moves the child of that name. Time advances in whole frames of 1/60 s, so many tolerances
 * are about one frame's movement. The file tests write their own JSON or parse it from strings, so
 * they need no shipped asset.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "RenderFixture.h"
#include "platform/core/Time.h"
#include "platform/data/Assets.h"
#include "platform/render/Animator.h"

using namespace wf;
using namespace wf::render;

namespace {

// Stands in for the UI's canvas group.
class Fader : public Component, public OpacityTarget {
    WF_COMPONENT(Fader)
public:
    // -1 lies outside the 0 to 1 range of the fade, so an opacity that was not written cannot pass
    // for a faded one.
    float opacity = -1;
    void setAnimatedOpacity(float o) override { opacity = o; }
};

// Panel-like controller: "In" slides up over 1 s then idles; "Out" from anywhere slides away
// and fades; "Spin" loops a swing; "Pulse" is reached by trigger from Idle only.
std::shared_ptr<AnimatorController> panelController() {
    auto c = std::make_shared<AnimatorController>();
    c->defaultState = "In";
    AnimState& in = c->addState("In", 1.0f);
    in.track("", AnimProperty::LocalPosition).key(0, Vec3{0, -100, 0}).key(1, Vec3{0, 0, 0});
    in.atEnd("Idle");
    c->addState("Idle", 2.0f, true).onTrigger("Pulse", "Pulse");
    AnimState& out = c->addState("Out", 0.5f);
    out.track("", AnimProperty::LocalPosition).key(0, Vec3{0, 0, 0}).key(0.5f, Vec3{500, 0, 0});
    out.track("Body", AnimProperty::Opacity).key(0, 1.0f).key(0.5f, 0.0f);
    AnimState& pulse = c->addState("Pulse", 0.2f);
    pulse.track("", AnimProperty::LocalScale).key(0, Vec3{1, 1, 1}).key(0.2f, Vec3{2, 2, 2});
    pulse.atEnd("Idle");
    AnimState& spin = c->addState("Spin", 1.0f, true);
    // The first and last keys are equal, so the swing has no jump where the loop wraps.
    spin.track("", AnimProperty::LocalRotation)
        .key(0, Vec3{0, 0, -30})
        .key(0.5f, Vec3{0, 0, 30})
        .key(1, Vec3{0, 0, -30});
    c->fromAnyState("Out", "Out").fromAnyState("Spin", "Spin");
    return c;
}

class Animators : public test::RenderFixture {
protected:
    // The child must be called "Body", because the "Out" fade finds it by that name. `body` is
    // replaced on each call and so belongs to the panel made last.
    Animator* make(std::shared_ptr<AnimatorController> c = panelController()) {
        GameObject* go = h.make("Panel");
        body = h.make("Body", go)->addComponent<Fader>();
        auto* a = go->addComponent<Animator>();
        a->controller = std::move(c);
        return a;
    }
    // Runs whole frames totalling about `s` seconds (frame time 1/60).
    void run(double s) { h.frames(static_cast<int>(s * 60 + 0.5)); }
    Fader* body = nullptr;
};

}  // namespace

TEST(AnimTrack, SamplesBetweenAndOutsideItsKeys) {
    struct Case {
        AnimInterpolation interp;
        float t;
        float expected;
    };
    // The keys are 10, 20 and 30 at times 0, 1 and 2. Times outside them hold the nearest end, and
    // a step takes its new value exactly at the key. Smooth at 0.25 gives 3 * 0.0625 - 2 *
    // 0.015625 = 0.15625 of the way, or 11.5625.
    const Case cases[] = {
        {AnimInterpolation::Linear, -1.0f, 10},
        {AnimInterpolation::Linear, 0.5f, 15},
        {AnimInterpolation::Linear, 1.5f, 25},
        {AnimInterpolation::Linear, 9.0f, 30},
        {AnimInterpolation::Step, 0.99f, 10},
        {AnimInterpolation::Step, 1.0f, 20},
        {AnimInterpolation::Smooth, 0.25f, 10 + 10 * 0.15625f},
        {AnimInterpolation::Smooth, 0.5f, 15},
    };
    for (const Case& c : cases) {
        AnimTrack t;
        t.interpolation = c.interp;
        t.key(1, 20.0f).key(0, 10.0f).key(2, 30.0f);  // out of order on purpose
        // A single-number key is read back through x.
        EXPECT_NEAR(t.sample(c.t).x, c.expected, 1e-4f)
            << "interpolation " << static_cast<int>(c.interp) << " at " << c.t;
    }
}

TEST_F(Animators, PlaysTheDefaultStateAndFollowsItsEndTransition) {
    Animator* a = make();
    h.frames(1);  // the first evaluation shows the first pose
    EXPECT_EQ(a->currentStateName(), "In");
    EXPECT_NEAR(a->transform().localPosition().y, -100, 1e-3f);
    run(0.5);
    // The slide covers 100 units in a second, about 1.7 a frame, so the tolerance of 2 allows one
    // frame.
    EXPECT_NEAR(a->transform().localPosition().y, -50, 2.0f);
    run(0.6);
    EXPECT_EQ(a->currentStateName(), "Idle");
    // 67 frames have run and the first was at time 0, so 66/60 = 1.1 s have passed: 1 s of "In"
    // and 0.1 s of "Idle".
    EXPECT_NEAR(a->stateTime(), 0.1f, 0.02f);  // the overshoot carries over
    // "Idle" has no tracks, so the panel stays where "In" left it.
    EXPECT_NEAR(a->transform().localPosition().y, 0, 1e-3f);
}

TEST_F(Animators, TriggersSwitchStatesAndWaitForAStateThatUsesThem) {
    Animator* a = make();
    h.frames(2);
    a->setTrigger("Pulse");  // "In" has no Pulse transition: it waits
    run(0.5);
    EXPECT_EQ(a->currentStateName(), "In");
    EXPECT_TRUE(a->isTriggerSet("Pulse"));
    // About 1.1 s in, "In" has ended and "Idle" has taken the waiting trigger; "Pulse" lasts 0.2
    // s, so it is still playing. Taking the transition uses the trigger up.
    run(0.6);  // now in Idle, which takes it
    EXPECT_EQ(a->currentStateName(), "Pulse");
    EXPECT_FALSE(a->isTriggerSet("Pulse"));
    run(0.4);
    EXPECT_EQ(a->currentStateName(), "Idle");

    a->setTrigger("Pulse");
    // Withdrawn before a frame runs, so "Idle" finds nothing to take.
    a->resetTrigger("Pulse");
    run(0.2);
    EXPECT_EQ(a->currentStateName(), "Idle");
}

TEST_F(Animators, OutFromAnyStateSlidesAndFadesTheChild) {
    Animator* a = make();
    run(0.3);
    a->setTrigger("Out");
    h.frames(1);
    EXPECT_EQ(a->currentStateName(), "Out");
    // The frame that takes the trigger shows the new state at time 0, so the fade has not begun.
    EXPECT_NEAR(body->opacity, 1.0f, 1e-4f);
    run(0.25);
    // Halfway through the 0.5 s state. One frame moves x by about 8.3 and opacity by 0.033, which
    // the tolerances just cover.
    EXPECT_NEAR(a->transform().localPosition().x, 250, 10);
    EXPECT_NEAR(body->opacity, 0.5f, 0.04f);
    run(0.5);
    EXPECT_EQ(a->currentStateName(), "Out");  // no end transition: holds the last pose
    EXPECT_NEAR(a->transform().localPosition().x, 500, 1e-3f);
    EXPECT_NEAR(body->opacity, 0.0f, 1e-4f);
}

TEST_F(Animators, DisablingFreezesThePoseAndEnablingRestartsTheDefaultState) {
    Animator* a = make();
    a->setTrigger("Spin");
    run(0.25);  // swinging through 0 towards +30
    a->setEnabled(false);
    Vec3 frozen = a->transform().localEulerAngles();
    // "Out" can be taken from any state, so staying in "Spin" shows that a disabled animator does
    // not act on triggers either.
    a->setTrigger("Out");
    run(1.0);
    EXPECT_EQ(a->transform().localEulerAngles(), frozen);
    EXPECT_EQ(a->currentStateName(), "Spin");

    a->setEnabled(true);  // fresh start: default state, pending triggers forgotten
    h.frames(1);
    EXPECT_EQ(a->currentStateName(), "In");
    EXPECT_FALSE(a->isTriggerSet("Out"));
}

TEST_F(Animators, LoopingRotationWrapsAndRunsOnUnscaledTimeWhenAsked) {
    Animator* scaled = make();
    Animator* unscaled = make();
    unscaled->unscaledTime = true;
    scaled->play("Spin");
    unscaled->play("Spin");
    // Frames still run at scale 0; only the scaled clock stands still, so the two animators differ
    // just in the clock they follow.
    time::setTimeScale(0);
    run(1.25);
    // The scale is global, so it is put back before the checks.
    time::setTimeScale(1);
    EXPECT_NEAR(scaled->stateTime(), 0.0f, 1e-5f);
    EXPECT_NEAR(unscaled->stateTime(), 0.25f, 0.02f);  // wrapped past the 1 s loop
    // A quarter of the way round, the swing passes 0 on its way from -30 to 30. The angle may read
    // just under 360, so it is wrapped first: 359 becomes -1.
    EXPECT_NEAR(wrapAngle180(unscaled->transform().localEulerAngles().z), 0.0f, 3.0f);
    EXPECT_FALSE(scaled->play("Nope"));
}

// ---- data files ------------------------------------------------------------------------------

class AnimatorFiles : public ::testing::Test {
protected:
    void write(const std::string& rel, const std::string& text) {
        // Resource paths are relative to "resources" and leave out the extension: "Animations/Pin"
        // is resources/Animations/Pin.json.
        auto p = dir.path() / "resources" / rel;
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything loads it.
        std::ofstream(p) << text;
    }
    test::TempDir dir{"wf-anim"};
};

TEST_F(AnimatorFiles, LoadsAControllerByResourcePath) {
    write("Animations/Pin.json", R"({
        "type": "AnimatorController", "defaultState": "Swing",
        "anyState": [ { "trigger": "Stop", "to": "Rest" } ],
        "states": [
          { "name": "Swing", "length": 1, "loop": true,
            "tracks": [ { "property": "localRotation", "interpolation": "smooth",
                          "keys": [ { "t": 0, "v": [0, 0, -60] }, { "t": 0.5, "v": [0, 0, 60] },
                                    { "t": 1, "v": [0, 0, -60] } ] } ] },
          { "name": "Rest", "length": 0.5 } ] })");
    test::Harness h({.assetsDir = dir.str()});
    render::RenderSystem rs;
    h.engine().addSystem(&rs);
    auto c = assets::load<AnimatorController>("Animations/Pin");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->states.size(), 2u);
    EXPECT_EQ(c->states[0].tracks[0].interpolation, AnimInterpolation::Smooth);
    auto* a = h.make("Pin")->addComponent<Animator>();
    a->controller = c;
    h.frames(16);  // 0.25 s: smoothstep halfway up the first half: 0 degrees
    // The first of the 16 frames is at time 0, hence 15/60 = 0.25 s. The swing is fastest here,
    // about 6 degrees a frame, which sets the tolerance.
    EXPECT_NEAR(wrapAngle180(a->transform().localEulerAngles().z), 0.0f, 6.0f);
    a->setTrigger("Stop");
    h.frames(1);
    EXPECT_EQ(a->currentStateName(), "Rest");
}

TEST(AnimatorParse, BadFilesAreRefusedOrRepairedWithAnErrorLine) {
    struct Case {
        const char* text;
        bool loads;
        const char* error;
    };
    // Text that is no object, has no states or has a nameless state gives no controller. The other
    // faults cost only the bad part, and the rest loads.
    const Case cases[] = {
        {"not json", false, "not a JSON object"},
        {R"({"states": []})", false, "no \"states\""},
        {R"({"states": [ {"length": 1} ]})", false, "without a name"},
        {R"({"states": [ {"name": "A", "transitions": [ {"trigger": "T", "to": "Gone"} ]} ]})",
         true, "missing state 'Gone'"},
        {R"({"defaultState": "Z", "states": [ {"name": "A"} ]})", true, "default state 'Z'"},
        {R"({"states": [ {"name": "A", "length": -2} ]})", true, "length must be positive"},
        {R"({"states": [ {"name": "A", "tracks": [ {"property": "colour", "keys": []} ]} ]})", true,
         "unknown track property"},
        {R"({"states": [ {"name": "A", "tracks": [ {"property": "opacity", "keys": [ {"t": 0} ]} ]} ]})",
         true, "bad key"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so an error from an earlier one cannot satisfy this check.
        log::Capture cap;
        auto ctl = AnimatorController::parse(c.text, "test.json");
        EXPECT_EQ(ctl != nullptr, c.loads) << c.text;
        EXPECT_TRUE(cap.containsError(c.error)) << c.text;
        if (ctl) {
            // "A" is expected whether the default state is absent or names the unknown "Z": both
            // fall back to the first state.
            EXPECT_EQ(ctl->defaultState, "A");
            // The length of -2 must have been replaced by a positive one.
            EXPECT_GT(ctl->states[0].length, 0.0f);
            // The only transition in these cases leads to the missing "Gone", so it must have been
            // dropped.
            EXPECT_TRUE(ctl->states[0].transitions.empty());
        }
    }
}
