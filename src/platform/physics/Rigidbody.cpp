#include "platform/physics/Rigidbody.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/internal/World.h"

namespace wf {

using physics_detail::bt;
using physics_detail::wf;

namespace {

// The live Bullet body, built first when the body was added since the last step.
btRigidBody* live(physics_detail::BodyRec* rec) {
    if (!rec) return nullptr;
    if (!rec->inWorld || rec->shapeDirty) rec->world->flush();
    return rec->inWorld ? rec->body.get() : nullptr;
}

btVector3 freeLinear(RigidbodyConstraints c) {
    return {hasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
            hasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
            hasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
}

btVector3 freeAngular(RigidbodyConstraints c) {
    return {hasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            hasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            hasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

// World inertia tensor times a world vector.
btVector3 inertiaTimes(const btRigidBody& b, const btVector3& v) {
    const btMatrix3x3& r = b.getWorldTransform().getBasis();
    btVector3 local = r.transpose() * v;
    btVector3 inv = b.getInvInertiaDiagLocal();
    btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                     inv.z() > 0 ? local.z() / inv.z() : 0);
    return r * scaled;
}

}  // namespace

Rigidbody::~Rigidbody() = default;

void Rigidbody::visitFields(FieldVisitor& v) {
    v.field("mass", mass_);
    v.field("drag", drag_);
    v.field("angularDrag", angularDrag_);
    v.field("useGravity", useGravity_);
    v.field("isKinematic", isKinematic_);
    v.field("constraints", constraints_);
    v.field("maxAngularVelocity", maxAngularVelocity_);
    v.field("interpolation", interpolation_);
}

void Rigidbody::onEnable() {
    if (auto* w = physics_detail::currentWorld())
        w->addBody(this);
    else
        physics_detail::reportNoSystem(*this);
}

void Rigidbody::onDisable() {
    if (rec_) rec_->world->removeBody(this);
}

bool Rigidbody::guard(bool ok, const char* what) {
    if (ok) return true;
    double now = time::unscaledTime();
    if (now - lastGuardLog_ >= 1.0) {
        lastGuardLog_ = now;
        log::error(std::string("Rigidbody.") + what + " on " + gameObject().path() +
                   ": dropped a non-finite value");
    }
    return false;
}

// ---- settings --------------------------------------------------------------------------------

void Rigidbody::setMass(float m) {
    if (!guard(std::isfinite(m), "setMass")) return;
    mass_ = m;
    if (rec_ && rec_->body) rec_->world->updateMass(*rec_);
}

void Rigidbody::setDrag(float d) {
    if (!guard(std::isfinite(d), "setDrag")) return;
    drag_ = std::max(d, 0.0f);
    if (rec_) rec_->world->updateBodySettings(*rec_);
}

void Rigidbody::setAngularDrag(float d) {
    if (!guard(std::isfinite(d), "setAngularDrag")) return;
    angularDrag_ = std::max(d, 0.0f);
    if (rec_) rec_->world->updateBodySettings(*rec_);
}

void Rigidbody::setUseGravity(bool g) {
    if (g == useGravity_) return;
    useGravity_ = g;
    if (rec_) rec_->world->updateBodySettings(*rec_);
    if (rec_ && rec_->body) rec_->body->activate(true);
}

void Rigidbody::setKinematic(bool k) {
    if (k == isKinematic_) return;
    isKinematic_ = k;
    if (rec_ && rec_->body) rec_->world->updateMass(*rec_);
}

void Rigidbody::setConstraints(RigidbodyConstraints c) {
    // The same constraints again change nothing; waking the body for them would keep a resting
    // vehicle (and all it touches) awake for as long as its contact handler repeats them.
    if (c == constraints_) return;
    constraints_ = c;
    if (btRigidBody* b = rec_ && rec_->body ? rec_->body.get() : nullptr) {
        rec_->world->updateBodySettings(*rec_);
        // Frozen axes stop at once rather than coasting.
        b->setLinearVelocity(b->getLinearVelocity() * freeLinear(c));
        b->setAngularVelocity(b->getAngularVelocity() * freeAngular(c));
        b->activate(true);
    }
}

void Rigidbody::setMaxAngularVelocity(float w) {
    if (!guard(!std::isnan(w), "setMaxAngularVelocity")) return;
    maxAngularVelocity_ = std::max(w, 0.0f);
}

Vec3 Rigidbody::centerOfMass() const {
    if (comSet_) return com_;
    return rec_ ? rec_->comApplied : Vec3{};
}

void Rigidbody::setCenterOfMass(Vec3 local) {
    if (!guard(local.isFinite(), "setCenterOfMass")) return;
    // Vehicles set it every frame from a marker; the round trip through the world transform
    // moves it by float noise, and each real change rebuilds the body. Below a millimetre it
    // is the same centre.
    constexpr float kSameCentre = 1e-3f;
    auto same = [&](Vec3 a) { return (a - local).sqrLength() < kSameCentre * kSameCentre; };
    if (comSet_ && same(com_)) return;
    comSet_ = true;
    com_ = local;
    if (rec_ && !(rec_->comWasSet && same(rec_->comApplied))) {
        rec_->shapeDirty = true;
        rec_->world->anyDirty = true;
    }
}

void Rigidbody::resetCenterOfMass() {
    if (!comSet_) return;
    comSet_ = false;
    if (rec_) {
        rec_->shapeDirty = true;
        rec_->world->anyDirty = true;
    }
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (btRigidBody* b = live(rec_)) return wf(b->getCenterOfMassPosition());
    return transform().transformPoint(centerOfMass());
}

// ---- state -----------------------------------------------------------------------------------

Vec3 Rigidbody::velocity() const {
    btRigidBody* b = live(rec_);
    return b ? wf(b->getLinearVelocity()) : Vec3{};
}

void Rigidbody::setVelocity(Vec3 v) {
    if (!guard(v.isFinite(), "setVelocity")) return;
    btRigidBody* b = live(rec_);
    if (!b || rec_->kinematic) return;
    b->setLinearVelocity(bt(v) * freeLinear(constraints_));
    if (v.sqrLength() > 0) b->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    btRigidBody* b = live(rec_);
    return b ? wf(b->getAngularVelocity()) : Vec3{};
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (!guard(w.isFinite(), "setAngularVelocity")) return;
    btRigidBody* b = live(rec_);
    if (!b || rec_->kinematic) return;
    btVector3 ww = bt(w) * freeAngular(constraints_);
    if (std::isfinite(maxAngularVelocity_) && ww.length() > maxAngularVelocity_)
        ww *= maxAngularVelocity_ / ww.length();
    b->setAngularVelocity(ww);
    if (w.sqrLength() > 0) b->activate(true);
}

Vec3 Rigidbody::getPointVelocity(Vec3 p) const {
    btRigidBody* b = live(rec_);
    if (!b || !p.isFinite()) return {};
    return wf(b->getVelocityInLocalPoint(bt(p) - b->getCenterOfMassPosition()));
}

Vec3 Rigidbody::position() const {
    btRigidBody* b = live(rec_);
    if (!b) return transform().position();
    const btTransform& f = b->getWorldTransform();
    return wf(f.getOrigin() - f.getBasis() * rec_->comU);
}

Quat Rigidbody::rotation() const {
    btRigidBody* b = live(rec_);
    return b ? wf(b->getWorldTransform().getRotation()) : transform().rotation();
}

namespace {
void placeBody(physics_detail::BodyRec* rec, Transform& t) {
    btRigidBody* b = live(rec);
    if (!b) return;
    btTransform f = rec->world->bodyFrameFromTransform(*rec);
    b->setWorldTransform(f);
    b->setInterpolationWorldTransform(f);
    b->activate(true);
    rec->version = t.version();
    rec->interpValid = false;
}
}  // namespace

void Rigidbody::setPosition(Vec3 p) {
    if (!guard(p.isFinite(), "setPosition")) return;
    transform().setPosition(p);
    placeBody(rec_, transform());
}

void Rigidbody::setRotation(Quat q) {
    if (!guard(q.isFinite(), "setRotation")) return;
    transform().setRotation(q);
    placeBody(rec_, transform());
}

void Rigidbody::movePosition(Vec3 p) {
    if (!guard(p.isFinite(), "movePosition")) return;
    if (!rec_) {
        transform().setPosition(p);
        return;
    }
    if (!rec_->pendingMove) {
        rec_->moveTarget = btTransform(bt(rotation()), bt(position()));
        rec_->world->moves.push_back(rec_);
    }
    rec_->moveTarget.setOrigin(bt(p));
    rec_->pendingMove = true;
}

void Rigidbody::moveRotation(Quat q) {
    if (!guard(q.isFinite(), "moveRotation")) return;
    if (!rec_) {
        transform().setRotation(q);
        return;
    }
    if (!rec_->pendingMove) {
        rec_->moveTarget = btTransform(bt(rotation()), bt(position()));
        rec_->world->moves.push_back(rec_);
    }
    rec_->moveTarget.setRotation(bt(q.normalized()));
    rec_->pendingMove = true;
}

// ---- forces ----------------------------------------------------------------------------------

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (!guard(force.isFinite(), "addForce")) return;
    btRigidBody* b = live(rec_);
    if (!b || rec_->kinematic) return;
    btVector3 f = bt(force);
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            b->applyCentralForce(f * mass_);
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            b->applyCentralImpulse(f * mass_);
            break;
    }
    b->activate(true);
}

void Rigidbody::addRelativeForce(Vec3 force, ForceMode mode) {
    if (!guard(force.isFinite(), "addRelativeForce")) return;
    addForce(rotation() * force, mode);
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
    if (!guard(torque.isFinite(), "addTorque")) return;
    btRigidBody* b = live(rec_);
    if (!b || rec_->kinematic) return;
    btVector3 t = bt(torque);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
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

void Rigidbody::addRelativeTorque(Vec3 torque, ForceMode mode) {
    if (!guard(torque.isFinite(), "addRelativeTorque")) return;
    addTorque(rotation() * torque, mode);
}

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    if (!guard(force.isFinite() && position.isFinite(), "addForceAtPosition")) return;
    btRigidBody* b = live(rec_);
    if (!b || rec_->kinematic) return;
    btVector3 f = bt(force);
    btVector3 rel = bt(position) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            b->applyForce(f * mass_, rel);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            b->applyImpulse(f * mass_, rel);
            break;
    }
    b->activate(true);
}

// ---- sleep -----------------------------------------------------------------------------------

bool Rigidbody::isSleeping() const {
    if (rec_ && rec_->body && rec_->inWorld)
        return rec_->body->getActivationState() == ISLAND_SLEEPING;
    return startAsleep_;
}

void Rigidbody::sleep() {
    startAsleep_ = true;
    if (rec_ && rec_->body && rec_->inWorld) {
        btRigidBody& b = *rec_->body;
        b.setLinearVelocity(btVector3(0, 0, 0));
        b.setAngularVelocity(btVector3(0, 0, 0));
        b.setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::wakeUp() {
    startAsleep_ = false;
    if (rec_ && rec_->body && rec_->inWorld) rec_->body->activate(true);
}

}  // namespace wf
