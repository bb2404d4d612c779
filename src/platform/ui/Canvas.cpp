/*
 * Scales a UI tree to the screen and draws it as an overlay. Enabling a canvas adds it to a shared
 * list and to the overlay drawers; disabling or destroying it takes it out of both. Each draw
 * collects the tree into nodes and lets the visible graphics among them draw themselves.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/detail/Draw.h"
#include "platform/ui/detail/Layout.h"

namespace wf::ui {
namespace {

std::vector<Canvas*>& rootList() {
    static std::vector<Canvas*> l;
    return l;
}

}  // namespace

Canvas::~Canvas() {
    // A canvas destroyed without its disable step (engine teardown) must not stay registered.
    if (registered_) {
        std::erase(rootList(), this);
        render::removeOverlay(this);
    }
}

void Canvas::visitFields(FieldVisitor& v) {
    v.field("sortOrder", sortOrder);
    v.field("referenceResolution", referenceResolution);
    v.field("matchWidthOrHeight", matchWidthOrHeight);
}

// Blends the two ratios in log space, so doubling one and halving the other cancel out at match
// 0.5. A 3840x1080 screen against 1920x1080 gives logs of 1 and 0, and so 2^0.5, about 1.41.
float Canvas::scaleFor(Vec2 screen, Vec2 reference, float match) {
    // Written as a negation so that NaN sizes also fall back to 1.
    if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1.0f;
    match = std::isfinite(match) ? clamp01(match) : 0.5f;
    float logW = std::log2(screen.x / reference.x);
    float logH = std::log2(screen.y / reference.y);
    return std::exp2(logW + (logH - logW) * match);
}

float Canvas::scaleFactor() const {
    return scaleFor(detail::screenSize(), referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::size() const {
    Vec2 screen = detail::screenSize();
    float s = scaleFactor();
    return {screen.x / s, screen.y / s};
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>()) return false;
    return true;
}

const std::vector<Canvas*>& Canvas::roots() {
    return rootList();
}

void Canvas::onEnable() {
    if (registered_) return;
    registered_ = true;
    rootList().push_back(this);
    render::addOverlay(this);
}

void Canvas::onDisable() {
    if (!registered_) return;
    registered_ = false;
    std::erase(rootList(), this);
    render::removeOverlay(this);
}

void Canvas::drawOverlay(int framebufferWidth, int framebufferHeight) {
    // Nested canvases are drawn by their root canvas.
    if (!isRootCanvas() || framebufferWidth <= 0 || framebufferHeight <= 0) return;
    Vec2 screen{static_cast<float>(framebufferWidth), static_cast<float>(framebufferHeight)};
    // Canvases share this buffer, so its nodes last only until the next draw.
    auto& nodes = detail::drawScratch();
    nodes.clear();
    detail::collect(*this, screen, nodes);
    detail::DrawContext ctx = detail::beginDraw(screen);
    // No list means there is no ImGui context to draw into.
    if (!ctx.list) return;
    for (const detail::Node& n : nodes) {
        if (!n.graphic || n.alpha <= 0.0f) continue;
        n.graphic->draw(ctx, n);
    }
}

}  // namespace wf::ui
