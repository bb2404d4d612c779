// The gas button and input, the rewarded-video relay, the result labels and the settings page.
#include "FlowFixture.h"
#include "game/data/C_Settings.h"
#include "game/data/PrefKeys.h"
#include "game/flow/C_UIPoints.h"
#include "game/flow/SC_ButtonSlideAnimation.h"
#include "game/flow/SC_CountAnimation.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/RectTransform.h"

using namespace wf;
using flowtest::FlowTest;

// At 60 frames a second each frame adds 3 / 60 = 0.05, so 12 frames give 0.6. The input manager's
// value gets a tolerance of 0.06 because it may lag by one frame.
TEST_F(FlowTest, GasRampsAtThreePerSecondAndDropsWhenNotInteractable) {
    loadTheme(1);
    C_UIController& gas = *level.gas;
    ui::PointerEventData e;
    gas.onPointerDown(e);
    h.frames(12);  // 0.2 s
    EXPECT_NEAR(gas.input, 0.6f, 1e-4f);
    EXPECT_NEAR(C_InputManager::Instance()->motorInput, 0.6f, 0.06f);
    // After release the input is back at 0 within 12 frames, which is also the time a fall of 0.6
    // at three per second would take.
    gas.onPointerUp(e);
    h.frames(12);
    EXPECT_EQ(gas.input, 0.0f);

    gas.onPointerDown(e);
    // A whole second at this rate would add up to 3, so exactly 1 shows that the input is capped.
    h.seconds(1);
    EXPECT_EQ(gas.input, 1.0f);
    // Turning the button off ends the press by itself within one frame, although no pointer-up
    // event was sent.
    gas.button->interactable = false;
    h.frames(1);
    EXPECT_EQ(gas.input, 0.0f);
    EXPECT_FALSE(gas.pressing);
}

TEST_F(FlowTest, TheGasHintShowsUntilTheFirstPressOnTheDevice) {
    loadTheme(1);
    EXPECT_TRUE(level.hint->activeSelf());
    ui::PointerEventData e;
    level.gas->onPointerDown(e);
    // The hint goes about two seconds after the press, so the checks stand on both sides of that:
    // 1.9 s and 2.1 s.
    h.seconds(1.9);
    EXPECT_TRUE(level.hint->activeSelf());
    h.seconds(0.2);
    EXPECT_FALSE(level.hint->activeSelf());
    // The scene is built again, yet the hint stays hidden, so the first press is remembered beyond
    // the scene.
    loadTheme(1);
    EXPECT_FALSE(level.hint->activeSelf());
}

TEST_F(FlowTest, WithoutTouchControlsTheKeyboardDrivesAndTheGasButtonGoes) {
    C_Settings* settings = C_Settings::Instance();
    ASSERT_NE(settings, nullptr);
    // The settings object is shared with other tests, so the flag is put back at the end. After
    // the change only EXPECT checks are used, since a failed ASSERT would return before the
    // restore.
    bool saved = settings->isMobileController;
    settings->isMobileController = false;
    loadTheme(1);
    h.frames(1);
    EXPECT_FALSE(C_InputManager::Instance()->gas);
    inputSystem.script().setAxis("Vertical", -0.5f);
    h.frames(2);
    // The axis value passes through without the button's ramp, which would have reached only 0.1
    // in two frames.
    EXPECT_FLOAT_EQ(C_InputManager::Instance()->motorInput, -0.5f);
    inputSystem.script().clearAxis("Vertical");
    settings->isMobileController = saved;
}

TEST_F(FlowTest, RelayRunsTheLatestContinuationOnceOnALaterFrame) {
    loadTheme(1);
    Watchvideocallback* relay = Watchvideocallback::Instance();
    ASSERT_NE(relay, nullptr);
    std::vector<std::string> ran;
    // There is one shared slot for the continuation, so setting "second" below overwrites "first"
    // even though two videos have been requested.
    Watchvideocallback::watchdideocallbackevent = [&] { ran.push_back("first"); };
    relay->Watchvideofunc();
    Watchvideocallback::watchdideocallbackevent = [&] { ran.push_back("second"); };
    relay->Watchvideofunc();
    ads.finishVideo(true);
    // The finished video only marks the continuation as due, and the next frame runs it.
    EXPECT_TRUE(ran.empty()) << "never inside the ad layer's callback";
    h.frames(1);
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    ads.finishVideo(true);  // the first video closes late
    h.frames(3);
    // The continuation was used up when it ran, so a second finish finds nothing to run.
    EXPECT_EQ(ran, std::vector<std::string>{"second"});

    Watchvideocallback::watchdideocallbackevent = [&] { ran.push_back("failed"); };
    relay->Watchvideofunc();
    // A video that did not complete runs nothing, but its continuation stays in the slot, as the
    // last check of this test shows.
    ads.finishVideo(false);
    h.frames(2);
    EXPECT_EQ(ran.size(), 1u);

    // Without an ad layer nothing is shown and the continuation stays pending.
    ads.present = false;
    relay->Watchvideofunc();
    EXPECT_TRUE(ads.videos.empty());
    EXPECT_TRUE(static_cast<bool>(Watchvideocallback::watchdideocallbackevent));
}

namespace {
// Borrowed pointers to the parts of one label; they are valid only while its object lives.
struct LabelRig {
    ui::Text* text;
    SC_ButtonSlideAnimation* slide;
    SC_CountAnimation* count;
};
LabelRig makeLabel(GameObject* parent, const std::string& name, const std::string& value,
                   SC_ButtonSlideAnimation* after) {
    GameObject* o = GameObject::create(name, &parent->transform());
    // The object stays inactive while it is put together, so that its components wake only after
    // the text, position and slide settings are in place. Woken earlier, the count would read an
    // empty label.
    o->setActive(false);
    auto* rect = o->addComponent<ui::RectTransform>();
    rect->anchoredPosition = Vec2(100, 50);
    auto* t = o->addComponent<ui::Text>();
    t->text = value;
    auto* slide = o->addComponent<SC_ButtonSlideAnimation>();
    slide->slideFrom = SC_ButtonSlideAnimation::SlideFrom::Right;
    // Null means that this label waits for no other.
    slide->playWhenThisEnds = after;
    auto* count = o->addComponent<SC_CountAnimation>();
    o->setActive(true);
    return {t, slide, count};
}
}  // namespace

TEST_F(FlowTest, ResultLabelsSlideInThenCountUpOneAfterAnother) {
    loadTheme(1);
    GameObject* screen = h.make("Result");
    LabelRig first = makeLabel(screen, "Distance", "6324", nullptr);
    LabelRig second = makeLabel(screen, "Score", "1,500", first.slide);
    // On waking, the count takes its target from the text and shows 0, and the slide moves the
    // label to x 3000 while keeping its y. The resting place (100, 50) is remembered for the way
    // back.
    EXPECT_EQ(first.text->text, "0");
    EXPECT_EQ(first.slide->getRect->anchoredPosition, Vec2(3000, 50));
    EXPECT_FLOAT_EQ(second.count->originalValue, 1500.0f);

    first.slide->Animate();
    // Both are started at once, and the second holds back by itself through playWhenThisEnds.
    second.slide->Animate();
    time::setTimeScale(0);  // the labels run on the unscaled clock
    h.seconds(0.7);
    EXPECT_EQ(first.slide->getRect->anchoredPosition, Vec2(100, 50));
    // Arriving starts the count: after 0.7 s the first label is in place and counting while the
    // second has not moved.
    EXPECT_TRUE(first.count->actNow);
    EXPECT_EQ(second.slide->getRect->anchoredPosition, Vec2(3000, 50)) << "waits for the first";
    h.seconds(1.3);
    // 2.0 s have passed since the start, and the first label is still counting.
    EXPECT_FALSE(first.count->endedAnimation);
    h.until([&] { return first.count->endedAnimation; }, 1.0);
    double counted = time::unscaledTime();
    EXPECT_EQ(first.text->text, "6324");
    EXPECT_TRUE(first.slide->endedAnimation);
    EXPECT_FALSE(first.count->enabled());
    h.until([&] { return second.count->endedAnimation; }, 2.0);
    EXPECT_EQ(second.text->text, "1500");
    // The second label needs more than half a second after the first one's count ended, so the two
    // do not run side by side.
    EXPECT_GT(time::unscaledTime(), counted + 0.5);
    // The time scale is global, so it is set back for whatever runs next.
    time::setTimeScale(1);
}

TEST_F(FlowTest, CountUpTakesAboutTwoSecondsForSixThousand) {
    loadTheme(1);
    GameObject* o = h.make("Label");
    o->setActive(false);
    auto* t = o->addComponent<ui::Text>();
    t->text = "6324";
    auto* count = o->addComponent<SC_CountAnimation>();
    o->setActive(true);
    EXPECT_EQ(t->text, "0");
    // Started directly, with no slide before it, so the measured time is that of the count alone.
    count->Count();
    double start = time::unscaledTime();
    // The limit of 5 s is well above the expected 2.1 s, so a slow count fails the time check
    // below instead of being cut off close to it.
    h.until([&] { return count->endedAnimation; }, 5.0);
    EXPECT_NEAR(time::unscaledTime() - start, 2.1, 0.05);
    EXPECT_EQ(t->text, "6324");

    // A label that holds no number counts to 0.
    GameObject* bad = h.make("Bad");
    bad->setActive(false);
    bad->addComponent<ui::Text>()->text = "n/a";
    auto* badCount = bad->addComponent<SC_CountAnimation>();
    bad->setActive(true);
    badCount->Count();
    // The target is already 0, so two frames are enough to finish.
    h.frames(2);
    EXPECT_TRUE(badCount->endedAnimation);
    EXPECT_EQ(bad->getComponent<ui::Text>()->text, "0");
}

TEST(CountNumbers, ReadsSignsDecimalsAndGroupSeparators) {
    // Commas between groups, a leading sign and spaces around the number are accepted: "1,234,567"
    // gives 1234567.
    const std::pair<const char*, float> good[] = {
        {"6324", 6324}, {"-12.5", -12.5f}, {"+3", 3}, {"1,234,567", 1234567}, {" 42 ", 42}};
    for (auto [s, v] : good) {
        float out = 0;
        EXPECT_TRUE(SC_CountAnimation::ParseNumber(s, out)) << s;
        EXPECT_FLOAT_EQ(out, v) << s;
    }
    // The whole text has to be one number. "12 M" is refused and not read as 12, and so are a sign
    // alone and a second decimal point.
    for (const char* s : {"", "-", "12 M", "abc", "1.2.3"}) {
        float out = 0;
        EXPECT_FALSE(SC_CountAnimation::ParseNumber(s, out)) << s;
    }
}

TEST_F(FlowTest, OnlyMuteStatusFalseMutes) {
    loadTheme(1);
    GameObject* page = gm().Settingspage.get();
    auto* settings = page->getComponent<Settingspage>();
    settings->Soundonbtn = h.make("On", page);
    settings->Soundoffbtn = h.make("Off", page);
    gm().Opensettingspage();
    EXPECT_TRUE(settings->Soundonbtn->activeSelf());
    EXPECT_FALSE(settings->Soundoffbtn->activeSelf());
    // This test has stored no Mutestatus yet, and the sound is on.
    EXPECT_EQ(AudioListener::volume(), 1.0f);

    // The on button shows while sound is on, and clicking it turns the sound off. The stored word
    // reads the other way round from the key's name: "false" means muted.
    settings->Soundonbuttonclicked();
    EXPECT_EQ(prefs::getString("Mutestatus"), "false");
    EXPECT_FALSE(settings->Soundonbtn->activeSelf());
    EXPECT_TRUE(settings->Soundoffbtn->activeSelf());
    EXPECT_EQ(AudioListener::volume(), 0.0f);

    prefs::setString("Mutestatus", "true");
    // Reads the stored value again and applies it, so a change made outside the buttons takes
    // effect too.
    settings->Soundstatus();
    EXPECT_EQ(AudioListener::volume(), 1.0f);

    settings->Privacybuttonclicked();
    EXPECT_EQ(ads.privacyClicks, 1);
    settings->Backbuttonclicked();
    h.seconds(0.3);
    EXPECT_FALSE(page->activeSelf());
}

TEST_F(FlowTest, QualityButtonCyclesTheStoredChoiceAndAppliesIt) {
    // The quality choice needs a live render system to act on, so a headless one exists for the
    // length of this test.
    render::RenderOptions ro;
    ro.mode = render::RenderOptions::Mode::Headless;
    render::RenderSystem render(ro);
    loadTheme(1);
    GameObject* page = gm().Settingspage.get();
    auto* settings = page->getComponent<Settingspage>();
    auto* caption = h.make("Caption", page)->addComponent<ui::Text>();
    settings->Qualitylabel = caption;
    prefs::setString(PrefKeys::Quality, "ultra");  // not a choice: reads as automatic
    gm().Opensettingspage();
    EXPECT_EQ(caption->text, "QUALITY: AUTO");
    settings->Qualitybuttonclicked();
    EXPECT_EQ(prefs::getString(PrefKeys::Quality), "low");
    EXPECT_EQ(caption->text, "QUALITY: LOW");
    EXPECT_EQ(render.quality(), render::Quality::Low);
    EXPECT_FALSE(render.automaticQuality());
    // The order is auto, low, medium, high and back to auto. The click above has already reached
    // low, so the loop starts at medium.
    for (const char* next : {"medium", "high", "auto"}) {
        settings->Qualitybuttonclicked();
        EXPECT_EQ(prefs::getString(PrefKeys::Quality), next);
    }
    EXPECT_TRUE(render.automaticQuality());
    EXPECT_EQ(caption->text, "QUALITY: AUTO");
}

TEST_F(FlowTest, PointsLabelShowsItsValueAndGoes) {
    loadTheme(1);
    GameObject* o = h.make("Points");
    o->setActive(false);
    // The text sits on a child, and it is added before the parent wakes so that the points
    // component can find it below itself.
    auto* t = h.make("Value", o)->addComponent<ui::Text>();
    auto* points = o->addComponent<C_UIPoints>();
    o->setActive(true);
    points->Display(250);
    EXPECT_EQ(t->text, "250");
    // The reference turns false once the object is destroyed. The raw pointers above would dangle
    // by then and must not be used after the wait.
    Ref<GameObject> ref(o);
    h.seconds(1.1);
    EXPECT_FALSE(ref);
}
