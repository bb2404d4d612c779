/*
 * Keeps the orbit as yaw, pitch and distance, and derives the camera's pose from these and the
 * target on request.
 */
#include "presentation/ReplayCamera.h"

#include <algorithm>
#include <cmath>

namespace wf {

void ReplayCamera::drag(Vec2 pixels) {
    yaw = std::fmod(yaw + pixels.x * degreesPerPixel, 360.0f);
    // Screen y grows upward: dragging up raises the camera.
    pitch = std::clamp(pitch - pixels.y * degreesPerPixel, kMinPitch, kMaxPitch);
}

void ReplayCamera::zoom(float steps) {
    // Steps multiply, so they feel alike near and far: two steps in take 14 m to 11.34 m.
    distance = std::clamp(distance * std::pow(0.9f, steps), kMinDistance, kMaxDistance);
}

std::pair<Vec3, Quat> ReplayCamera::pose(Vec3 target) const {
    const Quat rotation = Quat::euler(pitch, yaw, 0.0f);
    const Vec3 forward = rotation * Vec3{0, 0, 1};
    return {target - forward * distance, rotation};
}

}  // namespace wf
