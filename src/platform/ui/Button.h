// A push button. onClick runs on a click (press and release on the button); onPress and
// onRelease run on the pointer going down on it and coming up again (a held gas pedal), only
// while the button is interactable. Calls wired in the scene file ("onClick") run after the
// code listeners.
#pragma once

#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/Signal.h"

namespace wf::ui {

class Button : public Selectable, public PointerClickHandler {
    WF_COMPONENT(Button)
public:
    Signal<> onClick;
    Signal<> onPress;
    Signal<> onRelease;
    std::vector<ActionCall> onClickCalls;

    void visitFields(FieldVisitor& v) override;

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onPointerClick(const PointerEventData& e) override;
};

}  // namespace wf::ui
