#include "game/vehicle/C_Camera.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/C_CarController.h"
#include "game/vehicle/SessionPort.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"

namespace wf {

namespace {
// Impacts below this closing speed (m/s) do not shake; at kFullShake and above the shake is full.
constexpr float kShakeFrom = 3.0f;
constexpr float kFullShake = 28.0f;
constexpr float kMaxOffset = 0.55f;  // metres at full shake
constexpr float kShakeDecay = 2.2f;  // per second, unscaled
constexpr float kHardHit = 14.0f;    // m/s: the first such hit of a run slows time
constexpr float kSlowScale = 0.35f;
constexpr float kSlowSeconds = 0.45f;  // real seconds
}  // namespace

C_Camera* C_Camera::active = nullptr;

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
    active = this;
    RunEvents::gameStarted.subscribe(this, [this] { OnGameStarted(); });
    RunEvents::gameFinished.subscribe(this, [this] { OnGameFinished(); });
}

void C_Camera::onDisable() {
    if (active == this) active = nullptr;
    endSlowMotion();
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
    hardHitSeen_ = false;
    shake_ = 0.0f;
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

void C_Camera::Impact(float speed) {
    if (!canTrack || canOrbit) return;
    float strength = clamp01((speed - kShakeFrom) / (kFullShake - kShakeFrom));
    shake_ = std::max(shake_, strength);
    if (speed >= kHardHit && !hardHitSeen_) {
        hardHitSeen_ = true;
        // Only from normal speed (a pause or an ad has the clock and keeps it), and only where
        // someone watches: a slower clock samples the frame-timed rules at other moments, and
        // headless runs must pay out exactly what they always have. The engine says which
        // rules are in force: a headless session watched again in a window keeps them.
        Engine* engine = Engine::instance();
        if (time::timeScale() == 1.0f && engine && !engine->headless()) {
            time::setTimeScale(kSlowScale);
            slowed_ = true;
            slowLeft_ = kSlowSeconds;
        }
    }
}

void C_Camera::endSlowMotion() {
    if (!slowed_) return;
    slowed_ = false;
    if (time::timeScale() == kSlowScale) time::setTimeScale(1.0f);
}

void C_Camera::lateUpdate() {
    const float dt = time::unscaledDeltaTime();
    if (slowed_) {
        slowLeft_ -= dt;
        if (slowLeft_ <= 0.0f) endSlowMotion();
    }
    // The menu animation owns the camera's local pose until a run starts.
    Transform* view = nullptr;
    if (Cameraanimator && !Cameraanimator->enabled())
        view = &Cameraanimator->transform();
    else if (!Cameraanimator && cam)
        view = &cam->transform();
    if (!view || (shake_ <= 0.0f && view->localPosition() == Vec3::zero())) return;
    shake_ = std::max(0.0f, shake_ - kShakeDecay * dt);
    // Squared, so small knocks barely move the view and big crashes jolt it.
    const float a = shake_ * shake_ * kMaxOffset;
    const float t = static_cast<float>(time::unscaledTime());
    view->setLocalPosition(
        {a * std::sin(t * 53.0f) * std::cos(t * 7.1f), a * std::sin(t * 61.0f + 1.3f), 0.0f});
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
