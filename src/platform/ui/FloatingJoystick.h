// An on-screen joystick that appears where the pointer goes down inside its area.
//
// Put it on the area element (which needs a raycast graphic, e.g. a transparent Image), with
// `background` a child of the area and `handle` a child of the background. The background is
// hidden until a press, then centred on the press; the handle follows the pointer within the
// background's radius. horizontal() and vertical() read -1..1 and return to 0 on release.
#pragma once

#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace wf::ui {

class FloatingJoystick : public Component,
                         public PointerDownHandler,
                         public PointerUpHandler,
                         public DragHandler {
    WF_COMPONENT(FloatingJoystick)
public:
    enum class AxisOptions : int { Both = 0, Horizontal = 1, Vertical = 2 };

    // The most recently awoken joystick, cleared when it is destroyed.
    static FloatingJoystick* instance;

    Ref<RectTransform> background;
    Ref<RectTransform> handle;
    float handleRange = 1.0f;  // handle travel as a fraction of the background's radius
    float deadZone = 0.0f;     // deflections below this read 0
    AxisOptions axisOptions = AxisOptions::Both;

    void visitFields(FieldVisitor& v) override;

    float horizontal() const { return input_.x; }
    float vertical() const { return input_.y; }
    Vec2 direction() const { return input_; }
    bool isHeld() const { return held_; }

    void awake() override;
    void onDisable() override;
    void onDestroy() override;
    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

private:
    void follow(Vec2 screen);
    void reset();
    Vec2 input_;
    Vec2 center_;  // background centre in the area's frame
    bool held_ = false;
};

}  // namespace wf::ui
