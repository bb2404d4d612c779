/*
 * Tests how pointer, key, stick and axis input is gathered between frames and latched at the start
 * of the next one, so that queries stay the same for a whole frame. Input comes in by three ways:
 * the scripted source, the device state, and SDL events passed to the bridge. Most tests change a
 * source, run a frame and then query the free functions, since a change is not visible before
 * that. The later tests cover what is built on the latch: back handlers called in order, gas,
 * confirm and focus queries, the event pump and the latch tap.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/SdlBridge.h"

using namespace wf;
using namespace wf::input;

namespace {

// 1/16 s is exact in binary, so the axis steps below come out as exact values such as 3 * 0.0625 =
// 0.1875.
constexpr double kFrame = 0.0625;

// The input system is declared before the harness and so destroyed after it: the engine holds a
// pointer to it until the harness is gone.
struct InputTest : ::testing::Test {
    InputSystem input;
    test::Harness h{
        test::HarnessOptions{.frameTime = kFrame, .seed = 1, .captureLog = true, .assetsDir = {}}};
    InputTest() { h.engine().addSystem(&input); }
    // The time scale is global, and one test sets it to 0; without the reset later tests would run
    // on stopped time.
    ~InputTest() override { time::setTimeScale(1.0f); }
    ScriptedInput& script() { return input.script(); }
};

// The event starts zeroed, so only the type, scancode and repeat flag carry anything.
SDL_Event keyEvent(Uint32 type, SDL_Scancode sc, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

}  // namespace

TEST_F(InputTest, PointerEdgesLastOneFrameAndTheStateHoldsInBetween) {
    script().pointerDown({100, 200});
    EXPECT_FALSE(pointerHeld());  // latched at the next frame start
    h.frames(1);
    EXPECT_TRUE(pointerHeld());
    EXPECT_TRUE(pointerPressed());
    EXPECT_EQ(pointerPosition(), (Vec2{100, 200}));
    // A move changes the position without a new press edge.
    script().pointerMove({120, 210});
    h.frames(1);
    EXPECT_TRUE(pointerHeld());
    EXPECT_FALSE(pointerPressed());
    EXPECT_EQ(pointerPosition(), (Vec2{120, 210}));
    script().pointerUp();
    h.frames(1);
    EXPECT_FALSE(pointerHeld());
    EXPECT_TRUE(pointerReleased());
    h.frames(1);
    EXPECT_FALSE(pointerReleased());

    // A tap is down for one frame and released in the next.
    script().tap({5, 6});
    h.frames(1);
    EXPECT_TRUE(pointerPressed());
    EXPECT_TRUE(pointerHeld());
    h.frames(1);
    EXPECT_TRUE(pointerReleased());
    EXPECT_FALSE(pointerHeld());
}

TEST_F(InputTest, DeviceAndScriptMergeUnlessTheScriptIsExclusive) {
    auto& dev = input.device();
    dev.pointerPress({1, 1});
    h.frames(1);
    EXPECT_TRUE(pointerHeld());
    EXPECT_EQ(pointerPosition(), (Vec2{1, 1}));
    // The scripted pointer wins the position while it is down.
    script().pointerDown({50, 50});
    h.frames(1);
    EXPECT_EQ(pointerPosition(), (Vec2{50, 50}));
    // With the scripted pointer up, the held state falls back to the device, which was never
    // released.
    script().pointerUp();
    h.frames(1);
    EXPECT_TRUE(pointerHeld());  // the device still holds
    // Exclusive mode hides the device but does not stop it from recording: the Space pressed
    // meanwhile shows as held once the mode ends.
    script().setExclusive(true);
    h.frames(1);
    EXPECT_FALSE(pointerHeld());
    dev.press(Key::Space);
    h.frames(1);
    EXPECT_FALSE(keyHeld(Key::Space));
    script().setExclusive(false);
    h.frames(1);
    EXPECT_TRUE(keyHeld(Key::Space));
}

TEST_F(InputTest, KeysFromWindowEventsIgnoreRepeatsAndReleaseOnFocusLoss) {
    sdl::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
    sdl::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK));
    h.frames(1);
    EXPECT_TRUE(keyPressed(Key::W));
    EXPECT_TRUE(backPressed());
    // Key repeat keeps W held but must not count as a second press.
    sdl::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W, true));
    h.frames(1);
    EXPECT_TRUE(keyHeld(Key::W));
    EXPECT_FALSE(keyPressed(Key::W));
    EXPECT_FALSE(backPressed());

    // A press and release inside one frame still shows both edges.
    sdl::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F1));
    sdl::handleEvent(keyEvent(SDL_KEYUP, SDL_SCANCODE_F1));
    h.frames(1);
    EXPECT_TRUE(keyPressed(Key::F1));
    EXPECT_TRUE(keyReleased(Key::F1));
    EXPECT_FALSE(keyHeld(Key::F1));

    // No key-up arrives for keys let go while another window has the focus, so losing it has to
    // release them, with a release edge.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    sdl::handleEvent(focus);
    h.frames(1);
    EXPECT_FALSE(keyHeld(Key::W));
    EXPECT_TRUE(keyReleased(Key::W));
    // Keys the game does not know are ignored.
    sdl::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_7));
    h.frames(1);
    // Index 0 is left out. The loop also covers the back key, which got no key-up either and was
    // released by the focus loss.
    for (int k = 1; k < kKeyCount; ++k) EXPECT_FALSE(keyHeld(static_cast<Key>(k)));
}

TEST_F(InputTest, AxesSmoothTowardTheKeysSnapOnReversalAndIgnoreTimeScale) {
    time::setTimeScale(0.0f);  // axes run on unscaled time
    script().keyDown(Key::Right);
    std::vector<float> h1;
    // Each frame adds 0.1875; the sixth would reach 1.125 and is held at 1. The raw axis is at 1
    // from the first frame.
    for (int i = 0; i < 7; ++i) {
        h.frames(1);
        h1.push_back(axis("Horizontal"));
        EXPECT_EQ(axisRaw("Horizontal"), 1.0f);
    }
    // 3 units/s at 1/16 s frames.
    std::vector<float> expected = {0.1875f, 0.375f, 0.5625f, 0.75f, 0.9375f, 1.0f, 1.0f};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(h1[i], expected[i], 1e-5f) << i;

    // Reversal snaps to 0 first, then moves toward -1.
    script().keyUp(Key::Right);
    script().keyDown(Key::A);
    h.frames(1);
    // Without the snap, one step down from 1 would read 0.8125.
    EXPECT_NEAR(axis("Horizontal"), -0.1875f, 1e-5f);
    script().keyUp(Key::A);
    h.frames(1);
    // One step of 0.1875 back toward 0 lands on it and does not overshoot.
    EXPECT_NEAR(axis("Horizontal"), 0.0f, 1e-5f);  // gravity brings it back
    EXPECT_EQ(axisRaw("Horizontal"), 0.0f);

    // Both directions held cancel out; Vertical is independent.
    script().keyDown(Key::W);
    script().keyDown(Key::Down);
    h.frames(2);
    EXPECT_EQ(axis("Vertical"), 0.0f);
    script().keyUp(Key::Down);
    h.frames(2);
    // Two frames of 0.1875 each, starting from the 0 that the cancelled keys left.
    EXPECT_NEAR(axis("Vertical"), 0.375f, 1e-5f);
    EXPECT_EQ(axis("Horizontal"), 0.0f);
}

TEST_F(InputTest, ScriptedAxisOverridesAndBadNamesAreReportedOnce) {
    script().keyDown(Key::Up);
    // The override beats the held Up key and is taken as it is, without smoothing.
    script().setAxis("Vertical", -0.5f);
    h.frames(1);
    EXPECT_EQ(axis("Vertical"), -0.5f);
    EXPECT_EQ(axisRaw("Vertical"), -0.5f);
    // Values outside -1 to 1 are clamped, so 7 reads as 1.
    script().setAxis("Vertical", 7.0f);
    h.frames(1);
    EXPECT_EQ(axis("Vertical"), 1.0f);
    script().setAxis("Vertical", NAN);
    EXPECT_TRUE(h.log().containsError("non-finite"));
    script().clearAxis("Vertical");
    h.frames(1);
    // Back to the keys, smoothing on from the override's value.
    EXPECT_EQ(axisRaw("Vertical"), 1.0f);
    // Had smoothing started again from 0, one frame would read 0.1875 here.
    EXPECT_EQ(axis("Vertical"), 1.0f);

    // Each query of an unknown axis reads 0, but three of them leave a single log entry, so a
    // query made every frame cannot flood the log.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(axis("Sideways"), 0.0f);
    EXPECT_EQ(h.log().count("unknown axis 'Sideways'"), 1);
}

TEST_F(InputTest, PressKeyAndReleaseAll) {
    // One call gives a press in the next frame and a release in the one after, with no keyUp
    // needed.
    script().pressKey(Key::Escape);
    h.frames(1);
    EXPECT_TRUE(backPressed());
    h.frames(1);
    EXPECT_FALSE(backPressed());
    EXPECT_TRUE(keyReleased(Key::Escape));

    script().keyDown(Key::Space);
    script().pointerDown({3, 3});
    script().setAxis("Horizontal", 1);
    h.frames(1);
    script().releaseAll();
    h.frames(1);
    EXPECT_TRUE(keyReleased(Key::Space));
    EXPECT_TRUE(pointerReleased());
    EXPECT_FALSE(pointerHeld());
    // The override is gone, and the axis falls back over several frames instead of dropping to 0
    // at once, so only a decrease is checked.
    EXPECT_LT(axis("Horizontal"), 1.0f);
}

TEST(InputNoSystem, QueriesReadNothingAndEventsAreDropped) {
    test::Harness h;
    EXPECT_EQ(scripted(), nullptr);
    EXPECT_FALSE(pointerHeld());
    EXPECT_FALSE(keyHeld(Key::Space));
    EXPECT_EQ(axis("Vertical"), 0.0f);
    // No system exists yet to take this press, and it must not be queued for the one made below.
    sdl::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    // A system made later starts clean.
    InputSystem input;
    h.engine().addSystem(&input);
    h.frames(1);
    EXPECT_FALSE(keyHeld(Key::Space));
    // The system was declared after the harness and is destroyed first, so the engine must let go
    // of it before the test ends.
    h.engine().removeSystem(&input);
}

TEST_F(InputTest, OneBackPressGoesToTheNewestHandlerThatTakesIt) {
    std::vector<std::string> heard;
    // Only the addresses of these variables matter: they identify the handlers for replacing and
    // removing them.
    int menu = 0, run = 0, popup = 0;
    bool popupOpen = true;
    onBack(&menu, [&] {
        heard.push_back("menu");
        return true;
    });
    onBack(&run, [&] {
        heard.push_back("run");
        return true;
    });
    // The popup takes the press while open and closes itself from inside its handler.
    onBack(&popup, [&] {
        heard.push_back("popup");
        if (!popupOpen) return false;
        popupOpen = false;
        // Removing itself in the middle of the dispatch must not disturb the walk over the
        // handlers.
        removeBackHandler(&popup);
        return true;
    });
    script().pressKey(Key::Escape);
    h.frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"popup"})) << "the press is seen in its own frame";
    h.frames(1);
    EXPECT_EQ(heard.size(), 1u) << "a held key is one press";

    script().pressKey(Key::Escape);
    h.frames(1);
    // The popup has removed itself, so the next newest takes the press. Run returns true, which
    // keeps menu from hearing it.
    EXPECT_EQ(heard, (std::vector<std::string>{"popup", "run"}));

    // Re-subscribing moves a handler to the front; a removed one hears nothing.
    onBack(&menu, [&] {
        heard.push_back("menu again");
        return false;
    });
    removeBackHandler(&run);
    // The new menu handler declines and run is gone. If the first menu handler were still
    // registered it would return true here.
    EXPECT_FALSE(dispatchBack()) << "nobody took it";
    EXPECT_EQ(heard.back(), "menu again");
    removeBackHandler(&menu);
    EXPECT_FALSE(dispatchBack());
}

TEST_F(InputTest, GasConfirmAndFocusReadTheKeyboardAndThePadAlike) {
    struct Case {
        Key key;
        bool gas, confirm;
        int focusX, focusY;
        bool back;
    };
    // Columns: key, gas, confirm, focus x, focus y, back. Space and PadA are both gas and confirm;
    // Up is gas and moves the focus, while W is gas alone.
    const Case cases[] = {
        {Key::Space, true, true, 0, 0, false},
        {Key::Up, true, false, 0, 1, false},
        {Key::W, true, false, 0, 0, false},
        {Key::PadA, true, true, 0, 0, false},
        {Key::PadRightTrigger, true, false, 0, 0, false},
        {Key::Return, false, true, 0, 0, false},
        {Key::PadRight, false, false, 1, 0, false},
        {Key::Left, false, false, -1, 0, false},
        {Key::PadDown, false, false, 0, -1, false},
        {Key::PadB, false, false, 0, 0, true},
        {Key::Escape, false, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        script().keyDown(c.key);
        h.frames(1);
        EXPECT_EQ(gasHeld(), c.gas);
        EXPECT_EQ(gasPressed(), c.gas);
        EXPECT_EQ(confirmPressed(), c.confirm);
        EXPECT_EQ(focusStepX(), c.focusX);
        EXPECT_EQ(focusStepY(), c.focusY);
        EXPECT_EQ(backPressed(), c.back);
        EXPECT_TRUE(anyKeyPressed());
        // In the second frame the key is still down: gas stays held, but the edges and focus steps
        // are over, so holding a key moves the focus only once.
        h.frames(1);
        EXPECT_EQ(gasHeld(), c.gas) << "held while down";
        EXPECT_FALSE(gasPressed() || confirmPressed() || focusStepX() || focusStepY());
        // Released and latched before the next case, so that its edges start from a state with no
        // key down.
        script().keyUp(c.key);
        h.frames(1);
        EXPECT_FALSE(gasHeld());
    }
}

TEST_F(InputTest, TheStickSteersBeyondItsDeadZoneAndTheKeysWin) {
    // Both parts lie inside the dead zone and read as exactly 0, so a pad that does not quite
    // centre cannot steer.
    script().setStick({0.1f, -0.15f});
    h.frames(1);
    EXPECT_EQ(axisRaw("Horizontal"), 0.0f) << "a pad at rest";
    script().setStick({-0.8f, 0.6f});
    h.frames(1);
    // Past the dead zone the value comes through unscaled: -0.8 stays -0.8.
    EXPECT_FLOAT_EQ(axisRaw("Horizontal"), -0.8f);
    EXPECT_FLOAT_EQ(axisRaw("Vertical"), 0.6f);
    script().keyDown(Key::D);
    h.frames(1);
    // The stick is still at -0.8, yet the key decides the axis; the two are not added up.
    EXPECT_EQ(axisRaw("Horizontal"), 1.0f);
    script().keyUp(Key::D);
    script().setStick({});
    h.frames(1);
    EXPECT_EQ(axisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, TheWindowIsPumpedBeforeTheFrameLatches) {
    // A key that reaches the window just before the frame drives that same frame.
    int owner = 0;
    bool deliver = false;
    // The pump runs at the start of the frame, before the latch. Clearing the flag makes it send
    // the key only once.
    setEventPump(&owner, [&] {
        if (deliver) sdl::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
        deliver = false;
    });
    deliver = true;
    h.frames(1);
    EXPECT_TRUE(gasPressed());
    removeEventPump(&owner);
    deliver = true;
    h.frames(1);
    EXPECT_FALSE(gasPressed()) << "a removed pump is not run";
    sdl::handleEvent(keyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE));
}

TEST_F(InputTest, PadButtonsAndHotPlugArriveThroughTheWindowEvents) {
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    sdl::handleEvent(b);
    SDL_Event t{};
    t.type = SDL_CONTROLLERAXISMOTION;
    t.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL counts the stick's y axis downward, so the sign is turned round: full deflection up must
    // read as exactly 1.
    t.caxis.value = -32768;  // pushed up
    sdl::handleEvent(t);
    h.frames(1);
    EXPECT_TRUE(keyHeld(Key::PadA));
    EXPECT_FLOAT_EQ(axisRaw("Vertical"), 1.0f);
    // Pulling the pad out releases what it held.
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    // This id differs from the one in the button and axis events above, which is 0; the held state
    // is released all the same.
    gone.cdevice.which = 12345;
    sdl::handleEvent(gone);
    h.frames(1);
    EXPECT_FALSE(keyHeld(Key::PadA));
    EXPECT_TRUE(keyReleased(Key::PadA));
    EXPECT_EQ(axisRaw("Vertical"), 0.0f);
}

TEST_F(InputTest, ALayerAboveEveryScreenHearsTheBackKeyFirst) {
    std::vector<std::string> heard;
    int ad = 0, popup = 0;
    bool adOpen = true;
    // Handlers added this way come before all those from onBack, whatever the order of
    // subscribing. Once closed, the ad returns false and the press passes on to the popup.
    onBackFirst(&ad, [&] {
        if (!adOpen) return false;
        heard.push_back("ad");
        adOpen = false;
        return true;
    });
    onBack(&popup, [&] {
        heard.push_back("popup");
        return true;
    });  // newer, but below the ad
    script().pressKey(Key::PadB);
    h.frames(1);
    script().pressKey(Key::Escape);
    h.frames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"ad", "popup"}));
    removeBackHandler(&ad);
    removeBackHandler(&popup);
    EXPECT_FALSE(dispatchBack());
}

// A replay writes whole frames through the latch tap: a press it wrote lasts that frame only,
// even when nothing else pressed or released a key.
TEST_F(InputTest, APressWrittenByTheLatchTapLastsOneFrame) {
    int frame = 0;
    // The tap gets the frame after it is latched and before queries read it. It writes on the
    // second frame only, so the third shows whether the press is cleared.
    setLatchTap([&](InputSystem::Frame& f) {
        if (++frame == 2) f.keyPressed[static_cast<int>(Key::Space)] = true;
    });
    h.frames(1);
    EXPECT_FALSE(keyPressed(Key::Space));
    h.frames(1);
    EXPECT_TRUE(keyPressed(Key::Space));
    h.frames(1);
    EXPECT_FALSE(keyPressed(Key::Space));
    // The tap captures a local by reference and must be gone before the test returns.
    setLatchTap(nullptr);
}
