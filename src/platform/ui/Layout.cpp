/*
 * Works out where UI elements lie on screen. A Frame pairs a map to screen pixels with the
 * element's rectangle in its own units, whose origin is the pivot for children of a canvas.
 * collect() walks down from a canvas and lists nodes for its active objects, while resolveFrame()
 * climbs from one object to its topmost canvas and comes back down. Both build on canvasFrame()
 * and childFrame(), so they follow the same layout rules.
 */
#include "platform/ui/detail/Layout.h"

#include "platform/render/Overlay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace wf::ui::detail {

Vec2 screenSize() {
    int w = render::screenWidth();
    int h = render::screenHeight();
    if (w <= 0 || h <= 0) return {1920, 1080};
    return {static_cast<float>(w), static_cast<float>(h)};
}

Frame canvasFrame(const Canvas& canvas, Vec2 screen) {
    float s = Canvas::scaleFor(screen, canvas.referenceResolution, canvas.matchWidthOrHeight);
    // Dividing by the scale makes the rectangle cover the whole screen once mapped: at scale 0.5,
    // a 1280 pixel width is 2560 units.
    return {Affine2::scale(s, s), Rect{0, 0, screen.x / s, screen.y / s}};
}

Frame childFrame(const Frame& parent, const RectTransform* rt, const Transform& t) {
    Vec2 aMin{0, 0}, aMax{1, 1}, piv{0.5f, 0.5f}, pos{0, 0}, delta{0, 0};
    if (rt) {
        aMin = rt->anchorMin;
        aMax = rt->anchorMax;
        piv = rt->pivot;
        pos = rt->anchoredPosition;
        delta = rt->sizeDelta;
    }
    const Rect& p = parent.rect;
    // sizeDelta adds to the span between the anchors. In a parent 400 wide, anchors 0 and 1 with a
    // delta of -20 give 380, while equal anchors make the delta the whole width.
    Vec2 size{(aMax.x - aMin.x) * p.width + delta.x, (aMax.y - aMin.y) * p.height + delta.y};
    Vec3 lp = t.localPosition();
    Vec2 pivotPos{p.x + (aMin.x + (aMax.x - aMin.x) * piv.x) * p.width + pos.x + lp.x,
                  p.y + (aMin.y + (aMax.y - aMin.y) * piv.y) * p.height + pos.y + lp.y};
    // The rotation's image of the x and y axes, projected onto the screen plane (most elements
    // are not rotated at all).
    const Quat q = t.localRotation();
    const bool turned = !(q == Quat::identity());
    const Vec3 ex = turned ? q * Vec3::right() : Vec3::right();
    const Vec3 ey = turned ? q * Vec3::up() : Vec3::up();
    Vec3 s = t.localScale();
    Affine2 local{ex.x * s.x, ex.y * s.x, ey.x * s.y, ey.y * s.y, pivotPos.x, pivotPos.y};
    // The rectangle is laid out around the pivot at (0, 0), so scale and rotation leave the pivot
    // in place.
    return {parent.toScreen * local, Rect{-piv.x * size.x, -piv.y * size.y, size.x, size.y}};
}

bool resolveFrame(const GameObject& go, Frame& out, Canvas** rootCanvas) {
    // The chain from the object up to the topmost canvas.
    constexpr int kMaxDepth = 128;
    const GameObject* chain[kMaxDepth];
    int n = 0;
    int rootIndex = -1;
    Canvas* root = nullptr;
    for (const Transform* t = &go.transform(); t && n < kMaxDepth; t = t->parent()) {
        chain[n] = &t->gameObject();
        if (auto* c = chain[n]->getComponent<Canvas>()) {
            root = c;
            rootIndex = n;
        }
        ++n;
    }
    if (rootCanvas) *rootCanvas = root;
    if (!root) {
        out = {};
        return false;
    }
    Frame f = canvasFrame(*root, screenSize());
    // Starts just below the topmost canvas, so a nested canvas is placed like an ordinary child.
    for (int i = rootIndex - 1; i >= 0; --i)
        f = childFrame(f, chain[i]->getComponent<RectTransform>(), chain[i]->transform());
    out = f;
    return true;
}

namespace {

// alpha and blocked are passed by value: a group's changes reach this object and its descendants
// but not its siblings. Group alphas multiply, so 0.5 inside 0.5 gives 0.25, unless the inner
// group ignores its parents.
void visit(GameObject& go, const Frame& frame, float alpha, bool blocked, std::vector<Node>& out) {
    Graphic* graphic = nullptr;
    const auto& comps = go.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->isDestroyed() || !c->enabled()) continue;
        if (!graphic)
            if (auto* g = componentCast<Graphic>(c)) {
                graphic = g;
                continue;
            }
        if (auto* group = componentCast<CanvasGroup>(c)) {
            if (group->ignoreParentGroups) {
                alpha = group->alpha;
                blocked = !group->blocksRaycasts;
            } else {
                alpha *= group->alpha;
                blocked = blocked || !group->blocksRaycasts;
            }
        }
    }
    // Added after the component loop, so a group affects its own object's graphic whichever comes
    // first, and before the children, so parents precede them in the list. An object without an
    // enabled graphic still gets a node, with a null graphic.
    out.push_back(Node{&go, graphic, frame, alpha, blocked});
    const auto& children = go.transform().children();
    for (size_t i = 0; i < children.size(); ++i) {
        GameObject& child = children[i]->gameObject();
        if (!child.activeSelf() || child.isDestroyed()) continue;
        visit(child, childFrame(frame, child.getComponent<RectTransform>(), child.transform()),
              alpha, blocked, out);
    }
}

}  // namespace

void collect(Canvas& canvas, Vec2 screen, std::vector<Node>& out) {
    if (!canvas.gameObject().activeInHierarchy()) return;
    visit(canvas.gameObject(), canvasFrame(canvas, screen), 1.0f, false, out);
}

}  // namespace wf::ui::detail
