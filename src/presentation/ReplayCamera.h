// The free camera of a watched replay: it orbits a point (the player's vehicle), turned by
// dragging the mouse and moved in and out by the wheel. It only computes a pose; the replay
// viewer puts that pose on the scene's camera for the drawing and takes it off again, so the
// chase camera underneath goes on exactly as it did in the recorded session.
//
//   ReplayCamera orbit;
//   orbit.drag(pointerDelta);            // screen pixels
//   orbit.zoom(wheelSteps);              // positive: closer
//   auto [pos, rot] = orbit.pose(car.position());
#pragma once

#include <utility>

#include "platform/core/Math.h"

namespace wf {

class ReplayCamera {
public:
    float yaw = 30.0f;       // degrees about the vertical
    float pitch = 20.0f;     // degrees down toward the point
    float distance = 14.0f;  // metres from the point
    float degreesPerPixel = 0.3f;

    static constexpr float kMinPitch = -10.0f, kMaxPitch = 85.0f;
    static constexpr float kMinDistance = 3.0f, kMaxDistance = 80.0f;

    void drag(Vec2 pixels);
    // Each step moves a tenth of the way in (positive) or out.
    void zoom(float steps);
    // Where the camera stands and how it is turned to look at `target`.
    std::pair<Vec3, Quat> pose(Vec3 target) const;
};

}  // namespace wf
