#include "presentation/CameraFlight.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "presentation/FeedbackSound.h"

namespace wf {

float CameraFlight::Ease(float t) {
    t = clamp01(t);
    // Cubic in-out: leaves the menu gently, arrives behind the vehicle without a bump.
    if (t < 0.5f) return 4.0f * t * t * t;
    const float u = -2.0f * t + 2.0f;
    return 1.0f - u * u * u / 2.0f;
}

void CameraFlight::awake() {
    whoosh_ = feedback::clip(feedback::kWhoosh);
}

void CameraFlight::Begin(GameObject* around) {
    around_ = around;
    GameObject* view = View.get();
    if (!view || Duration <= 0.0f) return;
    fromPosition_ = view->transform().position();
    fromRotation_ = view->transform().rotation();
    left_ = Duration;
    feedback::play(view, whoosh_, 0.8f);
}

void CameraFlight::settle() {
    left_ = 0.0f;
    transform().setLocalPosition(Vec3::zero());
    transform().setLocalRotation(Quat{});
}

void CameraFlight::lateUpdate() {
    if (left_ <= 0.0f) return;
    left_ = std::max(0.0f, left_ - time::deltaTime());
    if (left_ <= 0.0f) {
        settle();
        return;
    }
    // Where the rig would put the camera now, with the pivot at rest.
    Transform& self = transform();
    Transform* rig = self.parent();
    const Vec3 toPosition = rig ? rig->position() : Vec3::zero();
    const Quat toRotation = rig ? rig->rotation() : Quat{};
    const float e = Ease(1.0f - left_ / Duration);
    const Vec3 p = pathPoint(toPosition, e);
    Quat r = slerp(fromRotation_, toRotation, e);
    if (GameObject* around = around_.get()) {
        // Mid-flight the view turns towards what it flies around; at both ends it is the
        // views' own.
        const Vec3 look = around->transform().position() - p;
        if (look.length() > 0.01f)
            r = slerp(r, Quat::lookRotation(look), 0.6f * std::sin(3.14159265f * e));
    }
    self.setPosition(p);
    self.setRotation(r);
}

Vec3 CameraFlight::pathPoint(Vec3 to, float e) const {
    GameObject* around = around_.get();
    if (!around) return lerp(fromPosition_, to, e);
    const Vec3 c = around->transform().position();
    const Vec3 d0 = fromPosition_ - c, d1 = to - c;
    const float r0 = std::sqrt(d0.x * d0.x + d0.z * d0.z);
    const float r1 = std::sqrt(d1.x * d1.x + d1.z * d1.z);
    if (r0 < 0.5f || r1 < 0.5f) return lerp(fromPosition_, to, e);
    const float a0 = std::atan2(d0.x, d0.z);
    float turn = std::atan2(d1.x, d1.z) - a0;  // the short way round
    if (turn > 3.14159265f) turn -= 6.2831853f;
    if (turn < -3.14159265f) turn += 6.2831853f;
    const float a = a0 + turn * e;
    const float r = r0 + (r1 - r0) * e;
    return c + Vec3{std::sin(a) * r, d0.y + (d1.y - d0.y) * e, std::cos(a) * r};
}

}  // namespace wf
