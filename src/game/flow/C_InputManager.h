// The input singleton: the gas value the vehicle reads every frame, from the on-screen gas
// button on touch devices or the keyboard's vertical axis otherwise. The keys and the pad press
// the same gas button, so one door leads every control to the rules: sample(), run once per
// frame by whichever of the vehicle's physics step or this frame's update comes first, so a press
// seen at the start of a frame drives that frame's motor.
#pragma once

#include "game/flow/C_UIController.h"
#include "platform/core/Object.h"

namespace wf {

class C_InputManager : public Component {
    WF_COMPONENT(C_InputManager)
public:
    static inline Ref<C_InputManager> instance;
    // The cached instance; searched for in the loaded scene when unset or destroyed.
    static C_InputManager* Instance();

    Ref<C_UIController> gas;
    // 0..1 from the gas button, -1..1 from the keyboard axis.
    float motorInput = 0;

    void visitFields(FieldVisitor& v) override {
        v.field("gas", gas);
        v.field("motorInput", motorInput);
    }
    void awake() override;
    void onDisable() override;
    void update() override;

    // This frame's controls; the motor input of the frame.
    float sample();
    // The boost (in the air): the screen held, or a gas key.
    static bool boostHeld();

private:
    int64_t sampledFrame_ = -1;
};

}  // namespace wf
