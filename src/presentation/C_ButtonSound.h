// Plays the purchase click of the settings when a pointer goes down on an interactable button.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerEvents.h"

namespace wf {

class C_ButtonSound : public Component, public ui::PointerDownHandler {
    WF_COMPONENT(C_ButtonSound)
public:
    Ref<ui::Button> button;

    void visitFields(FieldVisitor& v) override;
    void awake() override;
    void onPointerDown(const ui::PointerEventData& e) override;
};

}  // namespace wf
