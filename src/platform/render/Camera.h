// Perspective cameras. The frame is drawn through Camera::main(): the enabled camera tagged
// "MainCamera", else the first enabled one that has no target texture. A camera with a target
// texture draws into it instead, before the frame, without shadows, clearing to its background
// colour with its alpha (so a UI picture of it shows what lies behind the background); its
// aspect is the texture's.
//
// Screen points are in pixels of the framebuffer (screenWidth() x screenHeight()), origin at the
// bottom-left corner, z the distance in front of the camera along its forward axis.
#pragma once

#include <memory>

#include "platform/core/Object.h"
#include "platform/render/Texture.h"

namespace wf::render {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 at(float t) const { return origin + direction * t; }
};

class Camera : public wf::Component {
    WF_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Clear colour; the sky fades from it at the horizon to RenderSettings' zenith colour.
    Color backgroundColor = Color(0.55f, 0.75f, 0.95f, 1.0f);
    // Plain clear colour instead of the sky gradient.
    bool solidColor = false;
    // The layers drawn, one bit per layer (all by default).
    int cullingMask = -1;
    // Drawn into this (a "RenderTextures/..." asset) instead of the screen when set.
    std::shared_ptr<Texture> targetTexture;

    static Camera* main();

    float aspect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

    Vec3 worldToScreenPoint(Vec3 world) const;
    // Viewport point: x, y in 0..1 from the bottom-left, z distance as above.
    Vec3 worldToViewportPoint(Vec3 world) const;
    Ray screenPointToRay(Vec2 screen) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;

    void visitFields(FieldVisitor& v) override {
        v.field("fieldOfView", fieldOfView);
        v.field("nearClipPlane", nearClipPlane);
        v.field("farClipPlane", farClipPlane);
        v.field("backgroundColor", backgroundColor);
        v.field("solidColor", solidColor);
        v.field("cullingMask", cullingMask);
        v.field("targetTexture", targetTexture);
    }
    void onEnable() override;
    void onDisable() override;
};

}  // namespace wf::render
