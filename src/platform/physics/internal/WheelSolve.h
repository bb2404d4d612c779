// Internal: the arithmetic of one wheel for one step, on a Bullet body alone: its size from its
// settings, then the suspension force, the tyre frame, and slip and friction solved in sub-steps.
// The wheel model calls it with what it reads from its components and its ray; the physics
// benchmark's bare Bullet world calls it straight on its own btRigidBody, so both do the same
// wheel work.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "platform/core/Math.h"
#include "platform/physics/WheelCollider.h"

namespace wf::physics_detail {

// A wheel's settings as they stand (any values: the solve makes them safe).
struct WheelSettings {
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    float mass = 20.0f;
    float dampingRate = 0.25f;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;
    const JointSpring* spring = nullptr;
    const WheelFrictionCurve* forwardFriction = nullptr;
    const WheelFrictionCurve* sidewaysFriction = nullptr;
    float substepThreshold = 10.0f;
    int stepsBelow = 5;
    int stepsAbove = 5;
};

// What the settings make of the wheel this step, at its transform's scale.
struct WheelSize {
    float radius;
    float suspension;  // travel, m
    float inertia;
    float damping;
    float motor;
    float brake;
};
WheelSize wheelSize(const WheelSettings& s, float scaleY);

// Where the wheel is and what its ray met.
struct WheelPlace {
    float dt = 0.0f;
    Vec3 up;       // the wheel's up
    Vec3 forward;  // the wheel's forward, before steering
    Vec3 gravity;
    float bodyMass = 0.0f;
    int wheelsOnBody = 1;
    bool hit = false;  // the ray met something; the rest only then
    float distance = 0.0f;
    Vec3 point;
    Vec3 normal;
    btRigidBody* ground = nullptr;  // the body it stands on, if any
};

// What a step of the wheel gives.
struct WheelResult {
    bool grounded = false;
    float travel = 0.0f;  // how far the wheel hangs below the top of its travel, m
    Vec3 point, normal, forward, sideways;
    float load = 0.0f;  // suspension force, N
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Vec3 force;         // on the body at `point`; the ground takes the opposite
    btVector3 arm;      // from the body's centre of mass to `point`
    bool push = false;  // the force is worth a step's push
};

// One step of the wheel on `body`: spins `omega` (rad/s) on and works out the force. Applies
// nothing.
void solveWheel(const WheelSettings& s, const WheelSize& size, const WheelPlace& at,
                const btRigidBody& body, float& omega, WheelResult& out);

}  // namespace wf::physics_detail
