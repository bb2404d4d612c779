/*
 * Holds the piece with a kinematic body, which gravity and hits do not move, and undoes that on
 * the first contact that counts.
 */
#include "game/vehicle/BreakObjects.h"

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

void BreakObjects::start() {
    collider = getComponent<Collider>();
    if (collider) collider->setTrigger(true);
    rb = getComponent<Rigidbody>();
    if (rb) rb->setKinematic(true);
}

void BreakObjects::onTriggerEnter(Collider& other) {
    // A piece without a parent has nothing to break from, so contacts leave it alone.
    if (!other.gameObject().compareTag("Untagged") || !transform().parent()) return;
    if (collider) collider->setTrigger(false);
    if (rb) {
        rb->setKinematic(false);
        rb->wakeUp();
    }
    transform().setParent(nullptr, true);
    log::info("BreakObjects: " + gameObject().name() + " broke off");
}

void BreakObjects::BreakIt() {
    transform().setParent(nullptr, true);
}

}  // namespace wf
