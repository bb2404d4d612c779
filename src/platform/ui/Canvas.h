// A screen-space canvas: the root of a UI tree, drawn over the 3D scene.
//
// The canvas lays its tree out in canvas units: a reference resolution (1920x1080) scaled to
// the screen by the geometric mean of the width and height ratios (match 0.5; 0 follows the
// width, 1 the height). It draws its active subtree in hierarchy order; inactive objects and
// their children are skipped. Canvases with a higher sortOrder draw, and catch the pointer, on
// top. A canvas below another canvas is part of that canvas' tree.
#pragma once

#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Overlay.h"
#include "platform/ui/Geometry.h"

namespace wf::ui {

class Canvas : public Component, public render::OverlayDrawer {
    WF_COMPONENT(Canvas)
public:
    int sortOrder = 0;
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;

    ~Canvas() override;
    void visitFields(FieldVisitor& v) override;

    // Screen pixels per canvas unit for a screen size.
    static float scaleFor(Vec2 screen, Vec2 reference, float match);
    float scaleFactor() const;
    // The canvas' size in canvas units on the current screen.
    Vec2 size() const;
    // No canvas above this one.
    bool isRootCanvas() const;

    // Enabled root canvases, bottom first (by sortOrder, then enabling order).
    static const std::vector<Canvas*>& roots();

    int overlayOrder() const override { return sortOrder; }
    void drawOverlay(int framebufferWidth, int framebufferHeight) override;

    void onEnable() override;
    void onDisable() override;

private:
    bool registered_ = false;
};

}  // namespace wf::ui
