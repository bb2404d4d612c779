/*
 * Implements the longer scalar, vector, quaternion, colour and matrix operations. Several of them
 * test for degenerate input, such as a zero axis or equal end points, and return a fixed fallback
 * instead of dividing by zero. The quaternion blends build on each other: the clamped forms limit
 * t and call the unclamped ones, and slerp falls back to lerp for close rotations. euler,
 * eulerAngles, lookRotation and trs share one rotation convention, so a change of sign or order in
 * one must be matched in the others.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cfenv>

namespace wf {

// Also works for a falling range: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25. An empty
// range gives 0.
float inverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return clamp01((v - a) / (b - a));
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Another rounding mode found on
// entry is replaced and stays replaced for the calling thread.
float roundHalfEven(float v) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless changed.
    if (std::fegetround() != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    return std::nearbyint(v);
}

// The rounded value must fit an int; the cast is undefined for NaN and for values out of range.
int roundToInt(float v) {
    return static_cast<int>(roundHalfEven(v));
}

float moveTowards(float current, float target, float maxDelta) {
    // Returning the target itself lets repeated calls land on it exactly. A negative maxDelta
    // moves away from the target.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float wrapAngle360(float a) {
    float r = std::fmod(a, 360.0f);
    // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330.
    if (r < 0) r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which this brings back to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

float wrapAngle180(float a) {
    float r = wrapAngle360(a);
    // 190 becomes -170, while 180 itself stays.
    if (r > 180.0f) r -= 360.0f;
    return r;
}

float deltaAngle(float current, float target) {
    // From 350 to 10 the raw difference of -340 wraps to 20, the short way round.
    return wrapAngle180(target - current);
}

float lerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360.
    return a + deltaAngle(a, b) * clamp01(t);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    // The lower bound keeps the division for omega finite when smoothTime is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A polynomial approximation of exp(-x), the decay of the spring over this step.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits the distance the spring sees, and with it the speed. With the default infinite
    // maxSpeed the bounds are infinite and nothing is cut.
    change = clampf(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (out > originalTarget)) {
        out = originalTarget;
        // out equals the target by now, so the carried velocity becomes 0 and the next call starts
        // at rest.
        velocity = deltaTime > 0 ? (out - originalTarget) / deltaTime : 0.0f;
    }
    return out;
}

Vec3 Vec3::normalized() const {
    float l = length();
    // Vectors too short to have a reliable direction give the zero vector, which angleAxis and
    // lookRotation test for.
    if (l < 1e-5f) return {};
    return *this / l;
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float l = d.length();
    // The separate zero test prevents a division by zero when maxDelta is negative.
    if (l <= maxDelta || l == 0.0f) return target;
    return current + d / l * maxDelta;
}

Vec3 projectOnPlane(Vec3 v, Vec3 n) {
    float sq = dot(n, n);
    if (sq < kEpsilon) return v;
    // Dividing by the squared length means n need not be a unit vector: (1, 2, 3) with n (0, 2, 0)
    // gives (1, 0, 3).
    return v - n * (dot(v, n) / sq);
}

float angleBetween(Vec3 from, Vec3 to) {
    float denom = std::sqrt(from.sqrLength() * to.sqrLength());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    float c = clampf(dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    float unsignedAngle = angleBetween(from, to);
    // Only the sign of this product counts, so the axis need not be normalised. From forward to
    // right about up the cross product is up, giving +90.
    float s = dot(axis, cross(from, to));
    // Left-handed: clockwise looking along the axis is positive, which is the same sign rule
    // as the right-hand rule applied to the numbers.
    float a = s < 0.0f ? -unsignedAngle : unsignedAngle;
    if (a <= -180.0f) a = 180.0f;
    return a;
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
    // Each axis is damped on its own, so maxSpeed limits the components and not the length of the
    // velocity.
    return {smoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
            smoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
            smoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
}

// ---- quaternions -----------------------------------------------------------------------------

Quat Quat::angleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    if (n.sqrLength() == 0.0f) return identity();
    // A quaternion stores the half angle: 90 degrees about up gives y and w of about 0.707.
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::euler(float x, float y, float z) {
    // Most turns are about one axis (spinning scenery turns every frame). A turn of +0 degrees
    // is exactly the identity, so it skips the sine and cosine and the products stay the same.
    auto turn = [](float degrees, Vec3 axis) {
        // Negative zero takes the long way because its sine is -0, which would give components
        // with other zero signs than the identity.
        return degrees == 0.0f && !std::signbit(degrees) ? Quat::identity()
                                                         : angleAxis(degrees, axis);
    };
    return turn(y, Vec3::up()) * turn(x, Vec3::right()) * turn(z, Vec3::forward());
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < kEpsilon) return identity();
    return {x / l, y / l, z / l, w / l};
}

Vec3 Quat::operator*(Vec3 v) const {
    // v + 2w(q x v) + 2 q x (q x v)
    Vec3 q{x, y, z};
    // This form holds for unit quaternions only; the quaternion is not normalised here.
    Vec3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
}

Vec3 Quat::eulerAngles() const {
    Quat q = normalized();
    // Rotation matrix entries of R = Ry * Rx * Rz.
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    // Entry m12 is minus the sine of the pitch; the clamp keeps rounding errors out of asin.
    float sinX = clampf(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    // Reached from about 89.2 degrees of pitch, where yaw and roll turn about nearly the same axis
    // and cannot be told apart. At pitch 90, yaw 50 with roll 20 comes back as yaw 30 with roll 0.
    if (std::fabs(sinX) > 0.9999f) {
        // Gimbal lock: fold roll into yaw.
        ex = sinX > 0 ? 90.0f : -90.0f;
        ey = std::atan2(-m20, m00) * kRad2Deg;
        ez = 0.0f;
    } else {
        ex = std::asin(sinX) * kRad2Deg;
        ey = std::atan2(m02, m22) * kRad2Deg;
        ez = std::atan2(m10, m11) * kRad2Deg;
    }
    return {wrapAngle360(ex), wrapAngle360(ey), wrapAngle360(ez)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() == 0.0f) return identity();
    Vec3 r = cross(up, f);
    if (r.sqrLength() < 1e-10f) {
        // Looking straight along up: pick any perpendicular right.
        r = cross(Vec3::forward(), f);
        // Still zero when forward lies along z and up was parallel to it or zero; x is then
        // perpendicular.
        if (r.sqrLength() < 1e-10f) r = Vec3::right();
    }
    r = r.normalized();
    // Up is rebuilt from the other two axes, so the given up need not be perpendicular to forward.
    Vec3 u = cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch takes the root for a component that is large enough to divide by, and s is four
    // times that component. For the identity tr is 3, s is 4 and w is 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = dot(a, b);
    if (d > 0.999999f) return identity();
    // For opposite directions the cross product and 1 + d both vanish, so any axis perpendicular
    // to a serves for the half turn; up replaces right when a lies along x.
    if (d < -0.999999f) {
        Vec3 axis = cross(Vec3::right(), a);
        if (axis.sqrLength() < 1e-6f) axis = cross(Vec3::up(), a);
        return angleAxis(180.0f, axis);
    }
    Vec3 c = cross(a, b);
    // Normalising this sum yields the half angle without trigonometry: from right to up it is (0,
    // 0, 1, 1), which becomes 90 degrees about z.
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

float dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float angleBetween(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
    // Rotations less than about 0.16 degrees apart count as equal, which makes rotateTowards
    // finish on its target.
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat lerpUnclamped(const Quat& a, const Quat& b, float t) {
    // Flipping b when the dot product is negative blends along the shorter way round.
    float sign = dot(a, b) < 0 ? -1.0f : 1.0f;
    Quat r{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
           a.w + (b.w * sign - a.w) * t};
    return r.normalized();
}

Quat lerp(const Quat& a, const Quat& b, float t) {
    return lerpUnclamped(a, b, clamp01(t));
}

Quat slerpUnclamped(const Quat& a, const Quat& b, float t) {
    Quat qa = a.normalized(), qb = b.normalized();
    float d = dot(qa, qb);
    if (d < 0) {
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
        d = -d;
    }
    // Close to 1 the sine below nears zero and the division loses accuracy, while a normalised
    // linear blend is almost the same.
    if (d > 0.9995f) return lerpUnclamped(qa, qb, t);
    float theta = std::acos(clampf(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    // The weights are 1 and 0 at t = 0, and 0 and 1 at t = 1.
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb,
                qa.w * wa + qb.w * wb}
        .normalized();
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    return slerpUnclamped(a, b, clamp01(t));
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = angleBetween(from, to);
    if (angle == 0.0f) return to;
    // For rotations 90 degrees apart and a step of 30, t is 1/3; the cap at 1 prevents
    // overshooting.
    return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

// ---- colours and matrices --------------------------------------------------------------------

Color Color::hex(uint32_t v, bool hasAlpha) {
    // Six-digit values gain an opaque alpha, so both forms unpack alike: 0x3366CC becomes
    // 0x3366CCFF, giving 0.2, 0.4, 0.8 and 1.
    if (!hasAlpha) v = (v << 8) | 0xFFu;
    return {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f,
            (v & 0xFF) / 255.0f};
}

Mat4 Mat4::trs(Vec3 t, const Quat& rq, Vec3 s) {
    // Without this, a quaternion that is not of unit length would distort the rotation columns.
    // The scale acts first, then the rotation, then the translation.
    Quat q = rq.normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    r.m[0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[1] = (2 * (xy + wz)) * s.x;
    r.m[2] = (2 * (xz - wy)) * s.x;
    r.m[3] = 0;
    r.m[4] = (2 * (xy - wz)) * s.y;
    r.m[5] = (1 - 2 * (xx + zz)) * s.y;
    r.m[6] = (2 * (yz + wx)) * s.y;
    r.m[7] = 0;
    r.m[8] = (2 * (xz + wy)) * s.z;
    r.m[9] = (2 * (yz - wx)) * s.z;
    r.m[10] = (1 - 2 * (xx + yy)) * s.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
    Mat4 r;
    // A new matrix is the identity, and the 1 in its last entry would otherwise be added to w.
    for (float& v : r.m) v = 0;
    r.m[0] = t / aspect;
    r.m[5] = t;
    // View space looks down +z; clip w = +z.
    r.m[10] = (f + n) / (f - n);
    r.m[11] = 1.0f;
    // Depth n maps to -1 and f to 1 after the division by w. With n = 1 and f = 3 the two terms
    // are 2 and -3, so z = 3 gives 3 / 3 = 1.
    r.m[14] = -2.0f * f * n / (f - n);
    return r;
}

Mat4 Mat4::orthographic(float l, float r_, float b, float t, float n, float f) {
    Mat4 r;
    // Each range maps linearly onto -1..1: for 0 to 10 the factor is 0.2 and the offset -1. The
    // remaining entries keep their identity values, so w stays 1.
    r.m[0] = 2.0f / (r_ - l);
    r.m[5] = 2.0f / (t - b);
    r.m[10] = 2.0f / (f - n);
    r.m[12] = -(r_ + l) / (r_ - l);
    r.m[13] = -(t + b) / (t - b);
    r.m[14] = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::view(Vec3 eye, const Quat& rot) {
    // The inverse of the camera's own world matrix; unit scale keeps it invertible.
    return trs(eye, rot, Vec3::one()).inverseAffine();
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    // The right-hand matrix acts first on a vector.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec3 Mat4::productTranslation(Vec3 t) const {
    // The same sums in the same order as operator*, from s = 0 and with the 1 of the column.
    const float col[4] = {t.x, t.y, t.z, 1.0f};
    float out[3];
    for (int row = 0; row < 3; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * col[k];
        out[row] = s;
    }
    return {out[0], out[1], out[2]};
}

Vec3 Mat4::transformPoint(Vec3 p) const {
    // There is no division by w, so this suits affine matrices and not a perspective projection.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 Mat4::transformVector(Vec3 v) const {
    // The translation column is left out, so directions are rotated and scaled but not moved.
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::inverseAffine() const {
    // General 3x3 inverse (handles scale), then translation.
    float a = at(0, 0), b = at(0, 1), c = at(0, 2);
    float d = at(1, 0), e = at(1, 1), f = at(1, 2);
    float g = at(2, 0), h = at(2, 1), i = at(2, 2);
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    Mat4 r;
    // A matrix that flattens space, such as one with a zero scale on some axis, has no inverse;
    // the identity is returned.
    if (std::fabs(det) < 1e-20f) return r;
    float inv = 1.0f / det;
    r.at(0, 0) = A * inv;
    r.at(0, 1) = -(b * i - c * h) * inv;
    r.at(0, 2) = (b * f - c * e) * inv;
    r.at(1, 0) = B * inv;
    r.at(1, 1) = (a * i - c * g) * inv;
    r.at(1, 2) = -(a * f - c * d) * inv;
    r.at(2, 0) = C * inv;
    r.at(2, 1) = -(a * h - b * g) * inv;
    r.at(2, 2) = (a * e - b * d) * inv;
    Vec3 t{at(0, 3), at(1, 3), at(2, 3)};
    // The inverse must undo the translation after the 3x3 part, so its offset is minus the
    // inverted part applied to t.
    Vec3 it = r.transformVector(t);
    r.at(0, 3) = -it.x;
    r.at(1, 3) = -it.y;
    r.at(2, 3) = -it.z;
    return r;
}

}  // namespace wf
