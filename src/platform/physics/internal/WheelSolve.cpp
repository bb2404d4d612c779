// The wheel's arithmetic for a step (see WheelSolve.h and, for the model, WheelCollider.h).
#include "platform/physics/internal/WheelSolve.h"

#include <algorithm>
#include <cmath>

namespace wf::physics_detail {

namespace {

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 wf(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// Contacts whose normal leans more than about 85 degrees from the wheel's up carry nothing.
constexpr float kMinContactCos = 0.08f;
// Velocity change per step (m/s) below which a wheel leaves the body alone.
constexpr float kNegligibleImpulse = 1e-5f;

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

}  // namespace

WheelSize wheelSize(const WheelSettings& s, float scaleY) {
    WheelSize w;
    float scale = std::fabs(scaleY);
    w.radius = std::max(std::fabs(finiteOr(s.radius, 0.5f)) * scale, 1e-3f);
    w.suspension = std::max(finiteOr(s.suspensionDistance, 0.0f), 0.0f) * scale;
    float mass = std::max(finiteOr(s.mass, 20.0f), 0.01f);
    w.inertia = 0.5f * mass * w.radius * w.radius;
    w.damping = std::max(finiteOr(s.dampingRate, 0.0f), 0.0f);
    w.motor = finiteOr(s.motorTorque, 0.0f);
    w.brake = std::max(0.0f, finiteOr(s.brakeTorque, 0.0f));
    return w;
}

void solveWheel(const WheelSettings& s, const WheelSize& size, const WheelPlace& at,
                const btRigidBody& body, float& omega, WheelResult& out) {
    const float dt = at.dt;
    const float radius = size.radius, susp = size.suspension, inertia = size.inertia;
    const float damping = size.damping, motor = size.motor, brake = size.brake;
    const Vec3 up = at.up, gravity = at.gravity;
    // A surface the body meets upside down or edge-on is no road for the tyre.
    const bool grounded = at.hit && dot(at.normal, up) > kMinContactCos;
    out.grounded = grounded;
    out.push = false;
    if (!grounded) {
        omega += dt * (motor - damping * omega) / inertia;
        omega = moveTowardsZero(omega, dt * brake / inertia);
        out.travel = susp;
        if (!std::isfinite(omega)) omega = 0.0f;
        return;
    }
    float travel = std::clamp(at.distance - radius, 0.0f, susp);
    float compression = susp - travel;
    Vec3 p = at.point;
    Vec3 n = at.normal;
    float upN = dot(up, n);
    btVector3 rel = bt(p) - body.getCenterOfMassPosition();
    Vec3 v = wf(body.getVelocityInLocalPoint(rel));
    if (const btRigidBody* g = at.ground)
        v -= wf(g->getVelocityInLocalPoint(bt(p) - g->getCenterOfMassPosition()));
    int shared = std::max<int>(1, at.wheelsOnBody);

    // Suspension: the spring carries the body's share of the weight at the target position and
    // pushes harder the further it is compressed, up to full compression. The ground takes it
    // along its normal (a push along a tilted body's up would drive a car sliding on its side),
    // so it fades out as the body leans over.
    const JointSpring& sp = *s.spring;
    float target = clamp01(finiteOr(sp.targetPosition, 0.5f)) * susp;
    float vN = dot(v, n);
    float denomN = body.computeImpulseDenominator(bt(p), bt(n));
    float mN = denomN > 0.0f ? 1.0f / (denomN * static_cast<float>(shared)) : 0.0f;
    float sprungWeight =
        at.bodyMass / static_cast<float>(shared) * std::max(0.0f, -dot(gravity, up));
    float spring =
        std::max(0.0f, sprungWeight + finiteOr(sp.spring, 0.0f) * (compression - target));
    // The damper never does more in a step than stop the approach or the parting.
    float damperForce = -std::max(finiteOr(sp.damper, 0.0f), 0.0f) * vN;
    float damperCap = std::fabs(vN) * mN / dt;
    damperForce = std::clamp(damperForce, -damperCap, damperCap);
    float fs = std::max(0.0f, spring * upN + damperForce);
    if (at.distance < radius) {
        // Past full compression: the bump stop takes what is left of the approach, and no more,
        // so a wheel sunk into the ground never throws the body out.
        float vAfter = vN + fs * dt * (denomN * static_cast<float>(shared));
        if (vAfter < 0.0f) fs += -vAfter * mN / dt;
    }

    // Tyre frame on the ground.
    Vec3 fwd0 = steerTurn(finiteOr(s.steerAngle, 0.0f), up) * at.forward;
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
    int steps = speed < s.substepThreshold ? s.stepsBelow : s.stepsAbove;
    steps = std::clamp(steps, 1, 50);
    float h = dt / static_cast<float>(steps);
    float load = fs;
    const WheelFrictionCurve& fc = *s.forwardFriction;
    const WheelFrictionCurve& sc = *s.sidewaysFriction;
    // The load and the curves hold for the whole step, so the peaks do too.
    const float peakFx = load * fc.evaluate(fc.extremumSlip);
    const float peakFy = load * sc.evaluate(sc.extremumSlip);
    float fxSum = 0, fySum = 0, slipL = 0, slipS = 0;
    for (int k = 0; k < steps; ++k) {
        omega += h * (motor - damping * omega) / inertia;
        float cap = h * brake / inertia;
        float before = omega;
        omega = moveTowardsZero(omega, cap);
        cap -= std::fabs(before - omega);

        // Static friction up to the curve's peak; past it the tyre slides and the force follows
        // the curve at the current slip.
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
            float slip = std::max(std::fabs(vLat) / std::max(contactSpeed, 1.0f), sc.extremumSlip);
            fy = std::copysign(load * sc.evaluate(slip), lockY);
        }
        vLat += h * fy / mLat;
        slipS = vLat / std::max(std::sqrt(vLong * vLong + vLat * vLat), 1.0f);
        fxSum += fx * h;
        fySum += fy * h;
    }
    Vec3 force = n * fs + fwd * (fxSum / dt) + side * (fySum / dt);
    // Nothing worth a step's push: the body is left to Bullet's damping and sleep.
    out.push = !(force.length() * dt < kNegligibleImpulse * at.bodyMass);
    out.travel = travel;
    out.point = p;
    out.normal = n;
    out.forward = fwd;
    out.sideways = side;
    out.load = fs;
    out.forwardSlip = slipL;
    out.sidewaysSlip = slipS;
    out.force = force;
    out.arm = rel;
    if (!std::isfinite(omega)) omega = 0.0f;
}

}  // namespace wf::physics_detail
