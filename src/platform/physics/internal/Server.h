// Internal: what the physics components ask of the world, by handle. No Bullet type appears
// here; the components' sources see only this. A handle whose record is gone (a stale one) is
// logged and the call does nothing; queries then give their default.
#pragma once

#include "platform/physics/Collider.h"
#include "platform/physics/Handle.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace wf::physics_detail {

// Registration: with the running system's world (one error line without one), and out of the
// world that issued the handle.
struct Registration {
    static void join(Rigidbody& rb);
    static void leave(Rigidbody& rb);
    static void join(Collider& c);
    static void leave(Collider& c);
    static void join(WheelCollider& w);
    static void leave(WheelCollider& w);
    static void join(Joint& j);
    static void leave(Joint& j);
};

namespace body {
void massChanged(BodyId id);
// Drag, gravity use or constraints; `wake` wakes the body as well.
void settingsChanged(BodyId id, bool wake);
// Frozen axes also stop at once rather than coasting.
void constraintsChanged(BodyId id, RigidbodyConstraints c);
// The local centre the body's shape was built for; false while there is none.
bool appliedCenterOfMass(BodyId id, Vec3& local);
// The component's centre changed (set: to `local`; not set: back to the colliders').
void centerOfMassChanged(BodyId id, bool set, Vec3 local);
bool worldCenterOfMass(BodyId id, Vec3& world);
Vec3 velocity(BodyId id);
void setVelocity(BodyId id, Vec3 v, RigidbodyConstraints c);
Vec3 angularVelocity(BodyId id);
void setAngularVelocity(BodyId id, Vec3 w, RigidbodyConstraints c, float maxAngularVelocity);
Vec3 pointVelocity(BodyId id, Vec3 worldPoint);
// The simulated pose of the object; false while the body is not simulated.
bool pose(BodyId id, Vec3& position, Quat& rotation);
// The body jumps to where its transform now is.
void place(BodyId id);
// Queues a move for the next step (null: that part stays); false when not registered.
bool queueMove(BodyId id, const Vec3* position, const Quat* rotation);
void addForce(BodyId id, Vec3 force, ForceMode mode, float mass);
void addTorque(BodyId id, Vec3 torque, ForceMode mode);
void addForceAtPosition(BodyId id, Vec3 force, Vec3 position, ForceMode mode, float mass);
// 1 asleep, 0 awake, -1 not simulated.
int sleepState(BodyId id);
void sleep(BodyId id);
void wakeUp(BodyId id);
}  // namespace body

namespace collider {
void triggerChanged(ColliderId id);
void shapeChanged(ColliderId id);
Rigidbody* attachedBody(ColliderId id);
// False while the shape is not built.
bool bounds(ColliderId id, Aabb& box);
}  // namespace collider

namespace joint {
// The anchor or the connected body changed: the joint is rebuilt from the current poses.
void framesChanged(JointId id, bool bodiesChanged);
void collisionChanged(JointId id);
void limitsChanged(JointId id);
}  // namespace joint

}  // namespace wf::physics_detail
