/*
 * Keeps the graphic's alpha in step with the on/off value: both setters and onEnable refresh it,
 * but only setIsOn, which clicks use, notifies listeners.
 */
#include "platform/ui/Toggle.h"

namespace wf::ui {

void Toggle::visitFields(FieldVisitor& v) {
    Selectable::visitFields(v);
    v.field("graphic", graphic);
    v.field("isOn", isOn_);
}

void Toggle::setIsOn(bool on) {
    // An unchanged value stops here, so a listener writing the same value back does not recurse.
    if (on == isOn_) return;
    isOn_ = on;
    updateGraphic();
    onValueChanged.invoke(isOn_);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    updateGraphic();
}

void Toggle::updateGraphic() {
    if (Graphic* g = graphic.get()) g->crossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0.0f);
}

void Toggle::onEnable() {
    updateGraphic();
}

void Toggle::onPointerClick(const PointerEventData&) {
    if (isActiveAndEnabled() && isInteractable()) setIsOn(!isOn_);
}

}  // namespace wf::ui
