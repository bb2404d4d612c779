/*
 * Chooses the camera for the screen and converts points between world, viewport and screen. Both
 * directions use the same projection matrix, so its clamped clip planes and field of view hold for
 * drawing and picking alike.
 */
#include "platform/render/Camera.h"

#include "platform/core/Object.h"
#include "platform/render/Overlay.h"
#include "platform/render/detail/Live.h"

namespace wf::render {

// A tagged camera returns at once; otherwise the first candidate in list order is used, or null
// when there is none.
Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : detail::liveCameras().items) {
        if (c->targetTexture) continue;
        if (c->gameObject().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::aspect() const {
    int w = targetTexture ? targetTexture->width() : screenWidth();
    int h = targetTexture ? targetTexture->height() : screenHeight();
    return h > 0 ? static_cast<float>(w) / h : 1.0f;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    return Mat4::view(t.position(), t.rotation());
}

Mat4 Camera::projectionMatrix() const {
    float n = std::max(nearClipPlane, 0.001f);
    // Keeps the far plane beyond the near one, so the depth range is never empty.
    float f = std::max(farClipPlane, n + 0.01f);
    float fov = clampf(fieldOfView, 1.0f, 179.0f);
    return Mat4::perspective(fov, aspect(), n, f);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 v = viewMatrix().transformPoint(world);  // camera space, z forward
    Mat4 p = projectionMatrix();
    // Clip w is the view-space z for this projection.
    float w = v.z;
    float cx = p.at(0, 0) * v.x, cy = p.at(1, 1) * v.y;
    // Avoids dividing by zero in the camera's plane while keeping the sign. Points behind the
    // camera have a negative z and come out mirrored, so check z before using x and y.
    if (std::fabs(w) < kEpsilon) w = w < 0 ? -kEpsilon : kEpsilon;
    return {0.5f + 0.5f * cx / w, 0.5f + 0.5f * cy / w, v.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Vec3 vp = worldToViewportPoint(world);
    return {vp.x * screenWidth(), vp.y * screenHeight(), vp.z};
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    float w = static_cast<float>(std::max(1, screenWidth()));
    float h = static_cast<float>(std::max(1, screenHeight()));
    float nx = screen.x / w * 2.0f - 1.0f, ny = screen.y / h * 2.0f - 1.0f;
    Mat4 p = projectionMatrix();
    Vec3 dirCam{nx / p.at(0, 0), ny / p.at(1, 1), 1.0f};
    const Transform& t = transform();
    Vec3 dir = (t.rotation() * dirCam).normalized();
    float n = std::max(nearClipPlane, 0.001f);
    // The ray starts on the near plane. Its depth is measured along forward, so a near plane of
    // 0.3 and a dot of 0.6 mean 0.5 along the ray.
    return {t.position() + dir * (n / dot(dir, t.forward())), dir};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    Ray r = screenPointToRay({screen.x, screen.y});
    // z is measured along the camera's forward axis, not along the ray.
    float along = dot(r.direction, transform().forward());
    // Starts at the camera, as r.origin already lies on the near plane.
    return transform().position() + r.direction * (screen.z / std::max(along, kEpsilon));
}

void Camera::onEnable() {
    detail::liveCameras().add(this);
}
void Camera::onDisable() {
    detail::liveCameras().remove(this);
}

}  // namespace wf::render
