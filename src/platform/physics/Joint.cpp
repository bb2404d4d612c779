/*
 * Joint components hold the settings of a constraint between bodies, and the setters here store a
 * value first and then hand the joint's id to the physics world so a live joint can follow.
 * Registration starts on enable and ends on disable. The base class covers what all joints share,
 * while ConfigurableJoint adds a motion for each of six axes and the limits that go with them,
 * exposed through the virtual motion() and limits().
 */
#include "platform/physics/Joint.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/physics/internal/Server.h"

namespace wf {

Joint::~Joint() = default;

void Joint::visitFields(FieldVisitor& v) {
    v.field("connectedBody", connectedBody_);
    v.field("anchor", anchor_);
    v.field("breakForce", breakForce_);
    v.field("breakTorque", breakTorque_);
    v.field("enableCollision", enableCollision_);
}

// A joint that has broken stays out of the world, so switching its component off and on does not
// bring the constraint back.
void Joint::onEnable() {
    if (broken_) return;
    physics_detail::Registration::join(*this);
}

void Joint::onDisable() {
    physics_detail::Registration::leave(*this);
}

// Null means the world itself. The flag is true here and false in setAnchor, which tells a new
// partner from a mere shift of the frame.
void Joint::setConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    physics_detail::joint::framesChanged(id_, true);
}

void Joint::setAnchor(Vec3 a) {
    if (!a.isFinite()) {
        log::error("Joint on " + gameObject().path() + ": ignored a non-finite anchor");
        return;
    }
    anchor_ = a;
    physics_detail::joint::framesChanged(id_, false);
}

void Joint::setEnableCollision(bool e) {
    enableCollision_ = e;
    physics_detail::joint::collisionChanged(id_);
}

// The base range is zero on every axis, which suits FixedJoint, whose axes are all locked.
void Joint::limits(int, float& low, float& high) const {
    low = 0;
    high = 0;
}

void Joint::motionsChanged() {
    physics_detail::joint::limitsChanged(id_);
}

// The names follow the array order that motion(axis) uses: 0..2 linear, 3..5 angular.
void ConfigurableJoint::visitFields(FieldVisitor& v) {
    Joint::visitFields(v);
    v.field("xMotion", motions_[0]);
    v.field("yMotion", motions_[1]);
    v.field("zMotion", motions_[2]);
    v.field("angularXMotion", motions_[3]);
    v.field("angularYMotion", motions_[4]);
    v.field("angularZMotion", motions_[5]);
    v.field("linearLimit", linearLimit_);
    v.field("lowAngularXLimit", lowAngularXLimit_);
    v.field("highAngularXLimit", highAngularXLimit_);
    v.field("angularYLimit", angularYLimit_);
    v.field("angularZLimit", angularZLimit_);
}

// An axis outside 0..5 answers Locked instead of reading past the array.
ConfigurableJointMotion ConfigurableJoint::motion(int axis) const {
    return axis >= 0 && axis < 6 ? motions_[axis] : ConfigurableJointMotion::Locked;
}

void ConfigurableJoint::setMotion(int axis, ConfigurableJointMotion m) {
    // The same motion again changes nothing and must not wake the bodies (a crash handler
    // sets it on every contact).
    if (axis < 0 || axis >= 6 || motions_[axis] == m) return;
    motions_[axis] = m;
    motionsChanged();
}

// Setters keep values as given and the range is put in order here: a linear limit of -0.5 gives
// -0.5..0.5, x angles of 30 and -10 give -10..30, and a y limit of 120 gives -89..89.
void ConfigurableJoint::limits(int axis, float& low, float& high) const {
    switch (axis) {
        case 0:
        case 1:
        case 2:
            low = -std::fabs(linearLimit_);
            high = std::fabs(linearLimit_);
            break;
        case 3:
            low = std::min(lowAngularXLimit_, highAngularXLimit_);
            high = std::max(lowAngularXLimit_, highAngularXLimit_);
            break;
        case 4:
            // Bullet's middle axis only reaches +-90 degrees.
            high = std::min(std::fabs(angularYLimit_), 89.0f);
            low = -high;
            break;
        default:
            low = -std::fabs(angularZLimit_);
            high = std::fabs(angularZLimit_);
            break;
    }
}

void ConfigurableJoint::setLinearLimit(float l) {
    if (!std::isfinite(l)) return;
    linearLimit_ = l;
    motionsChanged();
}

// Both ends are checked before either is stored, so one bad value cannot leave a half-updated
// pair.
void ConfigurableJoint::setAngularXLimits(float low, float high) {
    if (!std::isfinite(low) || !std::isfinite(high)) return;
    lowAngularXLimit_ = low;
    highAngularXLimit_ = high;
    motionsChanged();
}

void ConfigurableJoint::setAngularYLimit(float l) {
    if (!std::isfinite(l)) return;
    angularYLimit_ = l;
    motionsChanged();
}

void ConfigurableJoint::setAngularZLimit(float l) {
    if (!std::isfinite(l)) return;
    angularZLimit_ = l;
    motionsChanged();
}

}  // namespace wf
