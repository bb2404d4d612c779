#include "game/vehicle/Checkrotation.h"

#include <cmath>
#include <string>

#include "game/vehicle/GameHooks.h"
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
    Measure(transform().eulerAngles());
}

namespace {
// Only rotation that lowers the reported angle counts. A step of exactly half a turn is the
// decomposition switching branches as the pitch passes the vertical (roll and yaw jump by 180),
// not a turn, so it wraps to -180 and counts nothing.
float loweringDelta(float& current, float angle) {
    float d = current - angle;
    current = angle;
    if (d < -180.0f) d += 360.0f;
    if (d >= 180.0f) d -= 360.0f;
    return d < 0.0f ? 0.0f : d;
}
}  // namespace

void Checkrotation::Measure(Vec3 e) {
    auto count = [this](float& current, float& delta, float& windup, float angle, int perFlip) {
        delta = loweringDelta(current, angle);
        windup += delta;
        flips = static_cast<int>(std::floor(windup / 180.0f));
        if (fliptest <= static_cast<float>(flips)) {
            fliptest += 1.0f;
            if (fliptest > 1.0f) {
                const int score = flips * perFlip;
                log::info("Flip now " + std::to_string(score));
                if (GameHooks::checkflipnow.hasSubscribers()) GameHooks::checkflipnow.raise(score);
            }
        }
    };
    count(currentRotation, deltaRotation, WindupRotation, e.x, 1000);
    count(currentRotationz, deltaRotationz, WindupRotationz, e.z, 100);
}

}  // namespace wf
