/*
 * Waits for the launch event, then moves the body by writing its position in lateUpdate. A
 * qualifying collision sets stopped_, which the event handler checks, so later launches leave
 * isStartnow off.
 */
#include "game/props/AIcarontrack.h"

#include "game/vehicle/C_CarController.h"
#include "platform/core/Time.h"
#include "platform/physics/Collision.h"

namespace wf {

void AIcarontrack::visitFields(FieldVisitor& v) {
    v.field("Currentdirection", Currentdirection);
    v.field("Limitvalue", Limitvalue);
    v.field("Speed", Speed);
    v.field("rigidbodyobj", rigidbodyobj);
    v.field("isStartnow", isStartnow);
}

// Heard while enabled, so a car switched off and on again still sets off at the launch.
void AIcarontrack::onEnable() {
    C_CarController::isvehiclelaunchedevent.subscribe(this, [this] {
        if (!stopped_) Checknow();
    });
}

void AIcarontrack::onDisable() {
    C_CarController::isvehiclelaunchedevent.unsubscribe(this);
}

void AIcarontrack::lateUpdate() {
    Rigidbody* body = rigidbodyobj.get();
    if (!isStartnow || !body) return;
    const float step = time::deltaTime() * Speed;
    const Vec3 p = body->position();
    if (Currentdirection == Direction::Forward) {
        // The limit is tested before the step, so the car may end up to one step past it: with a
        // limit of 0.5 and a step of 0.1, z = 0.45 still moves to 0.55 and then holds.
        if (p.z <= Limitvalue) body->setPosition(p + Vec3::forward() * step);
    } else {
        if (p.z >= Limitvalue) body->setPosition(p - Vec3::forward() * step);
    }
}

void AIcarontrack::onCollisionEnter(const Collision& collision) {
    const GameObject* other = collision.gameObject;
    if (!other) return;
    const int layer = other->layer();
    if (layer == kStopLayerA || layer == kStopLayerB || collision.rigidbody) {
        isStartnow = false;
        stopped_ = true;
    }
}

}  // namespace wf
