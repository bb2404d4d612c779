// The camera's flight from one view into another instead of a hard cut (the menu view into the
// chase view when a run starts). It sits on a pivot between a rig and the camera: the rig and
// the camera keep their own poses and motion (the chase, the shake), the pivot only adds the
// way still left to fly, eased in and out, and is back at rest when the flight ends. Given
// something to fly around (the vehicle), it swings around it at a blend of the two distances
// and heights, keeping it in view, rather than cutting straight through it.
//
//   rig (moves as it likes) -> pivot (CameraFlight) -> camera (View)
//   flight->Begin(car);   // from where View is seen now to wherever the rig takes it
#pragma once

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"

namespace wf {

class CameraFlight : public Component {
    WF_COMPONENT(CameraFlight)
public:
    // The camera under the pivot; the flight starts from its world pose.
    Ref<GameObject> View;
    float Duration = 1.1f;  // seconds of game time

    void visitFields(FieldVisitor& v) override {
        v.field("View", View);
        v.field("Duration", Duration);
    }
    void awake() override;
    void onDisable() override { settle(); }
    void lateUpdate() override;

    // Starts a flight from the view's current world pose, with a whoosh; `around` may be null.
    void Begin(GameObject* around = nullptr);
    bool flying() const { return left_ > 0.0f; }
    // The share of the way flown after a share of the time: eases in and out.
    static float Ease(float t);

private:
    void settle();
    Vec3 pathPoint(Vec3 to, float e) const;

    std::shared_ptr<AudioClip> whoosh_;
    Ref<GameObject> around_;
    Vec3 fromPosition_;
    Quat fromRotation_;
    float left_ = 0.0f;
};

}  // namespace wf
