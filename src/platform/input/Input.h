// Input of the frame: the primary pointer, keys and the smoothed axes.
//
// The state is latched once per frame (in the input system's frameBegin), so every component
// sees the same input within a frame. Positions are screen pixels with the origin at the
// bottom-left corner and y up, the space of the UI's screen rectangles.
//
// Two sources feed it: the device (mouse, touch and keyboard through the window's events) and a
// scripted source with the same vocabulary for tests and the autoplay. They merge (held if either
// holds; the scripted pointer position wins while it is down), or the scripted source replaces
// the device entirely when exclusive. Headless runs have no device, only the script.
//
// Without an input system every query reads as "nothing held".
#pragma once

#include <functional>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/input/Key.h"

namespace wf::input {

// ---- queries of the current frame ---------------------------------------------------------------

// Primary pointer: the first touch, or the left mouse button.
bool pointerHeld();
bool pointerPressed();   // went down this frame
bool pointerReleased();  // went up this frame
Vec2 pointerPosition();  // last known position, also while not held (mouse hover)
// Mouse wheel steps this frame; positive turned away from the player.
float wheelSteps();

bool keyHeld(Key k);
bool keyPressed(Key k);   // went down this frame
bool keyReleased(Key k);  // went up this frame
// The back key (Escape; the phone's back key; the gamepad's B) went down this frame.
bool backPressed();

// The game's controls over every device. Gas (and boost in the air): Space, Up, W, the pad's A
// or right trigger. Confirm presses the focused button: Return, Space, the pad's A. Focus moves
// with the arrows and the d-pad (-1, 0 or 1 per axis, on the press only). Pause: the pad's Start
// (Escape pauses through the back action).
bool gasHeld();
bool gasPressed();
bool confirmPressed();
int focusStepX();
int focusStepY();
bool pausePressed();
// Any key or pad button went down this frame (hints that show which key does what hide then).
bool anyKeyPressed();
// A gamepad is connected.
bool gamepadConnected();
// The device the player pressed a key or button on last: what on-screen hints name. Before any
// press, the gamepad when one is connected, else the keyboard.
enum class Device { Keyboard, Gamepad };
Device lastDevice();

// The window's event poll, run by the input system at the very start of every frame, before it
// latches: a press that reached the window before the frame began drives that frame. The window's
// owner installs it; one at a time.
void setEventPump(const void* owner, std::function<void()> pump);
void removeEventPump(const void* owner);

// ---- presses aimed at UI objects ----------------------------------------------------------------
// The autoplay presses buttons by object, not by screen point. Those presses come through here,
// like the latched frame does, so that a session recorder keeps them in order with the rest of
// the input and a replay can make them again with nobody driving. They act at once, through the
// handler the game installs over its UI (click, press held, release of that press).
//
//   input::pressObject(input::ObjectPress::Click, button.gameObject());
enum class ObjectPress : unsigned char { Click, Down, Up };
// What the handler returned (the UI took the press); false without a handler.
bool pressObject(ObjectPress kind, GameObject& target);
inline bool clickObject(GameObject& target) {
    return pressObject(ObjectPress::Click, target);
}
// One at a time; an empty function removes it.
void setObjectPressHandler(std::function<bool(ObjectPress, GameObject&)> handler);
// Sees every press before it acts; one at a time, an empty function removes it.
void setObjectPressTap(std::function<void(ObjectPress, GameObject&)> tap);

// ---- the back action ----------------------------------------------------------------------------
// One press of the back key goes to one handler: the newest first (a popup opened over a run
// closes before the run pauses), down the list until one returns true. It runs while the frame's
// input is latched, so what it opens or closes is in place for the rest of the frame.
//
//   input::onBack(this, [this] { if (!open) return false; close(); return true; });
//   input::removeBackHandler(this);  // in onDisable / the destructor
using BackHandler = std::function<bool()>;
void onBack(const void* owner, BackHandler handler);
// Asked before every onBack handler: a layer above all screens (an ad on screen).
void onBackFirst(const void* owner, BackHandler handler);
void removeBackHandler(const void* owner);
// Asks the handlers as a press of the back key does; true when one took it.
bool dispatchBack();

// "Horizontal" (Left/A negative, Right/D positive) and "Vertical" (Down/S negative, Up/W
// positive), -1..1. axis() moves toward the keys' value at 3 units/s and falls back to 0 at
// 3 units/s, snapping to 0 first when the direction reverses; axisRaw() is -1, 0 or 1.
// Unknown names read 0 (with one error line per name).
float axis(std::string_view name);
float axisRaw(std::string_view name);

// ---- scripted source
// ------------------------------------------------------------------------------

class InputSystem;

// Takes effect at the next latch (the next frame's start), like device events.
class ScriptedInput {
public:
    // Pointer goes down at `screenPos` (press edge) and stays held.
    void pointerDown(Vec2 screenPos);
    void pointerMove(Vec2 screenPos);
    void pointerUp();
    // Down at `screenPos` for one frame, released in the next.
    void tap(Vec2 screenPos);

    void keyDown(Key k);
    void keyUp(Key k);
    // Down for one frame, released in the next.
    void pressKey(Key k);

    // Sets an axis value directly (raw and smoothed), overriding the keys, until cleared.
    void setAxis(std::string_view name, float value);
    // Moves the scripted left stick (-1..1 each), as a gamepad does; {0, 0} centres it.
    void setStick(Vec2 value);
    void clearAxis(std::string_view name);

    // While exclusive, device input is ignored.
    void setExclusive(bool exclusive) { exclusive_ = exclusive; }
    bool exclusive() const { return exclusive_; }
    // Releases everything scripted (with release edges) and clears the axis overrides.
    void releaseAll();

private:
    friend class InputSystem;
    InputSystem* owner_ = nullptr;
    struct Pending {
        bool pointerUp = false;
        bool anyKey = false;  // some key below is set: the latch need not look otherwise
        bool keys[kKeyCount] = {};
    };
    bool exclusive_ = false;
    float axisOverride_[2] = {0, 0};
    bool axisSet_[2] = {false, false};
    Pending pendingRelease_;
};

// ---- the engine system
// ----------------------------------------------------------------------------

class InputSystem final : public EngineSystem {
public:
    InputSystem();
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The most recently created live system.
    static InputSystem* current();

    const char* systemName() const override { return "input"; }
    void frameBegin() override;

    ScriptedInput& script() { return script_; }

    // Raw device state, fed by the window's events (see SdlBridge.h).
    struct Source {
        bool pointerHeld = false;
        bool pointerLastDown = false;  // last pointer edge was a press
        int pointerDowns = 0, pointerUps = 0;
        Vec2 pointerPos;
        bool pointerMoved = false;
        bool keys[kKeyCount] = {};
        unsigned char keyDowns[kKeyCount] = {};
        unsigned char keyUps[kKeyCount] = {};
        bool keyEdges = false;  // a key went down or up since the last latch
        Vec2 stick;             // the gamepad's left stick, -1..1, y up
        float wheel = 0;        // steps since the last latch
        int gamepads = 0;
        void press(Key k);
        void release(Key k);
        void pointerPress(Vec2 p);
        void pointerRelease();
        void clearEdges();
        void releaseAll();
    };
    Source& device() { return device_; }
    Source& scriptSource() { return scripted_; }

    // The latched state of this frame.
    struct Frame {
        bool pointerHeld = false, pointerPressed = false, pointerReleased = false;
        // Both edges in one frame: true when the press came after the release.
        bool pointerPressedLast = false;
        Vec2 pointerPos;
        bool keys[kKeyCount] = {};
        bool keyPressed[kKeyCount] = {};
        bool keyReleased[kKeyCount] = {};
        float axis[2] = {0, 0};
        float axisRaw[2] = {0, 0};
        float wheel = 0;
    };
    const Frame& frame() const { return frame_; }

    // Axis smoothing, in units per second.
    float gravity = 3.0f;
    float sensitivity = 3.0f;
    bool snap = true;

private:
    friend class ScriptedInput;
    Source device_;
    Source scripted_;
    Frame frame_;
    float smoothed_[2] = {0, 0};
    // The frame's key presses and releases may be set (by edges, or by the latch tap that may
    // rewrite the frame) and must be cleared before a frame without edges.
    bool keyEdgesShown_ = false;
    bool deviceKnown_ = false;
    Device lastDevice_ = Device::Keyboard;
    friend Device lastDevice();
    ScriptedInput script_;
    InputSystem* previous_ = nullptr;
};

// The current system's scripted source, or null without a system.
ScriptedInput* scripted();

// Every latched frame passes through the tap once, right after the latch and before the back
// action: a session recorder reads it, a replay puts the recorded frame in its place. One at a
// time; an empty function removes it.
void setLatchTap(std::function<void(InputSystem::Frame&)> tap);

}  // namespace wf::input
