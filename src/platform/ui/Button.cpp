/*
 * Turns pointer events into the button's signals: the base class handles a press or release first,
 * and a click runs the code listeners before the calls wired in the scene.
 */
#include "platform/ui/Button.h"

namespace wf::ui {

void Button::visitFields(FieldVisitor& v) {
    Selectable::visitFields(v);
    v.field("onClick", onClickCalls);
}

void Button::onPointerDown(const PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (isInteractable()) onPress.invoke();
}

void Button::onPointerUp(const PointerEventData& e) {
    Selectable::onPointerUp(e);
    if (isInteractable()) onRelease.invoke();
}

void Button::onPointerClick(const PointerEventData&) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    onClick.invoke();
    if (!onClickCalls.empty()) runActions(onClickCalls, "button click");
}

}  // namespace wf::ui
