/*
 * Turns the stick's deflection into an angle each frame and eases two things towards it: the
 * vehicle's own rotation, while the gas is held, and the HUD wheel, whether it is held or not.
 */
#include "game/props/VehicleTrun.h"

#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/FloatingJoystick.h"

namespace wf {

void VehicleTrun::visitFields(FieldVisitor& v) {
    v.field("HorizontalValue", HorizontalValue);
    v.field("rotationHorizontal", rotationHorizontal);
    v.field("LeftTurnMax", LeftTurnMax);
    v.field("RightTurnMax", RightTurnMax);
    v.field("Vehicle_smoothValue", Vehicle_smoothValue);
    v.field("LeftRotationMax", LeftRotationMax);
    v.field("RightRotationMax", RightRotationMax);
}

float VehicleTrun::joystickHorizontal() {
    const ui::FloatingJoystick* stick = ui::FloatingJoystick::instance;
    const float h = stick ? stick->horizontal() : 0.0f;
    return h != 0.0f ? h : input::axis("Horizontal");
}

void VehicleTrun::update() {
    const float factor = Vehicle_smoothValue * time::fixedDeltaTime();
    HorizontalValue = joystickHorizontal() * time::deltaTime() * 25.0f;
    // Full stick at 60 frames a second gives 1/60 * 25 * 100, about 41.7 degrees, which is cut to
    // 35 by the default limits; half stick gives about 20.8.
    rotationHorizontal = clampf(HorizontalValue * 100.0f, -LeftTurnMax, RightTurnMax);

    C_InputManager* controls = C_InputManager::Instance();
    if (controls && controls->gas && controls->gas->pressing) {
        Transform& t = transform();
        const Quat q = t.localRotation();
        // The quaternion's x and y read as degrees, by rule: the target is all but level.
        t.setLocalRotation(slerp(q, Quat::euler(q.x, q.y, -rotationHorizontal), factor));
    }
    // The bank is already set, so this limit touches only the wheel's angle, and with the default
    // 80 against 35 it changes nothing.
    rotationHorizontal = clampf(rotationHorizontal, -LeftRotationMax, RightRotationMax);

    if (C_GameManager* gm = C_GameManager::Instance())
        if (ui::Image* wheel = gm->Steering.get()) {
            Transform& w = wheel->transform();
            const Quat q = w.localRotation();
            w.setLocalRotation(slerp(q, Quat::euler(q.x, 0.0f, -rotationHorizontal), factor));
        }
}

}  // namespace wf
