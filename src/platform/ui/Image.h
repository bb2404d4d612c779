// A picture or a plain coloured rectangle, optionally filled in part (gauges, progress bars,
// radial timers) and with rounded corners.
#pragma once

#include <memory>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace wf::ui {

enum class FillMethod : int { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };

// fillOrigin per method. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
// Radial360: 0 bottom, 1 right, 2 top, 3 left.
enum FillOrigin : int {
    OriginLeft = 0,
    OriginRight = 1,
    OriginBottom = 0,
    OriginTop = 1,
    RadialBottom = 0,
    RadialRight = 1,
    RadialTop = 2,
    RadialLeft = 3,
};

// The edge toward which an image turns clear: its colour goes from full at the opposite edge
// to nothing at this one along a smooth curve, in vertex colours (a screen-edge shade without a
// picture to sample).
enum class ClearEdge : int { None = 0, Bottom = 1, Top = 2, Left = 3, Right = 4 };

class Image : public Graphic {
    WF_COMPONENT(Image)
public:
    // None: a plain rectangle in `color`.
    std::shared_ptr<render::Texture> sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1 (clamped when drawn)
    int fillOrigin = 0;
    bool fillClockwise = true;
    // Keep the sprite's aspect ratio, centred in the rectangle.
    bool preserveAspect = false;
    // Corner radius in canvas units (0: square corners). Radial fills and turned elements draw
    // square corners.
    float cornerRadius = 0.0f;
    // Set: the image turns clear toward that edge (drawn square-cornered; radial fills ignore
    // it).
    ClearEdge clearToward = ClearEdge::None;

    void visitFields(FieldVisitor& v) override;

    // The visible part of a rectangle as a polygon (a fan around pos[0]) with texture
    // coordinates (0..1, y up). count 0: nothing visible.
    struct Geometry {
        int count = 0;
        Vec2 pos[8];
        Vec2 uv[8];
    };
    static void fillGeometry(const Rect& rect, FillMethod method, float amount, int origin,
                             bool clockwise, Geometry& out);
    // The rectangle the picture occupies inside `rect` (preserveAspect applied).
    Rect pictureRect(const Rect& rect) const;

    void draw(detail::DrawContext& ctx, const detail::Node& node) override;
};

}  // namespace wf::ui
