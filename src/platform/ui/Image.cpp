/*
 * Turns a rectangle, a fill setting and an optional sprite into geometry and hands it to the
 * drawing helpers. draw() first shrinks the rectangle to the sprite's aspect if asked, then has
 * fillGeometry() cut out the visible part with matching texture coordinates. The result goes out
 * as a rectangle with a clearing edge, a plain or rounded rectangle, or, for a partial radial
 * fill, a fan of triangles.
 */
#include "platform/ui/Image.h"

#include <cmath>

#include "platform/ui/detail/Draw.h"

namespace wf::ui {

void Image::visitFields(FieldVisitor& v) {
    Graphic::visitFields(v);
    v.field("sprite", sprite);
    v.field("fillMethod", fillMethod);
    v.field("fillAmount", fillAmount);
    v.field("fillOrigin", fillOrigin);
    v.field("fillClockwise", fillClockwise);
    v.field("preserveAspect", preserveAspect);
    v.field("cornerRadius", cornerRadius);
    v.field("clearToward", clearToward);
}

namespace {

// Where a ray from the centre at `degrees` leaves the unit square (0..1, centre 0.5).
Vec2 squareEdge(float degrees) {
    // Stretches the direction until its longer component is 0.5. At 45 degrees both are about
    // 0.707, so k is about 0.707 and the result is the corner (1, 1). The longer component is at
    // least about 0.707, so the division is never by zero.
    float rad = degrees * kDeg2Rad;
    float dx = std::cos(rad), dy = std::sin(rad);
    float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
    return {clamp01(0.5f + dx * k), clamp01(0.5f + dy * k)};
}

}  // namespace

void Image::fillGeometry(const Rect& r, FillMethod method, float amount, int origin, bool clockwise,
                         Geometry& g) {
    g.count = 0;
    amount = std::isfinite(amount) ? clamp01(amount) : 0.0f;
    auto put = [&](Vec2 n) {
        g.pos[g.count] = {r.x + n.x * r.width, r.y + n.y * r.height};
        g.uv[g.count] = n;
        ++g.count;
    };
    // The order matters: point 0 is the minimum corner and point 2 the maximum, and draw()
    // rebuilds the rectangle from those two.
    auto quad = [&](float x0, float y0, float x1, float y1) {
        put({x0, y0});
        put({x0, y1});
        put({x1, y1});
        put({x1, y0});
    };
    if (method == FillMethod::None || amount >= 1.0f) {
        quad(0, 0, 1, 1);
        return;
    }
    if (amount <= 0.0f) return;
    switch (method) {
        case FillMethod::Horizontal:
            if (origin == OriginRight)
                quad(1 - amount, 0, 1, 1);
            else
                quad(0, 0, amount, 1);
            return;
        case FillMethod::Vertical:
            if (origin == OriginTop)
                quad(0, 1 - amount, 1, 1);
            else
                quad(0, 0, 1, amount);
            return;
        // Example: origin 0, clockwise, amount 0.25 starts at -90 degrees and sweeps 90. Only the
        // corner (0, 0) lies inside, 45 degrees along, so the fan is the centre, (0.5, 0), (0, 0)
        // and (0, 0.5): the lower left quarter. At most 7 points arise (centre, two ends, four
        // corners), within the 8 that Geometry holds.
        case FillMethod::Radial360: {
            static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
            float start = kStart[(origin >= 0 && origin < 4) ? origin : 0];
            float dir = clockwise ? -1.0f : 1.0f;  // y up: clockwise turns the angle down
            float sweep = amount * 360.0f;
            put({0.5f, 0.5f});
            put(squareEdge(start));
            // Corners inside the sweep, in sweep order.
            float offs[4];
            Vec2 corners[4];
            int n = 0;
            static constexpr float kCornerDeg[4] = {45.0f, 135.0f, 225.0f, 315.0f};
            static constexpr Vec2 kCorner[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
            for (int i = 0; i < 4; ++i) {
                float off = wrapAngle360(dir * (kCornerDeg[i] - start));
                // Both bounds are strict, so a corner that coincides with an end of the sweep is
                // not added twice.
                if (off > 0.0f && off < sweep) {
                    int j = n++;
                    while (j > 0 && offs[j - 1] > off) {
                        offs[j] = offs[j - 1];
                        corners[j] = corners[j - 1];
                        --j;
                    }
                    offs[j] = off;
                    corners[j] = kCorner[i];
                }
            }
            for (int i = 0; i < n; ++i) put(corners[i]);
            put(squareEdge(start + dir * sweep));
            return;
        }
        case FillMethod::None:
            break;
    }
}

Rect Image::pictureRect(const Rect& r) const {
    if (!preserveAspect || !sprite || sprite->width() <= 0 || sprite->height() <= 0 ||
        r.width <= 0 || r.height <= 0)
        return r;
    float aspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
    // The rectangle is wider than the picture, so the height decides. A square sprite in 200 x 100
    // becomes 100 x 100, moved in by 50.
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

void Image::draw(detail::DrawContext& ctx, const detail::Node& node) {
    ImU32 col = detail::toImColor(drawColor(), node.alpha);
    if ((col & IM_COL32_A_MASK) == 0) return;
    Rect r = pictureRect(node.frame.rect);
    uintptr_t tex = sprite ? sprite->nativeHandle() : 0;
    Geometry g;
    fillGeometry(r, fillMethod, fillAmount, fillOrigin, fillClockwise, g);
    if (g.count == 0) return;
    // A full radial fill is a quad like the others, so it takes the rectangle paths and can have
    // rounded corners or a clear edge.
    const bool radial = fillMethod == FillMethod::Radial360 && clamp01(fillAmount) < 1.0f;
    if (!radial && clearToward != ClearEdge::None) {
        Rect sub{g.pos[0].x, g.pos[0].y, g.pos[2].x - g.pos[0].x, g.pos[2].y - g.pos[0].y};
        detail::fillClearing(ctx, node.frame.toScreen, sub, tex, g.uv[0], g.uv[2], col,
                             static_cast<int>(clearToward));
        return;
    }
    if (!radial) {  // a rectangle: ImGui's own rect and image calls, rounded if asked
        Rect sub{g.pos[0].x, g.pos[0].y, g.pos[2].x - g.pos[0].x, g.pos[2].y - g.pos[0].y};
        detail::fillRect(ctx, node.frame.toScreen, sub, tex, g.uv[0], g.uv[2], col, cornerRadius);
        return;
    }
    Vec2 pts[8];
    for (int i = 0; i < g.count; ++i) pts[i] = node.frame.toScreen.apply(g.pos[i]);
    detail::fillFan(ctx, tex, pts, g.uv, g.count, col);
}

}  // namespace wf::ui
