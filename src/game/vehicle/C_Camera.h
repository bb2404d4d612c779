// The chase camera: eases towards a pose behind and above the vehicle, widens its field of view
// with speed, and circles the wreck once the run has finished.
#pragma once

#include "platform/core/Object.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"

namespace wf {

class C_CarController;

class C_Camera : public Component {
    WF_COMPONENT(C_Camera)
public:
    Ref<render::Camera> cam;
    Ref<C_CarController> playerCar;
    Ref<GameObject> targetTransform;
    bool canTrack = true;
    bool canOrbit = false;
    float distance = 10.0f;
    float height = 2.5f;
    Vec3 rotation{20.0f, 0.0f, 0.0f};
    float targetFOV = 45.0f;
    float minFOV = 50.0f;
    float maxFov = 90.0f;
    Vec3 refVelocity;
    Ref<render::Animator> Cameraanimator;
    float positionspeed = 0.0f;
    float rotationspeed = 0.0f;

    void OnGameStarted();
    void OnGameFinished();

    // The camera of the run, while one is enabled.
    static C_Camera* active;
    // A hit of the player's vehicle at `speed` m/s: shakes the view by its strength; the first
    // hard one of a run also slows time for a moment.
    void Impact(float speed);

    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void endSlowMotion();

    float shake_ = 0.0f;  // 0..1, decays on the unscaled clock
    bool hardHitSeen_ = false;
    bool slowed_ = false;
    float slowLeft_ = 0.0f;
};

}  // namespace wf
