// Rectangles and 2D affine maps of the UI. Canvas units have y up; screen pixels have the
// origin at the bottom-left corner and y up.
#pragma once

#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace wf::ui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    bool operator==(const Rect&) const = default;
    void visitFields(FieldVisitor& v) {
        v.field("x", x);
        v.field("y", y);
        v.field("width", width);
        v.field("height", height);
    }
};

// p' = (a * p.x + c * p.y + tx, b * p.x + d * p.y + ty)
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2 translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float determinant() const { return a * d - b * c; }
    // False (and identity) for a degenerate map, e.g. an element scaled to zero.
    bool inverse(Affine2& out) const {
        float det = determinant();
        if (std::fabs(det) < 1e-12f) {
            out = {};
            return false;
        }
        float inv = 1.0f / det;
        out = {
            d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
        return true;
    }
    // No rotation or mirroring: rectangles stay rectangles on screen.
    bool axisAligned() const { return b == 0 && c == 0 && a > 0 && d > 0; }
    // Mean linear scale (for font sizes and rounding radii).
    float uniformScale() const { return std::sqrt(std::fabs(determinant())); }
};

}  // namespace wf::ui
