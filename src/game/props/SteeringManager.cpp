/*
 * Hands the vehicle over to steering in one pass when it enters: the parts are looked up at that
 * moment and skipped if absent, so a missing one does not hold back the others.
 */
#include "game/props/SteeringManager.h"

#include "game/flow/C_GameManager.h"
#include "game/props/VehicleTrun.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/ui/FloatingJoystick.h"

namespace wf {

void SteeringManager::visitFields(FieldVisitor& v) {
    v.field("joystick", joystick);
    v.field("player", player);
    v.field("Steering", Steering);
}

void SteeringManager::onTriggerEnter(Collider& other) {
    GameObject& entering = other.gameObject();
    if (!entering.compareTag("Player")) return;

    joystick = GameObject::find("Gas/Brake");
    if (joystick) {
        if (auto* stick = joystick->getComponent<ui::FloatingJoystick>()) stick->setEnabled(true);
    } else {
        log::error("SteeringManager: no joystick at Gas/Brake; the keys steer");
    }

    player = &entering;
    // The component must sit on the tagged object itself; getComponent does not look in its
    // children.
    if (auto* trun = entering.getComponent<VehicleTrun>()) trun->setEnabled(true);
    other.setEnabled(false);

    if (C_GameManager* gm = C_GameManager::Instance())
        if (ui::Image* wheel = gm->Steering.get()) wheel->gameObject().setActive(true);
    Steering = GameObject::find("Steering");
}

}  // namespace wf
