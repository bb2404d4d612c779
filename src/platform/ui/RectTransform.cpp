/*
 * Answers where a UI element lies, in its own frame and on screen. The geometry queries keep no
 * cached result: they ask detail::resolveFrame for the element's rectangle and its to-screen
 * transform, then map points forward, or backward through the inverse. When no frame resolves,
 * they return zeros or false, except rect, which falls back to sizeDelta.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/detail/Layout.h"

namespace wf::ui {

void RectTransform::visitFields(FieldVisitor& v) {
    v.field("anchorMin", anchorMin);
    v.field("anchorMax", anchorMax);
    v.field("pivot", pivot);
    v.field("anchoredPosition", anchoredPosition);
    v.field("sizeDelta", sizeDelta);
}

void RectTransform::setSize(Vec2 size) {
    anchorMax = anchorMin;
    sizeDelta = size;
}

void RectTransform::stretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Canvas* RectTransform::canvas() const {
    Canvas* root = nullptr;
    // The walk goes on past the first canvas found, so with nested canvases the outermost one
    // wins.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) root = c;
    return root;
}

// Without a frame, pivot 0.5 and sizeDelta 100 still give an x from -50 to 50.
Rect RectTransform::rect() const {
    detail::Frame f;
    if (detail::resolveFrame(gameObject(), f)) return f.rect;
    // Under no canvas: the size the anchors give inside a zero-size parent.
    return Rect{-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y};
}

bool RectTransform::screenCorners(Vec2 out[4]) const {
    detail::Frame f;
    if (!detail::resolveFrame(gameObject(), f)) {
        for (int i = 0; i < 4; ++i) out[i] = {};
        return false;
    }
    const Rect& r = f.rect;
    out[0] = f.toScreen.apply({r.xMin(), r.yMin()});
    out[1] = f.toScreen.apply({r.xMin(), r.yMax()});
    out[2] = f.toScreen.apply({r.xMax(), r.yMax()});
    out[3] = f.toScreen.apply({r.xMax(), r.yMin()});
    return true;
}

Rect RectTransform::screenRect() const {
    Vec2 c[4];
    if (!screenCorners(c)) return {};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        // A rotated element can have any corner outermost, so all four are compared.
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::screenCenter() const {
    detail::Frame f;
    if (!detail::resolveFrame(gameObject(), f)) return {};
    return f.toScreen.apply(f.rect.center());
}

bool RectTransform::screenToLocal(Vec2 screenPoint, Vec2& local) const {
    detail::Frame f;
    Affine2 inv;
    if (!detail::resolveFrame(gameObject(), f) || !f.toScreen.inverse(inv)) {
        local = {};
        return false;
    }
    local = inv.apply(screenPoint);
    return true;
}

bool RectTransform::contains(Vec2 screenPoint) const {
    detail::Frame f;
    Affine2 inv;
    // A transform scaled to zero has no inverse, so such an element contains no point.
    if (!detail::resolveFrame(gameObject(), f) || !f.toScreen.inverse(inv)) return false;
    // Testing in the element's own frame respects rotation, which the bounding box from screenRect
    // would not.
    return f.rect.contains(inv.apply(screenPoint));
}

}  // namespace wf::ui
