/*
 * Covers the side of a wheel that runs outside the tyre and suspension solve: the friction curve,
 * the fields shown to a visitor, joining and leaving the physics world, and reading back contact
 * and pose. Grounding, travel and spin are read here as stored state, and onDisable clears the
 * grounded flag.
 */
#include "platform/physics/WheelCollider.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/physics/internal/Server.h"

namespace wf {

float WheelFrictionCurve::evaluate(float slip) const {
    float s = std::fabs(slip);
    // Keeps the rising branch from dividing by zero when extremumSlip is 0.
    float ext = std::max(extremumSlip, 1e-4f);
    float value;
    if (s <= ext) {
        value = extremumValue * s / ext;
    } else if (s >= asymptoteSlip || asymptoteSlip <= ext) {
        // An asymptote at or before the peak skips the blend, whose divisor would be zero or
        // negative.
        value = asymptoteValue;
    } else {
        float t = (s - ext) / (asymptoteSlip - ext);
        // Smooth blend from peak to asymptote. With the default curve, slip 0.6 gives t = 0.5, a
        // weight of 0.5 and a value of 0.75.
        value = extremumValue + (asymptoteValue - extremumValue) * t * t * (3.0f - 2.0f * t);
    }
    float v = value * stiffness;
    return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
}

void WheelFrictionCurve::visitFields(FieldVisitor& v) {
    v.field("extremumSlip", extremumSlip);
    v.field("extremumValue", extremumValue);
    v.field("asymptoteSlip", asymptoteSlip);
    v.field("asymptoteValue", asymptoteValue);
    v.field("stiffness", stiffness);
}

void JointSpring::visitFields(FieldVisitor& v) {
    v.field("spring", spring);
    v.field("damper", damper);
    v.field("targetPosition", targetPosition);
}

WheelCollider::~WheelCollider() = default;

void WheelCollider::visitFields(FieldVisitor& v) {
    v.field("center", center_);
    v.field("radius", radius);
    v.field("suspensionDistance", suspensionDistance);
    v.field("suspensionSpring", suspensionSpring);
    v.field("mass", mass);
    v.field("wheelDampingRate", wheelDampingRate);
    v.field("forwardFriction", forwardFriction);
    v.field("sidewaysFriction", sidewaysFriction);
    v.field("motorTorque", motorTorque);
    v.field("brakeTorque", brakeTorque);
    v.field("steerAngle", steerAngle);
}

void WheelCollider::onEnable() {
    physics_detail::Registration::join(*this);
}

void WheelCollider::onDisable() {
    // No handle means there is no registration to undo.
    if (!wheelId_) return;
    physics_detail::Registration::leave(*this);
    grounded_ = false;
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    // Resolved at each call, so a collider destroyed since the last step comes out as null.
    hit.collider = hitCollider_.get();
    return true;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    position = t.transformPoint(center_) - t.up() * travel_;
    // Unsteered (+0 degrees) is exactly the identity; the vehicles ask for every wheel's pose
    // every frame.
    Quat steer = steerAngle == 0.0f && !std::signbit(steerAngle)
                     ? Quat::identity()
                     : Quat::angleAxis(steerAngle, Vec3::up());
    // Spin applies first, about the wheel's own axle, then steering, then the object's rotation;
    // another order would tilt the axle as the wheel rolls.
    rotation = t.rotation() * steer * Quat::angleAxis(spinDeg_, Vec3::right());
}

void WheelCollider::configureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove) {
    if (!std::isfinite(speedThreshold) || stepsBelow < 1 || stepsAbove < 1) {
        log::error("WheelCollider.configureVehicleSubsteps on " + gameObject().path() +
                   ": needs a finite threshold and at least 1 step; ignored");
        return;
    }
    substepThreshold_ = speedThreshold;
    stepsBelow_ = stepsBelow;
    stepsAbove_ = stepsAbove;
}

}  // namespace wf
