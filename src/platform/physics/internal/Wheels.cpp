// The wheel model (see WheelCollider.h): suspension and tyre forces on ray casts.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/internal/WheelSolve.h"
#include "platform/physics/internal/World.h"

namespace wf::physics_detail {

namespace {

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Speed (m/s, rad/s) under which a car resting on a body lets it sleep.
constexpr float kWakeSpeed = 0.2f;

// wrapAngle360 leaves an angle already in [0, 360) as it is; a wheel turns less than a turn a
// step, so that is nearly every step.
float wrapSpin(float degrees) {
    return degrees >= 0.0f && degrees < 360.0f ? degrees : wrapAngle360(degrees);
}

}  // namespace

void World::runWheels(float dt) {
    // A resting body stays asleep unless one of its wheels on the ground is driven. That is
    // settled for the whole body before any wheel runs: a wheel that ran while its body still
    // slept would give no support in the step the body wakes, and the car would lurch.
    for (auto& wp : wheels) {
        WheelRec& w = *wp;
        if (!w.body || !w.body->inWorld || w.body->kinematic) continue;
        btRigidBody& body = *w.body->body;
        if (body.getActivationState() == ISLAND_SLEEPING && w.comp->grounded_ &&
            finiteOr(w.comp->motorTorque, 0.0f) != 0.0f)
            body.activate(true);
    }
    for (auto& wp : wheels) {
        WheelRec& w = *wp;
        WheelCollider& wc = *w.comp;
        if (!w.body) {
            if (!w.warned) {
                log::error("WheelCollider on " + wc.gameObject().path() +
                           " has no Rigidbody on its object or an ancestor; it does nothing");
                w.warned = true;
            }
            wc.grounded_ = false;
            continue;
        }
        if (!w.body->inWorld || w.body->kinematic) {
            wc.grounded_ = false;
            continue;
        }
        runWheel(w, dt);
    }
}

void World::runWheel(WheelRec& w, float dt) {
    WheelCollider& wc = *w.comp;
    BodyRec& b = *w.body;
    btRigidBody& body = *b.body;
    if (body.getActivationState() == ISLAND_SLEEPING) {  // and none of its wheels drives it
        wc.omega_ = 0.0f;
        wc.rpm_ = 0.0f;
        return;
    }

    WheelSettings ws;
    ws.radius = wc.radius;
    ws.suspensionDistance = wc.suspensionDistance;
    ws.mass = wc.mass;
    ws.dampingRate = wc.wheelDampingRate;
    ws.motorTorque = wc.motorTorque;
    ws.brakeTorque = wc.brakeTorque;
    ws.steerAngle = wc.steerAngle;
    ws.spring = &wc.suspensionSpring;
    ws.forwardFriction = &wc.forwardFriction;
    ws.sidewaysFriction = &wc.sidewaysFriction;
    ws.substepThreshold = wc.substepThreshold_;
    ws.stepsBelow = wc.stepsBelow_;
    ws.stepsAbove = wc.stepsAbove_;
    // The wheel's world frame worked out from its parent's as its transform would, without
    // building the wheel's own matrix: the body's pose has just moved it, and nothing in the
    // step reads it.
    const Transform& t = wc.transform();
    const Transform* parent = t.parent();
    const Quat rotation = parent ? parent->rotation() * t.localRotation() : t.localRotation();
    const Vec3 worldScale = parent ? scale(parent->lossyScale(), t.localScale()) : t.localScale();
    const WheelSize size = wheelSize(ws, worldScale.y);

    WheelPlace at;
    at.dt = dt;
    at.up = rotation * Vec3::up();
    at.forward = rotation * Vec3::forward();
    at.gravity = gravity;
    at.bodyMass = b.comp->mass();
    at.wheelsOnBody = static_cast<int>(b.wheels.size());
    Vec3 center = wc.center() == Vec3::zero() ? t.position() : t.transformPoint(wc.center());
    RaycastOptions ro;
    // From the suspension origin: ground above it (or around it: the ray starts inside) is the
    // chassis' business, not the wheel's.
    ro.maxDistance = size.suspension + size.radius;
    ro.layerMask = matrix[validLayer(wc.gameObject().layer())];
    ro.ignoreBody = b.comp;
    RaycastHit hit;
    at.hit = raycast(center, -at.up, hit, ro);
    BodyRec* ground = nullptr;
    if (at.hit) {
        at.distance = hit.distance;
        at.point = hit.point;
        at.normal = hit.normal;
        ColliderRec* groundCollider = hit.collider ? colliders.get(hit.collider->id_) : nullptr;
        ground = groundCollider ? groundCollider->body : nullptr;
        if (ground && ground->inWorld) at.ground = ground->body.get();
    }

    WheelResult r;
    solveWheel(ws, size, at, body, wc.omega_, r);
    wc.grounded_ = r.grounded;
    wc.travel_ = r.travel;
    if (r.grounded) {
        if (r.push) body.applyForce(bt(r.force), r.arm);
        if (r.push && at.ground && !ground->kinematic) {
            btRigidBody& groundBody = *at.ground;
            // Wake what the car stands on only while the car moves or drives it.
            if (size.motor != 0.0f || body.getLinearVelocity().length() > kWakeSpeed ||
                body.getAngularVelocity().length() > kWakeSpeed)
                groundBody.activate(true);
            groundBody.applyForce(bt(-r.force), bt(r.point) - groundBody.getCenterOfMassPosition());
        }
        wc.hit_.point = r.point;
        wc.hit_.normal = r.normal;
        wc.hit_.forwardDir = r.forward;
        wc.hit_.sidewaysDir = r.sideways;
        wc.hit_.force = r.load;
        wc.hit_.forwardSlip = r.forwardSlip;
        wc.hit_.sidewaysSlip = r.sidewaysSlip;
        if (wc.hitCollider_.get() != hit.collider) wc.hitCollider_ = hit.collider;
    }
    wc.rpm_ = wc.omega_ * 60.0f / (2.0f * kPi);
    wc.spinDeg_ = wrapSpin(wc.spinDeg_ + wc.omega_ * dt * kRad2Deg);
}

}  // namespace wf::physics_detail
