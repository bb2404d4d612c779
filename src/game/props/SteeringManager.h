// A trigger zone past the launch that puts an aircraft into steering mode: when the vehicle's
// own collider (on its object tagged "Player") enters, the on-screen joystick "Gas/Brake" comes
// on, the vehicle's VehicleTrun takes over its banking, that collider goes off so the hull flies
// on with its other parts, and the steering wheel appears on the HUD.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class SteeringManager : public Component {
    WF_COMPONENT(SteeringManager)
public:
    Ref<GameObject> joystick;
    Ref<GameObject> player;
    Ref<GameObject> Steering;

    void visitFields(FieldVisitor& v) override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace wf
