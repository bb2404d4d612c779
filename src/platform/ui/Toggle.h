// An on/off switch: a click flips isOn; the `graphic` (a check mark) shows while on.
#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/Signal.h"

namespace wf::ui {

class Toggle : public Selectable, public PointerClickHandler {
    WF_COMPONENT(Toggle)
public:
    Ref<Graphic> graphic;
    Signal<bool> onValueChanged;

    void visitFields(FieldVisitor& v) override;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    void onEnable() override;
    void onPointerClick(const PointerEventData& e) override;

private:
    void updateGraphic();
    bool isOn_ = true;
};

}  // namespace wf::ui
