// The wheel model (see WheelCollider.h): suspension and tyre forces on ray casts.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/internal/World.h"

namespace wf::physics_detail {

namespace {

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Contacts whose normal leans more than about 85 degrees from the wheel's up carry nothing.
constexpr float kMinContactCos = 0.08f;
// Velocity change per step (m/s) below which a wheel leaves the body alone.
constexpr float kNegligibleImpulse = 1e-5f;
// Speed (m/s, rad/s) under which a car resting on a body lets it sleep.
constexpr float kWakeSpeed = 0.2f;

float moveTowardsZero(float v, float amount) {
    if (std::fabs(v) <= amount) return 0.0f;
    return v > 0 ? v - amount : v + amount;
}

// The steering turn about the wheel's up. Most wheels never steer: at a zero angle the turn is
// the one Quat::angleAxis gives (its sine is that zero, its cosine one, and the unit axis keeps
// the signs of `up`), without the normalising, sine and cosine.
Quat steerTurn(float degrees, Vec3 up) {
    if (degrees == 0.0f && up.length() >= 1e-5f)
        return {up.x * degrees, up.y * degrees, up.z * degrees, 1.0f};
    return Quat::angleAxis(degrees, up);
}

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
    float motor = finiteOr(wc.motorTorque, 0.0f);
    float brake = std::max(0.0f, finiteOr(wc.brakeTorque, 0.0f));
    if (body.getActivationState() == ISLAND_SLEEPING) {  // and none of its wheels drives it
        wc.omega_ = 0.0f;
        wc.rpm_ = 0.0f;
        return;
    }

    Transform& t = wc.transform();
    float s = std::fabs(t.lossyScale().y);
    float radius = std::max(std::fabs(finiteOr(wc.radius, 0.5f)) * s, 1e-3f);
    float susp = std::max(finiteOr(wc.suspensionDistance, 0.0f), 0.0f) * s;
    float mass = std::max(finiteOr(wc.mass, 20.0f), 0.01f);
    float inertia = 0.5f * mass * radius * radius;
    float damping = std::max(finiteOr(wc.wheelDampingRate, 0.0f), 0.0f);
    Vec3 up = t.up();
    Vec3 center = t.transformPoint(wc.center());

    RaycastOptions ro;
    // From the suspension origin: ground above it (or around it: the ray starts inside) is the
    // chassis' business, not the wheel's.
    ro.maxDistance = susp + radius;
    ro.layerMask = matrix[validLayer(wc.gameObject().layer())];
    ro.ignoreBody = b.comp;
    RaycastHit hit;
    bool grounded = raycast(center, -up, hit, ro);
    // A surface the body meets upside down or edge-on is no road for the tyre.
    grounded = grounded && dot(hit.normal, up) > kMinContactCos;

    auto spinFree = [&] {
        wc.omega_ += dt * (motor - damping * wc.omega_) / inertia;
        wc.omega_ = moveTowardsZero(wc.omega_, dt * brake / inertia);
    };
    if (!grounded) {
        spinFree();
        wc.grounded_ = false;
        wc.travel_ = susp;
    } else {
        float travel = std::clamp(hit.distance - radius, 0.0f, susp);
        float compression = susp - travel;
        Vec3 p = hit.point;
        Vec3 n = hit.normal;
        float upN = dot(up, n);
        btVector3 rel = bt(p) - body.getCenterOfMassPosition();
        Vec3 v = wf(body.getVelocityInLocalPoint(rel));
        ColliderRec* groundCollider = hit.collider ? colliders.get(hit.collider->id_) : nullptr;
        BodyRec* ground = groundCollider ? groundCollider->body : nullptr;
        btRigidBody* groundBody = ground && ground->inWorld ? ground->body.get() : nullptr;
        if (groundBody) {
            v -= wf(
                groundBody->getVelocityInLocalPoint(bt(p) - groundBody->getCenterOfMassPosition()));
        }
        int shared = std::max<int>(1, static_cast<int>(b.wheels.size()));

        // Suspension: the spring carries the body's share of the weight at the target
        // position and pushes harder the further it is compressed, up to full compression. The
        // ground takes it along its normal (a push along a tilted body's up would drive a car
        // sliding on its side), so it fades out as the body leans over.
        const JointSpring& sp = wc.suspensionSpring;
        float target = clamp01(finiteOr(sp.targetPosition, 0.5f)) * susp;
        float vN = dot(v, n);
        float denomN = body.computeImpulseDenominator(bt(p), bt(n));
        float mN = denomN > 0.0f ? 1.0f / (denomN * static_cast<float>(shared)) : 0.0f;
        float sprungWeight =
            b.comp->mass() / static_cast<float>(shared) * std::max(0.0f, -dot(gravity, up));
        float spring =
            std::max(0.0f, sprungWeight + finiteOr(sp.spring, 0.0f) * (compression - target));
        // The damper never does more in a step than stop the approach or the parting.
        float damperForce = -std::max(finiteOr(sp.damper, 0.0f), 0.0f) * vN;
        float damperCap = std::fabs(vN) * mN / dt;
        damperForce = std::clamp(damperForce, -damperCap, damperCap);
        float fs = std::max(0.0f, spring * upN + damperForce);
        if (hit.distance < radius) {
            // Past full compression: the bump stop takes what is left of the approach, and no
            // more, so a wheel sunk into the ground never throws the body out.
            float vAfter = vN + fs * dt * (denomN * static_cast<float>(shared));
            if (vAfter < 0.0f) fs += -vAfter * mN / dt;
        }

        // Tyre frame on the ground.
        Vec3 fwd0 = steerTurn(finiteOr(wc.steerAngle, 0.0f), up) * t.forward();
        Vec3 fwd = fwd0 - n * dot(fwd0, n);
        fwd = fwd.sqrLength() > 1e-8f ? fwd.normalized() : fwd0;
        Vec3 side = cross(n, fwd);
        float vLong = dot(v, fwd);
        float vLat = dot(v, side);
        // What gravity adds this step, so a held wheel holds the body still on a slope.
        vLong += dot(gravity, fwd) * dt;
        vLat += dot(gravity, side) * dt;
        float denomL = body.computeImpulseDenominator(bt(p), bt(fwd));
        float denomS = body.computeImpulseDenominator(bt(p), bt(side));
        float mLong = denomL > 0 ? 1.0f / (denomL * shared) : 1e6f;
        float mLat = denomS > 0 ? 1.0f / (denomS * shared) : 1e6f;

        float speed = body.getLinearVelocity().length();
        int steps = speed < wc.substepThreshold_ ? wc.stepsBelow_ : wc.stepsAbove_;
        steps = std::clamp(steps, 1, 50);
        float h = dt / static_cast<float>(steps);
        float load = fs;
        const WheelFrictionCurve& fc = wc.forwardFriction;
        const WheelFrictionCurve& sc = wc.sidewaysFriction;
        // The load and the curves hold for the whole step, so the peaks do too.
        const float peakFx = load * fc.evaluate(fc.extremumSlip);
        const float peakFy = load * sc.evaluate(sc.extremumSlip);
        float fxSum = 0, fySum = 0, slipL = 0, slipS = 0;
        for (int k = 0; k < steps; ++k) {
            float& omega = wc.omega_;
            omega += h * (motor - damping * omega) / inertia;
            float cap = h * brake / inertia;
            float before = omega;
            omega = moveTowardsZero(omega, cap);
            cap -= std::fabs(before - omega);

            // Static friction up to the curve's peak; past it the tyre slides and the force
            // follows the curve at the current slip.
            float surf = omega * radius;
            float delta = surf - vLong;
            bool held = omega == 0.0f && cap > 0.0f;  // the brake holds the wheel still
            float lock =
                held ? delta * mLong / h : delta / (h * (radius * radius / inertia + 1.0f / mLong));
            // The sliding force is looked up only when the tyre slides.
            float fx = lock;
            if (!(std::fabs(lock) <= peakFx)) {
                float ref = std::max({std::fabs(vLong), std::fabs(surf), 0.1f});
                float slip = std::max(std::fabs((vLong - surf) / ref), fc.extremumSlip);
                fx = std::copysign(load * fc.evaluate(slip), lock);
            }
            float dOmega = -h * fx * radius / inertia;
            if (held) {
                if (std::fabs(dOmega) > cap) omega += dOmega > 0 ? dOmega - cap : dOmega + cap;
            } else {
                omega += dOmega;
            }
            vLong += h * fx / mLong;
            surf = omega * radius;
            slipL = (vLong - surf) / std::max({std::fabs(vLong), std::fabs(surf), 0.1f});

            float lockY = -vLat * mLat / h;
            float fy = lockY;
            if (!(std::fabs(lockY) <= peakFy)) {
                float contactSpeed = std::sqrt(vLong * vLong + vLat * vLat);
                float slip =
                    std::max(std::fabs(vLat) / std::max(contactSpeed, 1.0f), sc.extremumSlip);
                fy = std::copysign(load * sc.evaluate(slip), lockY);
            }
            vLat += h * fy / mLat;
            slipS = vLat / std::max(std::sqrt(vLong * vLong + vLat * vLat), 1.0f);
            fxSum += fx * h;
            fySum += fy * h;
        }
        Vec3 force = n * fs + fwd * (fxSum / dt) + side * (fySum / dt);
        // Nothing worth a step's push: leave the body to Bullet's damping and sleep.
        bool negligible = force.length() * dt < kNegligibleImpulse * b.comp->mass();
        if (!negligible) body.applyForce(bt(force), rel);
        if (!negligible && groundBody && !ground->kinematic) {
            // Wake what the car stands on only while the car moves or drives it.
            if (motor != 0.0f || body.getLinearVelocity().length() > kWakeSpeed ||
                body.getAngularVelocity().length() > kWakeSpeed)
                groundBody->activate(true);
            groundBody->applyForce(bt(-force), bt(p) - groundBody->getCenterOfMassPosition());
        }
        wc.grounded_ = true;
        wc.travel_ = travel;
        wc.hit_.point = p;
        wc.hit_.normal = n;
        wc.hit_.forwardDir = fwd;
        wc.hit_.sidewaysDir = side;
        wc.hit_.force = fs;
        wc.hit_.forwardSlip = slipL;
        wc.hit_.sidewaysSlip = slipS;
        if (wc.hitCollider_.get() != hit.collider) wc.hitCollider_ = hit.collider;
    }
    if (!std::isfinite(wc.omega_)) wc.omega_ = 0.0f;
    wc.rpm_ = wc.omega_ * 60.0f / (2.0f * kPi);
    wc.spinDeg_ = wrapSpin(wc.spinDeg_ + wc.omega_ * dt * kRad2Deg);
}

}  // namespace wf::physics_detail
