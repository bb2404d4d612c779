/*
 * Translates SDL events into calls on the input system's device source and into the app's focus
 * and minimise state. handleEvent is the entry point: window events go to handleWindowEvent even
 * when no input system exists, controller events go to gamepadEvent, and the rest are handled in
 * its own switch. Keys and buttons pass through keyOf or padKeyOf, and mouse and finger positions
 * through toScreen, so the device source receives the module's own keys and pixel positions. Two
 * file-level variables remember between events which finger drives the pointer.
 */
#include "platform/input/SdlBridge.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"

namespace wf::input::sdl {
namespace {

// The three ranges rely on SDL numbering letters, 1 to 9 and F1 to F12 consecutively, and on Key
// holding the same runs in the same order. SDL_SCANCODE_C is two past A, so it becomes Key::A + 2;
// reordering Key inside a run would silently remap keys. Scancodes stand for physical positions,
// so the result does not follow the keyboard layout.
Key keyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        // SDL numbers 0 after 9 rather than before 1, so it cannot join the digit range above.
        case SDL_SCANCODE_0:
            return Key::Num0;
        case SDL_SCANCODE_ESCAPE:
        // SDL reports Android's back button with this code, so it acts as Escape.
        case SDL_SCANCODE_AC_BACK:
            return Key::Escape;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_INSERT:
            return Key::Insert;
        case SDL_SCANCODE_HOME:
            return Key::Home;
        case SDL_SCANCODE_END:
            return Key::End;
        case SDL_SCANCODE_PAGEUP:
            return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return Key::PageDown;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightCtrl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        case SDL_SCANCODE_MINUS:
            return Key::Minus;
        case SDL_SCANCODE_EQUALS:
            return Key::Equals;
        case SDL_SCANCODE_COMMA:
            return Key::Comma;
        case SDL_SCANCODE_PERIOD:
            return Key::Period;
        case SDL_SCANCODE_SLASH:
            return Key::Slash;
        case SDL_SCANCODE_GRAVE:
            return Key::Backquote;
        default:
            // handleEvent does not filter this value out, so the device source's press and release
            // must accept Key::None.
            return Key::None;
    }
}

// Window coordinates (top-left origin, points) to drawable pixels with the origin bottom-left.
Vec2 toScreen(Uint32 windowId, float x, float y, bool normalized) {
    // An id that matches no window falls back to the window with mouse focus. With neither, the
    // coordinates come back as given, neither scaled nor flipped.
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) w = SDL_GetMouseFocus();
    if (!w) return {x, y};
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // Guards the divisions by ww and wh below.
    if (ww <= 0 || wh <= 0) return {x, y};
    // Without a usable drawable size, one point counts as one pixel.
    if (dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    // Finger events carry fractions of the window, so they become points first: x = 0.25 in a
    // window 800 wide is 200.
    if (normalized) {
        x *= static_cast<float>(ww);
        y *= static_cast<float>(wh);
    }
    // For an 800x600 window with a 1600x1200 drawable both factors are 2, so the point (200, 150)
    // becomes (400, 1200 - 300) = (400, 900).
    float sx = static_cast<float>(dw) / static_cast<float>(ww);
    float sy = static_cast<float>(dh) / static_cast<float>(wh);
    return {x * sx, static_cast<float>(dh) - y * sy};
}

// Triggers are missing here because SDL reports them as axes; gamepadEvent turns them into keys.
// The pad keys must stay one unbroken run in Key from PadA to PadLeftTrigger, since gamepadEvent
// releases that whole range when a pad is removed.
Key padKeyOf(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return Key::PadA;
        case SDL_CONTROLLER_BUTTON_B:
            return Key::PadB;
        case SDL_CONTROLLER_BUTTON_X:
            return Key::PadX;
        case SDL_CONTROLLER_BUTTON_Y:
            return Key::PadY;
        case SDL_CONTROLLER_BUTTON_START:
            return Key::PadStart;
        case SDL_CONTROLLER_BUTTON_BACK:
            return Key::PadBack;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::PadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::PadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::PadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::PadRight;
        default:
            return Key::None;
    }
}

// Sint16 runs from -32768 to 32767, so each side is divided by its own limit and full deflection
// gives exactly -1 or 1.
float stickValue(Sint16 v) {
    return v < 0 ? float(v) / 32768.0f : float(v) / 32767.0f;
}

// Pads already plugged in arrive as "added" events once the subsystem is up; later ones too.
void startGamepads() {
    static bool started = false;
    if (started) return;
    // Set before the attempt, so a failure is logged once and not retried on every event.
    started = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        log::error(std::string("input: no gamepad support (") + SDL_GetError() + ")");
}

// Pads share one set of keys and one stick in the device source, which therefore cannot tell which
// pad acted; the latest stick event wins.
void gamepadEvent(const SDL_Event& e, InputSystem::Source& d) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // In an added event `which` is a device index, as the open call expects. In a removed
            // event it is an instance id, hence the different lookup below.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                ++d.gamepads;
                log::info(std::string("input: gamepad connected: ") +
                          (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
            } else {
                log::error(std::string("input: cannot open a gamepad (") + SDL_GetError() + ")");
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Null when the pad was never opened, so the count drops only for pads that were
            // counted.
            if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which)) {
                SDL_GameControllerClose(pad);
                d.gamepads = d.gamepads > 0 ? d.gamepads - 1 : 0;
                log::info("input: gamepad disconnected");
            }
            // A pad pulled while held would hold its buttons for ever.
            for (int k = int(Key::PadA); k <= int(Key::PadLeftTrigger); ++k)
                d.release(static_cast<Key>(k));
            // No further axis event comes from the removed pad, so the stick would otherwise stay
            // at its last deflection.
            d.stick = {};
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            d.press(padKeyOf(e.cbutton.button));
            break;
        case SDL_CONTROLLERBUTTONUP:
            d.release(padKeyOf(e.cbutton.button));
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const float v = stickValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    d.stick.x = v;
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    d.stick.y = -v;  // the pad's y grows downward
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    // The gap between 0.5 and 0.4 keeps a trigger resting near the threshold from
                    // flickering: 0.55 presses, 0.45 changes nothing, 0.39 releases. Every motion
                    // event above 0.5 calls press again.
                    if (v > 0.5f)
                        d.press(Key::PadRightTrigger);
                    else if (v < 0.4f)
                        d.release(Key::PadRightTrigger);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    if (v > 0.5f)
                        d.press(Key::PadLeftTrigger);
                    else if (v < 0.4f)
                        d.release(Key::PadLeftTrigger);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

// Meaningful only while g_fingerDown is true. The flag is separate because 0 can be a real finger
// id.
SDL_FingerID g_finger = 0;
bool g_fingerDown = false;

// `d` is null when there is no input system; focus and minimise state are recorded all the same.
void handleWindowEvent(const SDL_WindowEvent& w, InputSystem::Source* d) {
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys and buttons released while the window is not focused never report it.
            g_fingerDown = false;
            // With g_fingerDown cleared, later motion and up events of that finger are ignored
            // until a finger goes down anew.
            if (d) d->releaseAll();
            setWindowFocused(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            setWindowFocused(true);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            setWindowMinimised(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            setWindowMinimised(false);
            break;
        default:
            break;
    }
}

}  // namespace

void handleEvent(const SDL_Event& e) {
    startGamepads();
    InputSystem* sys = InputSystem::current();
    // The app's state follows the window with or without an input system.
    if (e.type == SDL_WINDOWEVENT) {
        handleWindowEvent(e.window, sys ? &sys->device() : nullptr);
        return;
    }
    if (!sys) return;
    InputSystem::Source& d = sys->device();
    switch (e.type) {
        case SDL_KEYDOWN:
            // Auto-repeat sends more key-down events while a key is held; only the first counts as
            // a press.
            if (!e.key.repeat) d.press(keyOf(e.key.keysym.scancode));
            break;
        case SDL_KEYUP:
            d.release(keyOf(e.key.keysym.scancode));
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events; skip the mouse events SDL makes from them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            d.pointerPress(
                toScreen(e.button.windowID, float(e.button.x), float(e.button.y), false));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Set before the release, so the release happens where the button came up and not at
            // the last motion event.
            d.pointerPos = toScreen(e.button.windowID, float(e.button.x), float(e.button.y), false);
            d.pointerRelease();
            break;
        case SDL_MOUSEMOTION:
            // A real mouse must not pull the pointer away from the finger that is driving it.
            if (e.motion.which == SDL_TOUCH_MOUSEID || g_fingerDown) break;
            d.pointerPos = toScreen(e.motion.windowID, float(e.motion.x), float(e.motion.y), false);
            d.pointerMoved = true;
            break;
        case SDL_MOUSEWHEEL:
            // Events add up, so two of 0.5 and 0.25 give 0.75. Flipped ("natural") scrolling is
            // negated to keep one sign convention.
            d.wheel +=
                e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
            break;
        case SDL_FINGERDOWN:
            if (g_fingerDown) break;  // the first finger is the primary pointer
            g_fingerDown = true;
            g_finger = e.tfinger.fingerId;
            d.pointerPress(toScreen(e.tfinger.windowID, e.tfinger.x, e.tfinger.y, true));
            break;
        case SDL_FINGERMOTION:
            if (!g_fingerDown || e.tfinger.fingerId != g_finger) break;
            d.pointerPos = toScreen(e.tfinger.windowID, e.tfinger.x, e.tfinger.y, true);
            d.pointerMoved = true;
            break;
        case SDL_FINGERUP:
            // Lifting another finger does not end the press. When the first finger lifts, one
            // still touching does not take over; a new finger-down event is needed.
            if (!g_fingerDown || e.tfinger.fingerId != g_finger) break;
            g_fingerDown = false;
            d.pointerPos = toScreen(e.tfinger.windowID, e.tfinger.x, e.tfinger.y, true);
            d.pointerRelease();
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            gamepadEvent(e, d);
            break;
        default:
            break;
    }
}

}  // namespace wf::input::sdl
