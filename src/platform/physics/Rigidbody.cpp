/*
 * The body component keeps its own settings and reaches the simulated body through its id and the
 * functions in physics_detail::body. Setters reject bad numbers through guard(), store the value
 * and then notify the world, while velocities and forces are passed straight on and not kept here.
 * Several getters ask the world first and fall back to the transform or a stored field when it has
 * no answer.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/internal/Server.h"

namespace wf {

namespace body = physics_detail::body;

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
    physics_detail::Registration::join(*this);
}

void Rigidbody::onDisable() {
    physics_detail::Registration::leave(*this);
}

// Returns `ok` unchanged, so callers can leave early on false. The log time is shared by all
// setters of this body: after a line at 10.0 s, a bad value at 10.4 s is dropped silently and one
// at 11.0 s is logged again. The limit keeps a value that goes bad every frame from flooding the
// log.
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
    body::massChanged(id_);
}

// Negative drag would add speed instead of removing it, so -0.5 is stored as 0.
void Rigidbody::setDrag(float d) {
    if (!guard(std::isfinite(d), "setDrag")) return;
    drag_ = std::max(d, 0.0f);
    body::settingsChanged(id_, false);
}

void Rigidbody::setAngularDrag(float d) {
    if (!guard(std::isfinite(d), "setAngularDrag")) return;
    angularDrag_ = std::max(d, 0.0f);
    body::settingsChanged(id_, false);
}

void Rigidbody::setUseGravity(bool g) {
    if (g == useGravity_) return;
    useGravity_ = g;
    body::settingsChanged(id_, true);
}

// Takes the same path into the world as a new mass. Setting the current state again returns before
// any notification.
void Rigidbody::setKinematic(bool k) {
    if (k == isKinematic_) return;
    isKinematic_ = k;
    body::massChanged(id_);
}

void Rigidbody::setConstraints(RigidbodyConstraints c) {
    // The same constraints again change nothing; waking the body for them would keep a resting
    // vehicle (and all it touches) awake for as long as its contact handler repeats them.
    if (c == constraints_) return;
    constraints_ = c;
    body::constraintsChanged(id_, c);
}

// Only NaN is refused, so infinity is accepted and means no cap. Nothing is sent to the world
// here; setAngularVelocity passes the stored limit along with each new spin.
void Rigidbody::setMaxAngularVelocity(float w) {
    if (!guard(!std::isnan(w), "setMaxAngularVelocity")) return;
    maxAngularVelocity_ = std::max(w, 0.0f);
}

// An explicitly set centre wins, then the one the world applied, then the object's origin.
Vec3 Rigidbody::centerOfMass() const {
    if (comSet_) return com_;
    Vec3 applied;
    return body::appliedCenterOfMass(id_, applied) ? applied : Vec3{};
}

void Rigidbody::setCenterOfMass(Vec3 local) {
    if (!guard(local.isFinite(), "setCenterOfMass")) return;
    // Vehicles set it every frame from a marker; the round trip through the world transform
    // moves it by float noise, and each real change rebuilds the body. Below a millimetre it
    // is the same centre.
    constexpr float kSameCentre = 1e-3f;
    // Compares squared lengths against 1e-6: a shift of 0.0005 gives 2.5e-7 and is ignored, one of
    // 0.002 gives 4e-6 and goes through. The comparison is with the last accepted centre, not the
    // last requested one, so slow drift still takes effect once it adds up to a millimetre.
    auto same = [&](Vec3 a) { return (a - local).sqrLength() < kSameCentre * kSameCentre; };
    if (comSet_ && same(com_)) return;
    comSet_ = true;
    com_ = local;
    body::centerOfMassChanged(id_, true, local);
}

// com_ keeps its old value, but comSet_ decides whether it counts, so the next setCenterOfMass is
// applied even if it asks for the same point.
void Rigidbody::resetCenterOfMass() {
    if (!comSet_) return;
    comSet_ = false;
    body::centerOfMassChanged(id_, false, {});
}

Vec3 Rigidbody::worldCenterOfMass() const {
    Vec3 c;
    if (body::worldCenterOfMass(id_, c)) return c;
    return transform().transformPoint(centerOfMass());
}

// ---- state -----------------------------------------------------------------------------------

Vec3 Rigidbody::velocity() const {
    return body::velocity(id_);
}

// The constraints travel with the value because they are kept in this component.
void Rigidbody::setVelocity(Vec3 v) {
    if (!guard(v.isFinite(), "setVelocity")) return;
    body::setVelocity(id_, v, constraints_);
}

Vec3 Rigidbody::angularVelocity() const {
    return body::angularVelocity(id_);
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (!guard(w.isFinite(), "setAngularVelocity")) return;
    body::setAngularVelocity(id_, w, constraints_, maxAngularVelocity_);
}

Vec3 Rigidbody::getPointVelocity(Vec3 p) const {
    return body::pointVelocity(id_, p);
}

// The world's pose comes first; the transform answers only when there is none for this id.
Vec3 Rigidbody::position() const {
    Vec3 p;
    Quat q;
    return body::pose(id_, p, q) ? p : transform().position();
}

Quat Rigidbody::rotation() const {
    Vec3 p;
    Quat q;
    return body::pose(id_, p, q) ? q : transform().rotation();
}

// The transform must be written before place(), which receives only the id and no pose.
void Rigidbody::setPosition(Vec3 p) {
    if (!guard(p.isFinite(), "setPosition")) return;
    transform().setPosition(p);
    body::place(id_);
}

void Rigidbody::setRotation(Quat q) {
    if (!guard(q.isFinite(), "setRotation")) return;
    transform().setRotation(q);
    body::place(id_);
}

// Unlike setPosition, this queues the move in the world; the null pointer marks the rotation as
// not part of it. If the move cannot be queued, the transform is set at once.
void Rigidbody::movePosition(Vec3 p) {
    if (!guard(p.isFinite(), "movePosition")) return;
    if (!body::queueMove(id_, &p, nullptr)) transform().setPosition(p);
}

void Rigidbody::moveRotation(Quat q) {
    if (!guard(q.isFinite(), "moveRotation")) return;
    if (!body::queueMove(id_, nullptr, &q)) transform().setRotation(q);
}

// ---- forces ----------------------------------------------------------------------------------

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (!guard(force.isFinite(), "addForce")) return;
    body::addForce(id_, force, mode, mass_);
}

// Turns the force from the body's axes into world axes and then follows addForce. Checking before
// the rotation lets the log name the method that was called.
void Rigidbody::addRelativeForce(Vec3 force, ForceMode mode) {
    if (!guard(force.isFinite(), "addRelativeForce")) return;
    addForce(rotation() * force, mode);
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
    if (!guard(torque.isFinite(), "addTorque")) return;
    body::addTorque(id_, torque, mode);
}

void Rigidbody::addRelativeTorque(Vec3 torque, ForceMode mode) {
    if (!guard(torque.isFinite(), "addRelativeTorque")) return;
    addTorque(rotation() * torque, mode);
}

// Both vectors are checked together, so a bad position drops the whole force rather than applying
// it somewhere else.
void Rigidbody::addForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    if (!guard(force.isFinite() && position.isFinite(), "addForceAtPosition")) return;
    body::addForceAtPosition(id_, force, position, mode, mass_);
}

// ---- sleep -----------------------------------------------------------------------------------

bool Rigidbody::isSleeping() const {
    int state = body::sleepState(id_);
    // A negative state means the world has no answer for this body, and the stored wish is
    // reported instead.
    return state < 0 ? startAsleep_ : state == 1;
}

// The wish is stored as well as sent, so isSleeping() also reflects it while the world has no
// state for the body; wakeUp() clears it in the same way.
void Rigidbody::sleep() {
    startAsleep_ = true;
    body::sleep(id_);
}

void Rigidbody::wakeUp() {
    startAsleep_ = false;
    body::wakeUp(id_);
}

}  // namespace wf
