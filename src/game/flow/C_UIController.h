// The on-screen gas button: held, its gas value rises to 1 in 1/3 s; released, it falls back.
// The gas keys of the keyboard and the pad hold it as the pointer does. Shows a first-use hint
// until the player first presses it on this device.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerEvents.h"

namespace wf {

class C_UIController : public Component,
                       public ui::PointerDownHandler,
                       public ui::PointerUpHandler {
    WF_COMPONENT(C_UIController)
public:
    Ref<ui::Button> button;
    Ref<GameObject> HintObj;
    float input = 0;
    bool pressing = false;
    float HoriValue = 0;

    void visitFields(FieldVisitor& v) override {
        v.field("button", button);
        v.field("HintObj", HintObj);
        v.field("input", input);
        v.field("pressing", pressing);
        v.field("HoriValue", HoriValue);
    }
    void awake() override;
    void onEnable() override;
    void update() override;
    void onDisable() override;

    void onPointerDown(const ui::PointerEventData& e) override;
    void onPointerUp(const ui::PointerEventData& e) override;

    // Brings `input` up to this frame, once per frame whoever asks first: the vehicle's
    // physics steps run before the frame's component updates.
    void step();

private:
    void pressed();
    bool pointerHolds_ = false;
    int64_t steppedFrame_ = -1;
};

}  // namespace wf
