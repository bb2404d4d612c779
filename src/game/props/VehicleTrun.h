// Banks an aircraft in steering mode from the floating joystick (or, when it is centred, the
// "Horizontal" axis) while the gas is held, and turns the HUD's steering wheel with it.
//
// The input is scaled by the frame time before it becomes an angle, so the bank follows how far
// the stick is pushed each frame rather than winding up: by rule.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class VehicleTrun : public Component {
    WF_COMPONENT(VehicleTrun)
public:
    float HorizontalValue = 0;
    float rotationHorizontal = 0;   // degrees
    float LeftTurnMax = 35;         // degrees
    float RightTurnMax = 35;        // degrees
    float Vehicle_smoothValue = 2;  // per second
    float LeftRotationMax = 80;     // degrees
    float RightRotationMax = 80;    // degrees

    void visitFields(FieldVisitor& v) override;
    void update() override;

    // The joystick's horizontal deflection, or the "Horizontal" axis when the stick reads 0.
    static float joystickHorizontal();
};

}  // namespace wf
