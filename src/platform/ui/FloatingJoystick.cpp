/*
 * Shows a stick where the pointer goes down in its area and turns the pointer's offset from there
 * into an axis value. follow() does this for press and drag alike, measuring from the center_ that
 * the press stored. Release and disabling both go through reset().
 */
#include "platform/ui/FloatingJoystick.h"

namespace wf::ui {

FloatingJoystick* FloatingJoystick::instance = nullptr;

void FloatingJoystick::visitFields(FieldVisitor& v) {
    v.field("background", background);
    v.field("handle", handle);
    v.field("handleRange", handleRange);
    v.field("deadZone", deadZone);
    v.field("axisOptions", axisOptions);
}

void FloatingJoystick::awake() {
    // The last one to wake wins; onDestroy clears the pointer only if it is still its own.
    instance = this;
    if (RectTransform* bg = background.get()) bg->gameObject().setActive(false);
}

void FloatingJoystick::onDisable() {
    reset();
}

void FloatingJoystick::onDestroy() {
    if (instance == this) instance = nullptr;
}

void FloatingJoystick::reset() {
    input_ = {};
    held_ = false;
    if (RectTransform* h = handle.get()) h->anchoredPosition = {0, 0};
    if (RectTransform* bg = background.get())
        if (!bg->isDestroyed()) bg->gameObject().setActive(false);
}

void FloatingJoystick::onPointerDown(const PointerEventData& e) {
    RectTransform* area = getComponent<RectTransform>();
    RectTransform* bg = background.get();
    Vec2 local;
    if (!area || !bg || !area->screenToLocal(e.position, local)) return;
    // Place the background's pivot on the press: anchoredPosition is measured from its anchors'
    // reference point inside the area.
    Rect ar = area->rect();
    // With an area from x -100, 200 wide, and both anchors at 0, ref.x is -100, so a press at
    // local 30 gives 130.
    Vec2 ref{
        ar.x + (bg->anchorMin.x + (bg->anchorMax.x - bg->anchorMin.x) * bg->pivot.x) * ar.width,
        ar.y + (bg->anchorMin.y + (bg->anchorMax.y - bg->anchorMin.y) * bg->pivot.y) * ar.height};
    bg->anchoredPosition = local - ref;
    center_ = local;
    bg->gameObject().setActive(true);
    held_ = true;
    follow(e.position);
}

void FloatingJoystick::onDrag(const PointerEventData& e) {
    if (held_) follow(e.position);
}

void FloatingJoystick::onPointerUp(const PointerEventData&) {
    reset();
}

void FloatingJoystick::follow(Vec2 screen) {
    RectTransform* area = getComponent<RectTransform>();
    RectTransform* bg = background.get();
    Vec2 local;
    if (!area || !bg || !area->screenToLocal(screen, local)) return;
    Rect br = bg->rect();
    float rx = br.width * 0.5f, ry = br.height * 0.5f;
    if (rx <= 0 || ry <= 0) return;
    // Half the background's size is full deflection, measured per axis.
    Vec2 in{(local.x - center_.x) / rx, (local.y - center_.y) / ry};
    // Dropped before the length is taken, so sideways movement doesn't use up the range.
    if (axisOptions == AxisOptions::Horizontal) in.y = 0;
    if (axisOptions == AxisOptions::Vertical) in.x = 0;
    // An offset of 1.5 is cut to 1. Values past the dead zone aren't rescaled: with 0.2, an offset
    // of 0.25 stays 0.25.
    float mag = in.length();
    if (mag > 1.0f)
        in = in / mag;
    else if (mag < deadZone)
        in = {};
    input_ = in;
    if (RectTransform* h = handle.get())
        h->anchoredPosition = {in.x * rx * handleRange, in.y * ry * handleRange};
}

}  // namespace wf::ui
