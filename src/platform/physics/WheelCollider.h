// A wheel on a ray: suspension and tyre forces applied to the attached body each physics step.
//
// Model (our own, on ray casts):
// - Suspension: a ray from the wheel centre at full compression along the wheel's down axis,
//   reaching suspension distance + radius, ignoring the wheel's own body and triggers. Ground
//   above that origin (or around it) is left to the body's colliders; so is a surface whose
//   normal leans more than about 85 degrees from the wheel's up. The spring carries the body's
//   share of the weight (mass / wheels of the body) when the wheel sits at targetPosition
//   (0 = fully extended, 1 = fully compressed) and adds spring * (compression - target), up to
//   full compression; the ground takes it along its normal (scaled by the cosine between the
//   normal and the wheel's up). The damper acts on the speed along the normal and never more
//   than stops it in a step; the force never pulls, and a bump stop takes the rest of the
//   approach of a wheel pushed past full compression without pushing the body back out.
// - A sleeping body stays asleep unless a wheel on the ground is driven; a wheel whose force is
//   negligible applies nothing.
// - Tyre: the wheel spins under motor torque, brake torque and the ground's reaction (inertia
//   0.5 * mass * radius^2). The contact works like static friction up to the peak of the friction
//   curve times the load (extremumValue * stiffness * load); beyond the extremum slip it slides
//   and the force follows the curve down to the asymptote. Forward slip = (ground speed - wheel
//   surface speed) / the larger of the two (negative while accelerating, positive while braking);
//   sideways slip = lateral speed / contact speed (positive sliding to the right). Both are solved
//   in sub-steps (configureVehicleSubsteps) so stiff tyres stay stable.
// - Forces act at the contact point; the ground body, when dynamic, gets the reaction.
// Angles in degrees; torques in N*m; rpm in revolutions per minute.
#pragma once

#include "platform/physics/Collider.h"

namespace wf {

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
    // Force per unit load at a slip (stiffness included).
    float evaluate(float slip) const;
    void visitFields(FieldVisitor& v);
};

struct JointSpring {
    float spring = 35000.0f;
    float damper = 4500.0f;
    float targetPosition = 0.5f;
    void visitFields(FieldVisitor& v);
};

struct WheelHit {
    Vec3 point;
    Vec3 normal;
    Vec3 forwardDir;
    Vec3 sidewaysDir;
    float force = 0.0f;  // suspension force, N
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;  // null once that collider is gone
};

class WheelCollider : public Collider {
    WF_COMPONENT(WheelCollider)
public:
    ~WheelCollider() override;
    ColliderShape shapeType() const override { return ColliderShape::Wheel; }
    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;

    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring;
    float mass = 20.0f;
    float wheelDampingRate = 0.25f;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;

    float rpm() const { return rpm_; }
    bool isGrounded() const { return grounded_; }
    // False (and `hit` untouched) while the wheel is in the air.
    bool getGroundHit(WheelHit& hit) const;
    // Pose of the visible wheel: suspension travel, steering and spin.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    // Sub-steps of the tyre solve: `stepsBelow` while the body is slower than speedThreshold
    // (m/s), `stepsAbove` otherwise (each at least 1).
    void configureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);

private:
    friend struct physics_detail::Registration;
    friend struct physics_detail::World;
    float rpm_ = 0.0f;
    float omega_ = 0.0f;  // rad/s
    float spinDeg_ = 0.0f;
    float travel_ = 0.0f;  // how far the wheel hangs below the top of its travel, m
    bool grounded_ = false;
    WheelHit hit_;
    Ref<Collider> hitCollider_;
    float substepThreshold_ = 10.0f;
    int stepsBelow_ = 5;
    int stepsAbove_ = 5;
    WheelId wheelId_;
};

}  // namespace wf
