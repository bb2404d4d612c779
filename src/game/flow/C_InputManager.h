// The input singleton: the gas value the vehicle reads every frame, from the on-screen gas
// button on touch devices or the keyboard's vertical axis otherwise.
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
    void update() override;
};

}  // namespace wf
