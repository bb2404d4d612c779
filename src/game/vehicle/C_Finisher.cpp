/*
 * Reports the finish through the session port on each vehicle entry; the parent search lets
 * colliders on child objects count.
 */
#include "game/vehicle/C_Finisher.h"

#include "game/vehicle/C_CarController.h"
#include "game/vehicle/SessionPort.h"
#include "platform/physics/Collider.h"

namespace wf {

void C_Finisher::onTriggerEnter(Collider& other) {
    if (!other.gameObject().getComponentInParent<C_CarController>()) return;
    Port<SessionPort>::get().finishReached();
}

}  // namespace wf
