// The components' calls into the world, by handle (see Server.h).
#include "platform/physics/internal/Server.h"

#include "platform/core/Log.h"
#include "platform/physics/internal/World.h"

namespace wf::physics_detail {

namespace {

// A handle from a world that is gone: no world to count it in, so one line for the process.
void reportOrphan(const char* kind, const char* what) {
    // The flag is shared by all kinds of handle, so once a body handle has been reported here, a
    // later joint or collider handle passes in silence.
    static bool reported = false;
    if (reported) return;
    reported = true;
    log::error(std::string("physics: ") + what + " through a " + kind +
               " handle of a world that is gone; ignored");
}

// An empty handle gives null without a log line. For a set one, a missing world is reported here,
// while a missing record is reported by World::find, whose overload for the handle type also
// decides the pointer type returned.
template <typename Id>
auto lookUpIn(Id id, const char* kind, const char* what) {
    World* w = id ? worldWithSerial(id.world) : nullptr;
    if (id && !w) reportOrphan(kind, what);
    return w ? w->find(id, what) : nullptr;
}

// The live Bullet body, built first when the body was added since the last step.
btRigidBody* live(BodyRec* rec) {
    if (!rec) return nullptr;
    // The flush may build the body or leave it out, so inWorld is read again afterwards and the
    // pointer is fetched only then.
    if (!rec->inWorld || rec->shapeDirty) rec->world->flush();
    return rec->inWorld ? rec->body.get() : nullptr;
}

btRigidBody* live(BodyId id, const char* what) {
    return live(lookUp(id, what));
}

// A live body that forces and velocities act on (kinematic ones take neither).
btRigidBody* driven(BodyId id, const char* what) {
    BodyRec* rec = lookUp(id, what);
    btRigidBody* b = live(rec);
    // A non-null b implies a non-null rec, so the order of this test keeps a null rec from being
    // dereferenced.
    return b && !rec->kinematic ? b : nullptr;
}

// Gives a mask for component-wise multiplication. With FreezePositionY set it is (1, 0, 1), which
// turns a velocity of (3, -5, 2) into (3, 0, 2).
btVector3 freeLinear(RigidbodyConstraints c) {
    return {hasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
            hasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
            hasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
}

// The same mask for turning, about the world axes, because Bullet keeps angular velocity in world
// space.
btVector3 freeAngular(RigidbodyConstraints c) {
    return {hasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            hasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            hasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

// World inertia tensor times a world vector.
btVector3 inertiaTimes(const btRigidBody& b, const btVector3& v) {
    const btMatrix3x3& r = b.getWorldTransform().getBasis();
    // Bullet keeps only the inverse inertia, as a diagonal in the body's own axes. The vector is
    // therefore turned into those axes (the transpose of a rotation is its inverse), scaled there,
    // and turned back.
    btVector3 local = r.transpose() * v;
    btVector3 inv = b.getInvInertiaDiagLocal();
    // Dividing by the inverse multiplies by the inertia: 3 over an inverse of 0.5 gives 6. An
    // inverse of zero marks an axis that torque cannot turn, and it gives 0 instead of a division
    // by zero.
    btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                     inv.z() > 0 ? local.z() / inv.z() : 0);
    return r * scaled;
}

}  // namespace

void World::reportStale(const char* kind, const char* what) {
    // A component clears its handle when it leaves, so this is a fault in the physics layer;
    // one line says so and the rest are counted.
    if (stats.staleHandles++ == 0)
        log::error(std::string("physics: ") + what + " through a stale " + kind +
                   " handle; ignored");
}

// A null result counts as stale only when the handle itself is set, so a component that was never
// registered causes no report.
BodyRec* World::find(BodyId id, const char* what) {
    BodyRec* r = bodies.get(id);
    if (!r && id) reportStale("body", what);
    return r;
}

ColliderRec* World::find(ColliderId id, const char* what) {
    ColliderRec* r = colliders.get(id);
    if (!r && id) reportStale("collider", what);
    return r;
}

JointRec* World::find(JointId id, const char* what) {
    JointRec* r = joints.get(id);
    if (!r && id) reportStale("joint", what);
    return r;
}

BodyRec* lookUp(BodyId id, const char* what) {
    return lookUpIn(id, "body", what);
}
ColliderRec* lookUp(ColliderId id, const char* what) {
    return lookUpIn(id, "collider", what);
}
JointRec* lookUp(JointId id, const char* what) {
    return lookUpIn(id, "joint", what);
}

// ---- registration ----------------------------------------------------------------------------

void Registration::join(Rigidbody& rb) {
    if (World* w = currentWorld())
        w->addBody(&rb);
    else
        reportNoSystem(rb);
}

// The world is found by the serial in the handle, not through currentWorld(), so a component that
// outlives its world is not taken out of a newer one. With its world gone, only the handle is left
// to clear.
void Registration::leave(Rigidbody& rb) {
    if (!rb.id_) return;
    if (World* w = worldWithSerial(rb.id_.world))
        w->removeBody(&rb);
    else
        rb.id_ = {};
}

void Registration::join(Collider& c) {
    if (World* w = currentWorld())
        w->addCollider(&c);
    else
        reportNoSystem(c);
}

void Registration::leave(Collider& c) {
    if (!c.id_) return;
    if (World* w = worldWithSerial(c.id_.world))
        w->removeCollider(&c);
    else
        c.id_ = {};
}

void Registration::join(WheelCollider& wc) {
    // A wheel that already holds a handle is not added a second time.
    if (wc.wheelId_) return;
    if (World* w = currentWorld())
        w->addWheel(&wc);
    else
        reportNoSystem(wc);
}

void Registration::leave(WheelCollider& wc) {
    if (!wc.wheelId_) return;
    if (World* w = worldWithSerial(wc.wheelId_.world))
        w->removeWheel(&wc);
    else
        wc.wheelId_ = {};
}

void Registration::join(Joint& j) {
    if (World* w = currentWorld())
        w->addJoint(&j);
    else
        reportNoSystem(j);
}

void Registration::leave(Joint& j) {
    if (!j.id_) return;
    if (World* w = worldWithSerial(j.id_.world))
        w->removeJoint(&j);
    else
        j.id_ = {};
}

// ---- bodies ----------------------------------------------------------------------------------

namespace body {

void massChanged(BodyId id) {
    // No flush here: a record whose Bullet body is not built yet has nothing to update and is
    // skipped.
    if (BodyRec* r = lookUp(id, "setMass"); r && r->body) r->world->updateMass(*r);
}

void settingsChanged(BodyId id, bool wake) {
    BodyRec* r = lookUp(id, "a body setting");
    if (!r) return;
    r->world->updateBodySettings(*r);
    if (wake && r->body) r->body->activate(true);
}

void constraintsChanged(BodyId id, RigidbodyConstraints c) {
    BodyRec* r = lookUp(id, "setConstraints");
    if (!r || !r->body) return;
    btRigidBody& b = *r->body;
    // The settings are refreshed first, then the motion is masked, and last the body is woken so
    // that a sleeping one responds to axes that were just released.
    r->world->updateBodySettings(*r);
    b.setLinearVelocity(b.getLinearVelocity() * freeLinear(c));
    b.setAngularVelocity(b.getAngularVelocity() * freeAngular(c));
    b.activate(true);
}

bool appliedCenterOfMass(BodyId id, Vec3& local) {
    BodyRec* r = lookUp(id, "centerOfMass");
    if (!r) return false;
    local = r->comApplied;
    return true;
}

void centerOfMassChanged(BodyId id, bool set, Vec3 local) {
    BodyRec* r = lookUp(id, "setCenterOfMass");
    if (!r) return;
    // The same centre the shape was built for needs no rebuild (see setCenterOfMass).
    constexpr float kSameCentre = 1e-3f;
    // Squares are compared, so the limit is 1e-6: a shift of 0.0005 (2.5e-7) is ignored and one of
    // 0.002 (4e-6) rebuilds. Going back to the colliders' centre, or setting one where none was
    // set before, rebuilds whatever the distance.
    if (set && r->comWasSet && (r->comApplied - local).sqrLength() < kSameCentre * kSameCentre)
        return;
    // This only marks the work. live() flushes when it finds shapeDirty, so the next query or
    // force through it already sees the new centre.
    r->shapeDirty = true;
    r->world->anyDirty = true;
}

bool worldCenterOfMass(BodyId id, Vec3& world) {
    btRigidBody* b = live(id, "worldCenterOfMass");
    if (!b) return false;
    world = wf(b->getCenterOfMassPosition());
    return true;
}

Vec3 velocity(BodyId id) {
    btRigidBody* b = live(id, "velocity");
    return b ? wf(b->getLinearVelocity()) : Vec3{};
}

void setVelocity(BodyId id, Vec3 v, RigidbodyConstraints c) {
    btRigidBody* b = driven(id, "setVelocity");
    if (!b) return;
    // Setting a velocity directly goes past the solver, so the frozen axes have to be masked out
    // here.
    b->setLinearVelocity(bt(v) * freeLinear(c));
    // A zero velocity does not wake the body, so stopping one that sleeps leaves it asleep.
    if (v.sqrLength() > 0) b->activate(true);
}

Vec3 angularVelocity(BodyId id) {
    btRigidBody* b = live(id, "angularVelocity");
    return b ? wf(b->getAngularVelocity()) : Vec3{};
}

void setAngularVelocity(BodyId id, Vec3 w, RigidbodyConstraints c, float maxW) {
    btRigidBody* b = driven(id, "setAngularVelocity");
    if (!b) return;
    btVector3 ww = bt(w) * freeAngular(c);
    // The cap comes after the mask, so frozen axes do not use up part of the limit, and scaling
    // keeps the direction: (0, 6, 8) has length 10 and becomes (0, 3, 4) under a limit of 5. An
    // infinite limit means no cap.
    if (std::isfinite(maxW) && ww.length() > maxW) ww *= maxW / ww.length();
    b->setAngularVelocity(ww);
    if (w.sqrLength() > 0) b->activate(true);
}

Vec3 pointVelocity(BodyId id, Vec3 p) {
    btRigidBody* b = live(id, "getPointVelocity");
    if (!b || !p.isFinite()) return {};
    // Despite its name, the Bullet call takes an offset from the centre of mass in world axes, and
    // returns the linear velocity plus the spin crossed with that offset.
    return wf(b->getVelocityInLocalPoint(bt(p) - b->getCenterOfMassPosition()));
}

bool pose(BodyId id, Vec3& position, Quat& rotation) {
    BodyRec* r = lookUp(id, "position");
    btRigidBody* b = live(r);
    if (!b) return false;
    const btTransform& f = b->getWorldTransform();
    // The Bullet frame sits at the centre of mass, so the rotated offset is taken off to get the
    // object's own position: an unrotated frame at (5, 1, 0) with comU (0, 1, 0) gives (5, 0, 0).
    position = wf(f.getOrigin() - f.getBasis() * r->comU);
    rotation = wf(f.getRotation());
    return true;
}

void place(BodyId id) {
    BodyRec* r = lookUp(id, "setPosition");
    btRigidBody* b = live(r);
    if (!b) return;
    // live() has already flushed a dirty shape, so comApplied is current when the frame is
    // computed from it. Velocities are not touched; the body carries on with them from the new
    // place.
    btTransform f = r->world->bodyFrameFromTransform(*r);
    b->setWorldTransform(f);
    // Bullet keeps a second transform for interpolation; left at the old pose, it would blend the
    // jump into a slide.
    b->setInterpolationWorldTransform(f);
    b->activate(true);
    r->version = r->comp->transform().version();
    r->interpValid = false;
}

bool queueMove(BodyId id, const Vec3* position, const Quat* rotation) {
    BodyRec* r = lookUp(id, "movePosition");
    if (!r) return false;
    // Only the first call before a step fills in the target and queues the record. Later ones
    // overwrite just the part they are given, so a position and a rotation set separately merge
    // into one move.
    if (!r->pendingMove) {
        // Starts from the pose it has now: the simulated one, else its transform's.
        Transform& t = r->comp->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        // The result is ignored on purpose: when the body is not simulated, p and q keep the
        // transform's values.
        pose(id, p, q);
        r->moveTarget = btTransform(bt(q), bt(p));
        r->world->moves.push_back(r);
    }
    if (position) r->moveTarget.setOrigin(bt(*position));
    if (rotation) r->moveTarget.setRotation(bt(rotation->normalized()));
    r->pendingMove = true;
    return true;
}

// Forces are collected until the step, while impulses change the velocity at once. Bullet divides
// both by the mass, so multiplying by it first cancels it: an acceleration of 10 on a mass of 2 is
// applied as a force of 20. `mass` must therefore be the body's own.
void addForce(BodyId id, Vec3 force, ForceMode mode, float mass) {
    btRigidBody* b = driven(id, "addForce");
    if (!b) return;
    btVector3 f = bt(force);
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            b->applyCentralForce(f * mass);
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            b->applyCentralImpulse(f * mass);
            break;
    }
    b->activate(true);
}

void addTorque(BodyId id, Vec3 torque, ForceMode mode) {
    btRigidBody* b = driven(id, "addTorque");
    if (!b) return;
    btVector3 t = bt(torque);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
        // Inertia differs from axis to axis, so the whole tensor takes the part that mass plays in
        // addForce.
        case ForceMode::Acceleration:
            b->applyTorque(inertiaTimes(*b, t));
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b->applyTorqueImpulse(inertiaTimes(*b, t));
            break;
    }
    b->activate(true);
}

void addForceAtPosition(BodyId id, Vec3 force, Vec3 position, ForceMode mode, float mass) {
    btRigidBody* b = driven(id, "addForceAtPosition");
    if (!b) return;
    btVector3 f = bt(force);
    // The offset is in world axes from the centre of mass. Bullet adds the torque rel x f to the
    // push: f (0, 6, 0) at rel (1, 0, 0) also turns the body with (0, 0, 6).
    btVector3 rel = bt(position) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            // The mass cancels for the linear part only; the turn that results still depends on
            // the body's inertia.
            b->applyForce(f * mass, rel);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            b->applyImpulse(f * mass, rel);
            break;
    }
    b->activate(true);
}

int sleepState(BodyId id) {
    BodyRec* r = lookUp(id, "isSleeping");
    // Nothing is flushed here, so a body still waiting to be built answers -1.
    if (!r || !r->body || !r->inWorld) return -1;
    return r->body->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
}

void sleep(BodyId id) {
    BodyRec* r = lookUp(id, "sleep");
    if (!r || !r->body || !r->inWorld) return;
    btRigidBody& b = *r->body;
    // The velocities are cleared first so that the body does not resume its old motion when it is
    // woken.
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setActivationState(ISLAND_SLEEPING);
}

void wakeUp(BodyId id) {
    BodyRec* r = lookUp(id, "wakeUp");
    // The argument forces activation, which Bullet otherwise refuses for static and kinematic
    // bodies; the call also restarts the body's sleep timer.
    if (r && r->body && r->inWorld) r->body->activate(true);
}

}  // namespace body

// ---- colliders -------------------------------------------------------------------------------

namespace collider {

void triggerChanged(ColliderId id) {
    // Being a trigger decides whether the collider counts towards its body's shape, so this is a
    // change of topology and not only of one shape.
    if (ColliderRec* r = lookUp(id, "setTrigger")) r->world->markTopology();
}

void shapeChanged(ColliderId id) {
    ColliderRec* r = lookUp(id, "a shape setting");
    if (!r) return;
    r->shapeDirty = true;
    // A solid collider is part of its body's shape, so the body has to be rebuilt with it. A
    // trigger is not, and leaves the body alone.
    if (r->body && !r->trigger) r->body->shapeDirty = true;
    r->world->anyDirty = true;
}

Rigidbody* attachedBody(ColliderId id) {
    ColliderRec* r = lookUp(id, "attachedRigidbody");
    if (!r) return nullptr;
    // Which body a collider belongs to depends on the topology alone, so other pending changes do
    // not force a flush here.
    if (r->world->topologyDirty) r->world->flush();
    return r->body ? r->body->comp : nullptr;
}

bool bounds(ColliderId id, Aabb& box) {
    ColliderRec* r = lookUp(id, "bounds");
    if (!r) return false;
    r->world->flush();
    // Even after a flush the shape can be null: buildShape() rejects bad dimensions and builds
    // none for wheels.
    if (!r->shape) return false;
    btVector3 lo, hi;
    // The frame comes from the collider's transform, not from the Bullet body, so the box follows
    // the transform's current pose.
    r->shape->getAabb(r->world->colliderFrame(*r), lo, hi);
    box = {wf(lo), wf(hi)};
    return true;
}

}  // namespace collider

// ---- joints ----------------------------------------------------------------------------------

namespace joint {

void framesChanged(JointId id, bool bodiesChanged) {
    JointRec* r = lookUp(id, bodiesChanged ? "setConnectedBody" : "setAnchor");
    if (!r) return;
    // Dropping the known frames as well as the constraint makes the rebuild take new ones; only a
    // change of bodies also affects the topology.
    r->framesKnown = false;
    r->world->destroyJointConstraint(*r);
    if (bodiesChanged) r->world->markTopology();
}

void collisionChanged(JointId id) {
    // Bullet takes the collision flag when a constraint is added, so the constraint has to be made
    // again. framesKnown is left alone, so a changed flag does not move the anchors.
    if (JointRec* r = lookUp(id, "setEnableCollision")) r->world->destroyJointConstraint(*r);
}

void limitsChanged(JointId id) {
    if (JointRec* r = lookUp(id, "a joint limit")) r->world->applyJointLimits(*r);
}

}  // namespace joint

}  // namespace wf::physics_detail
