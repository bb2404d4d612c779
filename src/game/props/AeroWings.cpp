/*
 * Turns the wings at the current speed first and adjusts that speed afterwards, so a change shows
 * from the next frame. A crash of the active vehicle outranks a boost, and with neither the speed
 * stays where it is.
 */
#include "game/props/AeroWings.h"

#include <algorithm>

#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace wf {

void AeroWings::visitFields(FieldVisitor& v) {
    v.field("Wings", Wings);
    v.field("speed", speed);
    v.field("RotateX", RotateX);
    v.field("RotateY", RotateY);
    v.field("RotateZ", RotateZ);
}

void AeroWings::start() {
    speed = kStartSpeed;
}

C_CarController* AeroWings::activeVehicle() {
    // Searching the scene is costly; look again only when the one found has gone or is hidden.
    C_CarController* v = vehicle_.get();
    if (!v || !v->isActiveAndEnabled()) {
        v = findObjectOfType<C_CarController>();
        vehicle_ = v;
    }
    return v;
}

void AeroWings::update() {
    const float dt = time::deltaTime();
    const float turn = speed * dt;
    // By rule z wins over x, and x over y.
    const Vec3 axis = RotateZ   ? Vec3::forward()
                      : RotateX ? Vec3::right()
                      : RotateY ? Vec3::up()
                                : Vec3{};
    // With no flag set the axis is zero and the wings rest, though the speed below still changes.
    if (axis != Vec3{})
        for (auto& w : Wings)
            if (GameObject* o = w.get()) o->transform().rotate(axis * turn);

    C_CarController* car = activeVehicle();
    if (car && car->isCrashed) {
        // From the top speed of 2500 the run-down takes about 3.3 seconds. Returning here keeps a
        // held gas pedal from spinning the wings up again.
        speed = std::max(0.0f, speed - kRunDown * dt);
        return;
    }
    C_GameManager* gm = C_GameManager::Instance();
    C_InputManager* controls = C_InputManager::Instance();
    if (!gm || !controls || !car) return;
    C_CarController* player = gm->playerVehicle.get();
    const bool gasHeld = controls->gas && controls->gas->pressing;
    // Going from 750 to 2500 takes 7 seconds of boosting.
    if (player && player->boostTime > 0.0f && gasHeld)
        speed = std::min(kTopSpeed, speed + kSpeedUp * dt);
}

}  // namespace wf
