// Pointer dispatch of the UI and its queries.
//
// Every frame the UI system ray-casts the latched pointer position into the canvases (higher
// sortOrder first, then from the last drawn element back) and sends the press, release, click,
// drag and hover events. Only enabled graphics with raycastTarget under active objects catch
// the pointer; canvas groups with blocksRaycasts off let it through.
//
// click / pointerDown / pointerUp act on an object as if the pointer went down (and up) on its
// centre and hit it: the same handlers and checks as a real press (an inactive object, one
// under no enabled canvas or behind a group that lets rays through cannot be pressed; a
// non-interactable button ignores it). The autoplay and tests drive the UI with them.
//
// Layers above the UI (PointerLayer: the ads' overlay) get the pointer before any canvas, on
// the same path. A modal layer (a full-screen ad) takes every press; another layer takes the
// presses that land on it (a banner). A press a layer took stays its own through its release,
// even when the layer closes in between, so the release of the click that closed an ad reaches
// nothing below it. While a modal layer is up the canvases get no pointer at all: a press held
// on a control when it opens is let go without a click, and click / pointerDown refuse.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/PointerEvents.h"

namespace wf::ui {

class Canvas;

// A layer drawn above every canvas that takes the pointer first. Points are UI screen pixels
// (origin bottom-left, y up). Register it while it exists; later layers lie above earlier ones.
class PointerLayer {
public:
    virtual ~PointerLayer() = default;
    // Covers the screen: every press is its own and the UI below gets no pointer.
    virtual bool pointerModal() const = 0;
    // Takes a press at this point (when not modal).
    virtual bool catchesPointer(Vec2 screenPoint) const = 0;
    virtual void layerPointerDown(Vec2 screenPoint) = 0;
    // The release of a press this layer took, wherever the pointer is by then.
    virtual void layerPointerUp(Vec2 screenPoint) = 0;
    // Says what covers the screen in a refusal ("an ad").
    virtual const char* layerName() const { return "an overlay"; }
};
void addPointerLayer(PointerLayer* layer);
void removePointerLayer(PointerLayer* layer);

class EventSystem {
public:
    EventSystem();
    ~EventSystem();

    // Topmost element catching the pointer at a screen point; null when none does.
    GameObject* raycast(Vec2 screenPoint);
    // The pointer (at its last position) is over an element that catches it.
    bool isPointerOverUI();
    GameObject* hovered() const { return slots_[0].hover.get(); }
    // Object that received the press of the real pointer, while it is held.
    GameObject* pressed() const { return slots_[0].press.get(); }

    // Press and release on the object; true when the click reached a handler that took it (a
    // non-interactable button ignores it).
    bool click(GameObject& go);
    // Press on the object (held until pointerUp); true when some handler received it.
    bool pointerDown(GameObject& go);
    // Release of a press made with pointerDown (on `go`); true when it was pressed.
    bool pointerUp(GameObject& go);

    // Reads the input of the frame and dispatches it (the UI system calls this each frame).
    void update();

    // A layer has the pointer: one is modal, or holds the press of the pointer. The game below
    // then treats the pointer as not there.
    bool pointerTakenByLayer() const;

private:
    struct Slot {
        Ref<GameObject> press, click, drag, hover;
        Vec2 pressPos, lastPos;
        bool down = false;
        bool dragging = false;
        bool scripted = false;
    };
    bool pressable(GameObject& go, const char* what);
    void press(Slot& s, GameObject* hit, Vec2 pos);
    bool release(Slot& s, GameObject* hit, Vec2 pos);  // true: a click was delivered
    void drag(Slot& s, GameObject* hit, Vec2 pos);
    void hover(Slot& s, GameObject* hit, Vec2 pos);
    // The edges of a frame's pointer that still reach the canvases.
    struct Edges {
        bool pressed = false, released = false, pressedLast = false, held = false;
    };
    // Layers first: takes from `e` the edges that went to a layer. True when the canvases get
    // no pointer this frame.
    bool routeToLayers(Edges& e, Vec2 pos);
    // The UI loses the pointer: a held press is let go without a click, hovers end.
    void cancelPointer(Slot& s, Vec2 pos);

    // What the real pointer is over. Walking the whole UI is the costliest part of a frame's
    // UI work, so a pointer that neither moved nor changed its buttons reuses the answer for a
    // few frames; hover then follows a UI that changes under a resting pointer within 50 ms.
    GameObject* pointerHit(Vec2 pos, bool force);
    static constexpr int64_t kRayReuseFrames = 3;

    Slot slots_[2];            // 0: the real pointer, 1: scripted presses by object
    uint64_t layerPress_ = 0;  // registration of the layer that holds the press; 0: none
    std::vector<Canvas*> order_;
    Ref<GameObject> rayHit_;
    bool rayHadHit_ = false;
    int64_t rayFrame_ = -1;
    Vec2 rayPos_;
};

// The current UI system's event system, or null.
EventSystem* eventSystem();
bool isPointerOverUI();
bool pointerTakenByLayer();
GameObject* raycast(Vec2 screenPoint);
bool click(GameObject& go);
// Finds the active object by path ("Canvas/Menu/Play") and clicks it; false (logged) when absent.
bool click(std::string_view path);
bool pointerDown(GameObject& go);
bool pointerUp(GameObject& go);

}  // namespace wf::ui
