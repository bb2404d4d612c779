#include "game/vehicle/Checkrotation.h"

#include <cmath>
#include <string>

#include "game/vehicle/SessionPort.h"
#include "platform/core/Log.h"

namespace wf {

void Checkrotation::visitFields(FieldVisitor& v) {
    v.field("flips", flips);
    v.field("flipsz", flipsz);
    v.field("fliptest", fliptest);
    v.field("deltaRotation", deltaRotation);
    v.field("deltaRotationz", deltaRotationz);
    v.field("currentRotation", currentRotation);
    v.field("currentRotationz", currentRotationz);
    v.field("WindupRotation", WindupRotation);
    v.field("WindupRotationz", WindupRotationz);
}

void Checkrotation::fixedUpdate() {
    Measure(transform().rotation());
}

namespace {
constexpr float kRadToDeg = 57.29577951308232f;
// Float noise in the accumulated turn; a whole turn short by less than this still counts.
constexpr float kTurnSlack = 0.05f;

// Signed angle of the twist of `step` about one of its own axes, given the step's component
// along that axis. Wrapped into -180..180 (exactly half a turn becomes -180): a step cannot
// tell a half turn one way from the other.
float twistDegrees(float axisComponent, float w) {
    float d = 2.0f * std::atan2(axisComponent, w) * kRadToDeg;
    if (d < -180.0f) d += 360.0f;
    if (d >= 180.0f) d -= 360.0f;
    return d;
}

int wholeTurns(float windup) {
    return static_cast<int>(std::floor((std::fabs(windup) + kTurnSlack) / 360.0f));
}
}  // namespace

void Checkrotation::Measure(Quat rotation) {
    rotation = rotation.normalized();
    const Vec3 e = rotation.eulerAngles();
    currentRotation = e.x;
    currentRotationz = e.z;
    // The first step only takes the starting pose.
    const Quat step = measured_ ? previous_.inverse() * rotation : Quat::identity();
    previous_ = rotation;
    measured_ = true;

    auto count = [this](float& delta, float& windup, float turn, int perFlip) {
        delta = turn;
        windup += turn;
        flips = wholeTurns(windup);
        if (fliptest <= static_cast<float>(flips)) {
            fliptest += 1.0f;
            if (fliptest > 1.0f) {
                const int score = flips * perFlip;
                log::info("Flip now " + std::to_string(score));
                Port<SessionPort>::get().flipScored(score);
            }
        }
    };
    count(deltaRotation, WindupRotation, twistDegrees(step.x, step.w), 1000);
    count(deltaRotationz, WindupRotationz, twistDegrees(step.z, step.w), 100);
}

}  // namespace wf
