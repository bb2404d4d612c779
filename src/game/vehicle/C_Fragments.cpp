/*
 * Puts the body to sleep on awake, then frees it when a collision passes the speed, object and
 * layer checks.
 */
#include "game/vehicle/C_Fragments.h"

#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

void C_Fragments::awake() {
    rigid = getComponent<Rigidbody>();
    if (rigid) rigid->sleep();
}

void C_Fragments::onCollisionEnter(const Collision& collision) {
    if (collision.relativeVelocity.length() < kWakeSpeed) return;
    if (!collision.gameObject || !rigid) return;
    // Without this, one falling piece could release its neighbours in a chain.
    if (collision.gameObject->layer() == layers::nameToLayer("Fragment")) return;
    rigid->setKinematic(false);
    rigid->wakeUp();
}

}  // namespace wf
