// Spins propellers and rotors: about their own z axis by default (else x, else y, by the first
// axis flag set in that order of precedence). They speed up while the player boosts with the gas
// held, up to 2500 degrees a second, and run down at 750 a second once the vehicle has crashed.
#pragma once

#include <vector>

#include "game/vehicle/C_CarController.h"
#include "platform/core/Object.h"

namespace wf {

class AeroWings : public Component {
    WF_COMPONENT(AeroWings)
public:
    std::vector<Ref<GameObject>> Wings;
    float speed = 750;  // degrees per second
    bool RotateX = false;
    bool RotateY = false;
    bool RotateZ = true;

    static constexpr float kStartSpeed = 750;  // degrees per second
    static constexpr float kRunDown = 750;     // degrees per second, each second
    static constexpr float kSpeedUp = 250;     // degrees per second, each second
    static constexpr float kTopSpeed = 2500;   // degrees per second

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

private:
    C_CarController* activeVehicle();
    Ref<C_CarController> vehicle_;  // the first active vehicle controller, found once
};

}  // namespace wf
