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

void AIcarontrack::start() {
    if (!subscribed_) {
        C_CarController::isvehiclelaunchedevent.subscribe(this, [this] {
            if (!stopped_) Checknow();
        });
        subscribed_ = true;
    }
}

void AIcarontrack::onDisable() {
    if (subscribed_) C_CarController::isvehiclelaunchedevent.unsubscribe(this);
    subscribed_ = false;
}

void AIcarontrack::lateUpdate() {
    Rigidbody* body = rigidbodyobj.get();
    if (!isStartnow || !body) return;
    const float step = time::deltaTime() * Speed;
    const Vec3 p = body->position();
    if (Currentdirection == Direction::Forward) {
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
