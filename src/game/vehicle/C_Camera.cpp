#include "game/vehicle/C_Camera.h"

#include "game/vehicle/C_CarController.h"
#include "game/vehicle/SessionPort.h"
#include "platform/core/Time.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"

namespace wf {

void C_Camera::visitFields(FieldVisitor& v) {
    v.field("cam", cam);
    v.field("playerCar", playerCar);
    v.field("targetTransform", targetTransform);
    v.field("canTrack", canTrack);
    v.field("canOrbit", canOrbit);
    v.field("distance", distance);
    v.field("height", height);
    v.field("rotation", rotation);
    v.field("targetFOV", targetFOV);
    v.field("minFOV", minFOV);
    v.field("maxFov", maxFov);
    v.field("refVelocity", refVelocity);
    v.field("Cameraanimator", Cameraanimator);
    v.field("positionspeed", positionspeed);
    v.field("rotationspeed", rotationspeed);
}

void C_Camera::onEnable() {
    RunEvents::gameStarted.subscribe(this, [this] { OnGameStarted(); });
    RunEvents::gameFinished.subscribe(this, [this] { OnGameFinished(); });
}

void C_Camera::onDisable() {
    RunEvents::gameStarted.unsubscribe(this);
    RunEvents::gameFinished.unsubscribe(this);
}

void C_Camera::start() {
    cam = gameObject().getComponentInChildren<render::Camera>(true);
    targetTransform = GameObject::create("Camera Target");
}

void C_Camera::onDestroy() {
    if (targetTransform) GameObject::destroy(targetTransform.get());
}

void C_Camera::OnGameStarted() {
    canTrack = true;
    canOrbit = false;
    if (Cameraanimator) {
        // The script takes over from the menu animation.
        Cameraanimator->setEnabled(false);
        Transform& t = Cameraanimator->transform();
        t.setLocalPosition(Vec3::zero());
        t.setLocalEulerAngles(Vec3::zero());
    }
}

void C_Camera::OnGameFinished() {
    canOrbit = true;
}

void C_Camera::fixedUpdate() {
    if (!canTrack || !playerCar || !targetTransform) return;
    const float dt = time::fixedDeltaTime();
    Transform& self = transform();
    Transform& target = targetTransform->transform();
    Transform& car = playerCar->transform();
    const Quat c = self.rotation();
    const Vec3 camUp = c * Vec3::up();
    const Vec3 camForward = c * Vec3::forward();

    if (!canOrbit) {
        target.setPositionAndRotation(car.position(), car.rotation());
        target.setPosition(target.position() + camUp * height - camForward * distance);
        target.setRotation(Quat::euler(rotation));
        targetFOV = lerp(minFOV, maxFov, playerCar->speed / 50.0f);
        if (cam) cam->fieldOfView = lerp(cam->fieldOfView, targetFOV, dt);
        positionspeed = 0.05f;
        rotationspeed = 5.0f;
        self.setPosition(
            smoothDamp(self.position(), target.position(), refVelocity, positionspeed, dt));
        self.setRotation(lerp(c, target.rotation(), dt * rotationspeed));
    } else {
        target.setPosition(car.position() - camForward * distance + camUp);
        target.setRotation(Quat::angleAxis(dt * 10.0f, Vec3::up()) * target.rotation());
        if (cam) cam->fieldOfView = lerp(cam->fieldOfView, 30.0f, dt);
        self.setPosition(smoothDamp(self.position(), target.position(), refVelocity, 0.05f, dt));
        self.setRotation(lerp(c, target.rotation(), dt * 5.0f));
    }
}

}  // namespace wf
