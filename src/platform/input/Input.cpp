/*
 * Merges the raw state of the device and the script into one frame of input and answers the free
 * query functions from it. Events and script calls change the two sources, which count presses and
 * releases as they come; frameBegin() turns the counts into the frame's flags, eases the axes and
 * clears the counts. The queries read the frame of g_current and give a neutral value without one.
 * The event pump, back handlers, press handler and taps are global, shared by all systems.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace wf::input {
namespace {

InputSystem* g_current = nullptr;

// Built on first use, so it can be set from another file's static initialiser; the slots below
// work the same way.
std::function<void(InputSystem::Frame&)>& latchTap() {
    static std::function<void(InputSystem::Frame&)> tap;
    return tap;
}

std::function<bool(ObjectPress, GameObject&)>& objectPressHandler() {
    static std::function<bool(ObjectPress, GameObject&)> handler;
    return handler;
}

std::function<void(ObjectPress, GameObject&)>& objectPressTap() {
    static std::function<void(ObjectPress, GameObject&)> tap;
    return tap;
}

// Index into the two-element axis arrays of the frame and the script. Callers must check for -1
// before indexing.
int axisIndex(std::string_view name) {
    if (name == "Horizontal") return 0;
    if (name == "Vertical") return 1;
    // One line per unknown name, not one per frame.
    static std::vector<std::string> reported;
    for (const auto& r : reported)
        if (r == name) return -1;
    reported.emplace_back(name);
    log::error("input: unknown axis '" + std::string(name) + "' (known: Horizontal, Vertical)");
    return -1;
}

struct BackEntry {
    const void* owner;
    BackHandler handler;
};
std::vector<BackEntry>& backHandlers() {
    static std::vector<BackEntry> list;
    return list;
}
std::vector<BackEntry>& firstBackHandlers() {
    static std::vector<BackEntry> list;
    return list;
}
// Stopping at the first match is enough: onBack() and onBackFirst() remove the owner before adding
// it, so an owner has at most one entry across both lists.
void removeFrom(std::vector<BackEntry>& list, const void* owner) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->owner == owner) {
            list.erase(it);
            return;
        }
    }
}

struct Pump {
    const void* owner = nullptr;
    std::function<void()> fn;
};
Pump& pump() {
    static Pump p;
    return p;
}

// Deflections of the stick below this read 0: pads rest a little off centre.
constexpr float kStickDeadZone = 0.2f;

// Key value 0 counts as no key, which is why the key loops start at 1. The check also keeps
// out-of-range values from indexing the arrays.
bool validKey(Key k) {
    int i = static_cast<int>(k);
    return i > 0 && i < kKeyCount;
}

}  // namespace

// ---- queries ------------------------------------------------------------------------------------

bool pointerHeld() {
    return g_current && g_current->frame().pointerHeld;
}
bool pointerPressed() {
    return g_current && g_current->frame().pointerPressed;
}
bool pointerReleased() {
    return g_current && g_current->frame().pointerReleased;
}
Vec2 pointerPosition() {
    return g_current ? g_current->frame().pointerPos : Vec2{};
}
float wheelSteps() {
    return g_current ? g_current->frame().wheel : 0.0f;
}

bool keyHeld(Key k) {
    return g_current && validKey(k) && g_current->frame().keys[int(k)];
}
bool keyPressed(Key k) {
    return g_current && validKey(k) && g_current->frame().keyPressed[int(k)];
}
bool keyReleased(Key k) {
    return g_current && validKey(k) && g_current->frame().keyReleased[int(k)];
}
bool backPressed() {
    return keyPressed(Key::Escape) || keyPressed(Key::PadB);
}

bool gasHeld() {
    return keyHeld(Key::Space) || keyHeld(Key::Up) || keyHeld(Key::W) || keyHeld(Key::PadA) ||
           keyHeld(Key::PadRightTrigger);
}
bool gasPressed() {
    return keyPressed(Key::Space) || keyPressed(Key::Up) || keyPressed(Key::W) ||
           keyPressed(Key::PadA) || keyPressed(Key::PadRightTrigger);
}
bool confirmPressed() {
    return keyPressed(Key::Return) || keyPressed(Key::Space) || keyPressed(Key::PadA);
}
// Opposite presses in one frame cancel: Right and Left together give 1 - 1 = 0.
int focusStepX() {
    return int(keyPressed(Key::Right) || keyPressed(Key::PadRight)) -
           int(keyPressed(Key::Left) || keyPressed(Key::PadLeft));
}
int focusStepY() {
    return int(keyPressed(Key::Up) || keyPressed(Key::PadUp)) -
           int(keyPressed(Key::Down) || keyPressed(Key::PadDown));
}
bool pausePressed() {
    return keyPressed(Key::PadStart);
}
bool anyKeyPressed() {
    if (!g_current) return false;
    for (int i = 1; i < kKeyCount; ++i)
        if (g_current->frame().keyPressed[i]) return true;
    return false;
}
// Reads the live device count rather than the latched frame, so it ignores the script's exclusive
// mode.
bool gamepadConnected() {
    return g_current && g_current->device().gamepads > 0;
}

Device lastDevice() {
    if (!g_current) return Device::Keyboard;
    if (g_current->deviceKnown_) return g_current->lastDevice_;
    return gamepadConnected() ? Device::Gamepad : Device::Keyboard;
}

void setEventPump(const void* owner, std::function<void()> fn) {
    pump() = {owner, std::move(fn)};
}
// The owner check keeps a former owner from removing a pump that someone else has installed since.
void removeEventPump(const void* owner) {
    if (pump().owner == owner) pump() = {};
}

// Registering again moves the owner to the newest place, and out of the other list if it was
// there. An empty handler only removes.
void onBack(const void* owner, BackHandler handler) {
    removeBackHandler(owner);
    if (handler) backHandlers().push_back({owner, std::move(handler)});
}

void onBackFirst(const void* owner, BackHandler handler) {
    removeBackHandler(owner);
    if (handler) firstBackHandlers().push_back({owner, std::move(handler)});
}

void removeBackHandler(const void* owner) {
    removeFrom(backHandlers(), owner);
    removeFrom(firstBackHandlers(), owner);
}

bool dispatchBack() {
    // Copies: a handler may add or remove handlers (open or close a popup) while it runs.
    for (const std::vector<BackEntry>* list : {&firstBackHandlers(), &backHandlers()}) {
        std::vector<BackEntry> snapshot = *list;
        // New entries are pushed at the back, so the reverse walk asks the newest first. The first
        // true ends the search through both lists.
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
            if (it->handler()) return true;
    }
    return false;
}

float axis(std::string_view name) {
    int i = axisIndex(name);
    return (g_current && i >= 0) ? g_current->frame().axis[i] : 0.0f;
}
float axisRaw(std::string_view name) {
    int i = axisIndex(name);
    return (g_current && i >= 0) ? g_current->frame().axisRaw[i] : 0.0f;
}

ScriptedInput* scripted() {
    return g_current ? &g_current->script() : nullptr;
}

void setLatchTap(std::function<void(InputSystem::Frame&)> tap) {
    latchTap() = std::move(tap);
}

bool pressObject(ObjectPress kind, GameObject& target) {
    // The tap runs even when no handler is installed and the press comes to nothing.
    if (objectPressTap()) objectPressTap()(kind, target);
    return objectPressHandler() && objectPressHandler()(kind, target);
}

void setObjectPressHandler(std::function<bool(ObjectPress, GameObject&)> handler) {
    objectPressHandler() = std::move(handler);
}

void setObjectPressTap(std::function<void(ObjectPress, GameObject&)> tap) {
    objectPressTap() = std::move(tap);
}

// ---- sources ------------------------------------------------------------------------------------

void InputSystem::Source::press(Key k) {
    if (!validKey(k)) return;
    int i = static_cast<int>(k);
    if (keys[i]) return;  // key repeat
    keys[i] = true;
    // The cap stops the byte from wrapping: a 256th press before a latch would turn the count to 0
    // and lose the edge.
    if (keyDowns[i] < 255) ++keyDowns[i];
    keyEdges = true;
}

void InputSystem::Source::release(Key k) {
    if (!validKey(k)) return;
    int i = static_cast<int>(k);
    if (!keys[i]) return;
    keys[i] = false;
    if (keyUps[i] < 255) ++keyUps[i];
    keyEdges = true;
}

void InputSystem::Source::pointerPress(Vec2 p) {
    // A press while already held still moves the pointer but counts no second edge.
    pointerPos = p;
    pointerMoved = true;
    if (pointerHeld) return;
    pointerHeld = true;
    pointerLastDown = true;
    ++pointerDowns;
}

void InputSystem::Source::pointerRelease() {
    if (!pointerHeld) return;
    pointerHeld = false;
    pointerLastDown = false;
    ++pointerUps;
}

// Drops only what happened since the last latch. Held keys, the held pointer, its position and the
// stick carry over.
void InputSystem::Source::clearEdges() {
    pointerDowns = pointerUps = 0;
    pointerMoved = false;
    wheel = 0;
    if (!keyEdges) return;
    std::fill(std::begin(keyDowns), std::end(keyDowns), 0);
    std::fill(std::begin(keyUps), std::end(keyUps), 0);
    keyEdges = false;
}

void InputSystem::Source::releaseAll() {
    pointerRelease();
    // Going through release() gives each held key its up edge; keys that are not down are skipped.
    for (int i = 1; i < kKeyCount; ++i) release(static_cast<Key>(i));
}

// ---- scripted -----------------------------------------------------------------------------------

void ScriptedInput::pointerDown(Vec2 p) {
    owner_->scripted_.pointerPress(p);
    // Cancels the release left by a tap() earlier in the same frame, so the pointer stays held
    // past the latch.
    pendingRelease_.pointerUp = false;
}
void ScriptedInput::pointerMove(Vec2 p) {
    owner_->scripted_.pointerPos = p;
    owner_->scripted_.pointerMoved = true;
}
void ScriptedInput::pointerUp() {
    owner_->scripted_.pointerRelease();
}
void ScriptedInput::tap(Vec2 p) {
    pointerDown(p);
    // Set after pointerDown(), which clears this flag.
    pendingRelease_.pointerUp = true;
}
void ScriptedInput::keyDown(Key k) {
    owner_->scripted_.press(k);
    if (validKey(k)) pendingRelease_.keys[int(k)] = false;
}
void ScriptedInput::keyUp(Key k) {
    owner_->scripted_.release(k);
}
void ScriptedInput::pressKey(Key k) {
    keyDown(k);
    if (!validKey(k)) return;
    // The latch shows the key as down, then releases it, so the up edge appears one frame later.
    // Set after keyDown(), which clears the mark.
    pendingRelease_.keys[int(k)] = true;
    pendingRelease_.anyKey = true;
}
void ScriptedInput::setAxis(std::string_view name, float value) {
    int i = axisIndex(name);
    if (i < 0) return;
    // Checked before storing because the latch copies the override into smoothed_, which carries
    // over from frame to frame.
    if (!std::isfinite(value)) {
        log::error("input: ignored a non-finite value for axis '" + std::string(name) + "'");
        return;
    }
    axisOverride_[i] = clampf(value, -1.0f, 1.0f);
    axisSet_[i] = true;
}
void ScriptedInput::setStick(Vec2 value) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) {
        log::error("input: ignored a non-finite stick position");
        return;
    }
    owner_->scripted_.stick = {clampf(value.x, -1.0f, 1.0f), clampf(value.y, -1.0f, 1.0f)};
}
void ScriptedInput::clearAxis(std::string_view name) {
    int i = axisIndex(name);
    // The smoothed value stays at the last override, so axis() eases away from it instead of
    // jumping to 0.
    if (i >= 0) axisSet_[i] = false;
}
void ScriptedInput::releaseAll() {
    owner_->scripted_.releaseAll();
    pendingRelease_ = {};
    axisSet_[0] = axisSet_[1] = false;
}

// ---- system -------------------------------------------------------------------------------------

InputSystem::InputSystem() : previous_(g_current) {
    // The script's methods write to the system's scripted source through this pointer, so it must
    // be set before any of them runs.
    script_.owner_ = this;
    g_current = this;
}

InputSystem::~InputSystem() {
    // Hands the queries back to the system that was current when this one was made.
    if (g_current == this) g_current = previous_;
}

InputSystem* InputSystem::current() {
    return g_current;
}

// The order matters: pump the events, merge the sources, clear their edges, queue the script's
// one-frame releases, let the tap see or rewrite the frame, then run the back action on the
// result.
void InputSystem::frameBegin() {
    if (pump().fn) pump().fn();
    const bool useDevice = !script_.exclusive_;
    const Source& d = device_;
    const Source& s = scripted_;
    Frame& f = frame_;

    // Pointer.
    int downs = s.pointerDowns + (useDevice ? d.pointerDowns : 0);
    int ups = s.pointerUps + (useDevice ? d.pointerUps : 0);
    f.pointerHeld = s.pointerHeld || (useDevice && d.pointerHeld);
    // Counts rather than the held flag decide the edges, so a click that starts and ends between
    // two latches still shows as pressed and released.
    f.pointerPressed = downs > 0;
    f.pointerReleased = ups > 0;
    // For one source, a release followed by a press ends held and gives true; a press followed by
    // a release ends up and gives false.
    f.pointerPressedLast = f.pointerPressed && f.pointerReleased && f.pointerHeld;
    // An active script wins over the device. When neither has moved or pressed, the old position
    // stays, so an idle mouse does not undo a scripted move.
    if (s.pointerHeld || s.pointerDowns > 0 || s.pointerUps > 0 || s.pointerMoved || !useDevice)
        f.pointerPos = s.pointerPos;
    else if (d.pointerHeld || d.pointerDowns > 0 || d.pointerUps > 0 || d.pointerMoved)
        f.pointerPos = d.pointerPos;

    f.wheel = s.wheel + (useDevice ? d.wheel : 0.0f);

    // Keys, without a branch a key so the merge runs many keys a step; a source with no edge
    // since the last latch has none to add.
    const bool deviceEdges = useDevice && d.keyEdges;
    for (int i = 1; i < kKeyCount; ++i) f.keys[i] = s.keys[i] | (useDevice & d.keys[i]);
    if (s.keyEdges || deviceEdges) {
        for (int i = 1; i < kKeyCount; ++i) {
            f.keyPressed[i] = (s.keyDowns[i] | (deviceEdges ? d.keyDowns[i] : 0)) != 0;
            f.keyReleased[i] = (s.keyUps[i] | (deviceEdges ? d.keyUps[i] : 0)) != 0;
        }
        // The last device pressed on is that of the highest key pressed.
        for (int i = kKeyCount - 1; i >= 1; --i) {
            if (!f.keyPressed[i]) continue;
            deviceKnown_ = true;
            // Relies on the pad's keys being numbered from PadA upward, after the keyboard's. With
            // both pressed in one frame, the gamepad wins.
            lastDevice_ = i >= int(Key::PadA) ? Device::Gamepad : Device::Keyboard;
            break;
        }
    } else if (keyEdgesShown_) {
        // Without new edges the arrays need clearing only if the last frame may have left
        // something in them.
        std::fill(std::begin(f.keyPressed), std::end(f.keyPressed), false);
        std::fill(std::begin(f.keyReleased), std::end(f.keyReleased), false);
    }
    keyEdgesShown_ = s.keyEdges || deviceEdges;

    // Axes.
    auto held = [&](Key k) { return f.keys[static_cast<int>(k)]; };
    // Opposite keys cancel to 0: Right with A gives 1 - 1, and the stick may then steer that axis.
    float raw[2] = {
        float((held(Key::Right) || held(Key::D)) - (held(Key::Left) || held(Key::A))),
        float((held(Key::Up) || held(Key::W)) - (held(Key::Down) || held(Key::S))),
    };
    // The stick steers where the keys do not.
    Vec2 stick = s.stick;
    // The device's stick counts only while the script's is exactly centred.
    if (useDevice && stick.x == 0.0f && stick.y == 0.0f) stick = d.stick;
    if (std::fabs(stick.x) >= kStickDeadZone || std::fabs(stick.y) >= kStickDeadZone) {
        deviceKnown_ = true;
        lastDevice_ = Device::Gamepad;
    }
    const float stickAxis[2] = {stick.x, stick.y};
    // Each axis is tested alone and not rescaled: a stick at (0.5, 0.1) with no keys held gives
    // 0.5 and 0.
    for (int i = 0; i < 2; ++i)
        if (raw[i] == 0.0f && std::fabs(stickAxis[i]) >= kStickDeadZone) raw[i] = stickAxis[i];
    const float dt = time::unscaledDeltaTime();
    for (int i = 0; i < 2; ++i) {
        if (script_.axisSet_[i]) {
            smoothed_[i] = script_.axisOverride_[i];
            f.axis[i] = f.axisRaw[i] = script_.axisOverride_[i];
            continue;
        }
        float& v = smoothed_[i];
        // On a reversal the old deflection is dropped before the step. With v = 0.6, raw = -1,
        // sensitivity 3 and dt = 0.02, v goes to 0 and then to -0.06, not to 0.54.
        if (snap && raw[i] != 0.0f && v * raw[i] < 0.0f) v = 0.0f;
        if (raw[i] != 0.0f)
            v = moveTowards(v, raw[i], sensitivity * dt);
        else
            v = moveTowards(v, 0.0f, gravity * dt);
        f.axis[i] = v;
        f.axisRaw[i] = raw[i];
    }

    // Cleared even while the script is exclusive, so ignored device presses do not surface once it
    // ends.
    device_.clearEdges();
    scripted_.clearEdges();
    // One-frame presses of the script are released for the next latch.
    if (script_.pendingRelease_.pointerUp) {
        // Must follow clearEdges(), or the up edge counted here would be wiped before the next
        // latch could show it.
        scripted_.pointerRelease();
        script_.pendingRelease_.pointerUp = false;
    }
    for (int i = 1; i < kKeyCount && script_.pendingRelease_.anyKey; ++i) {
        if (script_.pendingRelease_.keys[i]) {
            scripted_.release(static_cast<Key>(i));
            script_.pendingRelease_.keys[i] = false;
        }
    }
    script_.pendingRelease_.anyKey = false;
    if (latchTap()) {
        latchTap()(f);
        // The tap may have set key presses that no source counted; this makes the next frame clear
        // them.
        keyEdgesShown_ = true;
    }
    // Tests the frame after the tap, so a back press the tap puts in or takes out decides whether
    // the handlers run.
    if (f.keyPressed[static_cast<int>(Key::Escape)] || f.keyPressed[static_cast<int>(Key::PadB)])
        dispatchBack();
}

}  // namespace wf::input
