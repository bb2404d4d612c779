// Pointer events of the UI. A component receives them by implementing the handler interfaces.
//
// A press goes to the nearest object, from the topmost hit element up through its parents, that
// has a pointer-down handler (or, failing that, a click handler); the release goes to that same
// object wherever the pointer is by then, and a click follows when the release lands on the
// same click handler object. Drag events go to the nearest drag handler of the press while the
// pointer moves. Every enabled handler component of the chosen object receives the event.
#pragma once

#include "platform/core/Math.h"

namespace wf {
class GameObject;
}

namespace wf::ui {

struct PointerEventData {
    Vec2 position;                  // screen pixels, origin bottom-left
    Vec2 delta;                     // movement since the last event of this pointer
    Vec2 pressPosition;             // where the press began
    GameObject* hit = nullptr;      // topmost element under the pointer (may be null)
    GameObject* pressed = nullptr;  // object that received the press
    bool scripted = false;          // made by ui::click / pointerDown / pointerUp
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEventData& e) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEventData& e) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEventData& e) = 0;
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(const PointerEventData& e) = 0;
};

class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(const PointerEventData& e) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(const PointerEventData&) {}
    virtual void onDrag(const PointerEventData& e) = 0;
    virtual void onEndDrag(const PointerEventData&) {}
};

}  // namespace wf::ui
