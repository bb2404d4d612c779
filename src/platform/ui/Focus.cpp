#include "platform/ui/Focus.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Overlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/detail/Draw.h"

namespace wf::ui::focus {
namespace {

constexpr float kFocusScale = 1.1f;
// The ring round the focused button, in canvas units: a pulsing pale yellow that reads on every
// button colour and over the 3D scene.
constexpr float kRingGap = 5.0f;
constexpr float kRingWidth = 5.0f;

// How long a button that took the place of the focused one (BUY turning into SELECT, SOUND ON
// into SOUND OFF) may take to pop in and still get the focus, in unscaled seconds.
constexpr double kFollowSeconds = 0.6;

struct State {
    Ref<GameObject> focused;
    Vec3 restScale = Vec3::one();
    Ref<GameObject> blocker;
    // Where the focused button was and whose child it was, while a replacement may follow it.
    Vec2 lostAt;
    Ref<GameObject> lostParent;
    double lostTime = -1;
};
State& state() {
    static State s;
    return s;
}

bool isUnder(const GameObject* hit, const GameObject* root) {
    for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

// On top at its centre: what a tap there would reach.
bool onTop(GameObject& go) {
    auto* rect = go.getComponent<RectTransform>();
    if (!rect || !go.activeInHierarchy()) return false;
    return isUnder(raycast(rect->screenCenter()), &go);
}

// The blocker has the keys while nothing covers it: also while it pops in and a tap at its
// centre would reach nothing yet.
bool blocks(GameObject& blocker) {
    auto* rect = blocker.getComponent<RectTransform>();
    if (!rect || !blocker.activeInHierarchy()) return false;
    GameObject* hit = raycast(rect->screenCenter());
    return !hit || isUnder(hit, &blocker);
}

bool candidate(Button& b) {
    if (!b.isActiveAndEnabled() || !b.isInteractable()) return false;
    if (b.onClickCalls.empty() && b.onClick.listenerCount() == 0) return false;
    // Off screen (mid-slide, or frozen there under a popup that stopped time) nothing covers a
    // button, and nobody could press it either.
    const Vec2 c = b.getComponent<RectTransform>() ? b.getComponent<RectTransform>()->screenCenter()
                                                   : Vec2{-1, -1};
    if (c.x < 0 || c.y < 0 || c.x > float(render::screenWidth()) ||
        c.y > float(render::screenHeight()))
        return false;
    return onTop(b.gameObject());
}

Vec2 centre(GameObject& go) {
    auto* rect = go.getComponent<RectTransform>();
    return rect ? rect->screenCenter() : Vec2{};
}

// Draws the ring above every canvas and below the ads (which have the keys while up).
struct Ring final : render::OverlayDrawer {
    int overlayOrder() const override { return (1 << 20) - 1; }
    void drawOverlay(int width, int height) override {
        GameObject* go = state().focused.get();
        if (!go || !go->activeInHierarchy()) return;
        auto* rect = go->getComponent<RectTransform>();
        if (!rect || rect->rect().width <= 0) return;
        detail::DrawContext ctx = detail::beginDraw({float(width), float(height)});
        if (!ctx.list) return;
        const Rect r = rect->screenRect();
        const float scale = r.width / rect->rect().width;  // pixels per canvas unit
        const float gap = kRingGap * scale;
        const Image* face = go->getComponent<Image>();
        const float rounding = ((face ? face->cornerRadius : 0.0f) + kRingGap) * scale;
        const float pulse = 0.85f + 0.15f * std::sin(float(time::unscaledTime()) * 6.0f);
        const ImU32 col = detail::toImColor(Color{1.0f, 0.9f, 0.35f, 1.0f}, pulse);
        ctx.list->AddRect(detail::toIm(ctx, {r.xMin() - gap, r.yMax() + gap}),
                          detail::toIm(ctx, {r.xMax() + gap, r.yMin() - gap}), col, rounding, 0,
                          kRingWidth * scale);
    }
};

void showRing() {
    static Ring ring;
    render::addOverlay(&ring);  // once; again is a no-op
}

void setFocus(GameObject* go) {
    State& s = state();
    if (s.focused.get() == go) return;
    if (s.focused) s.focused->transform().setLocalScale(s.restScale);
    s.focused = go;
    if (!go) return;
    showRing();
    s.lostAt = centre(*go);
    s.restScale = go->transform().localScale();
    go->transform().setLocalScale(s.restScale * kFocusScale);
    // Once per key press, never per frame: a keyboard player's path can be followed in the log.
    log::info("focus: " + go->name());
}

// The main action of the screen: the largest button. Buttons of about the same size (a popup's
// "No" and "Yes", a row of cards, mid-bounce of their pop-in) go in reading order, so the first
// key never lands on the quit choice right of the safe one.
GameObject* largest(const std::vector<Button*>& all) {
    GameObject* best = nullptr;
    float bestArea = -1;
    Vec2 bestCentre;
    for (Button* b : all) {
        if (!candidate(*b)) continue;
        const Rect r = b->getComponent<RectTransform>()->screenRect();
        const float area = r.width * r.height;
        const Vec2 c = r.center();
        const bool sameSize = bestArea > 0 && std::fabs(area - bestArea) <= 0.1f * bestArea;
        const bool readsFirst = c.y > bestCentre.y + 1.0f ||
                                (std::fabs(c.y - bestCentre.y) <= 1.0f && c.x < bestCentre.x);
        if (sameSize ? readsFirst : area > bestArea) {
            bestArea = std::max(area, bestArea);
            best = &b->gameObject();
            bestCentre = c;
        }
    }
    return best;
}

// The gap between [a0, a1] and [b0, b1]; 0 when they overlap.
float gapBetween(float a0, float a1, float b0, float b1) {
    return std::max(0.0f, std::max(a0, b0) - std::min(a1, b1));
}

// The nearest candidate in the direction, measured between the buttons' edges. Those in its beam
// come first (side by side with the focus across the direction: a row's "-" below a wide button
// is straight down even with its centre off to the side, and its "+" straight right of it),
// then those within about 60 degrees of the direction: Left from a corner button goes along the top
// to the main action, not to a closer button far below. Only buttons clearly past the focus count
// (a neighbour in the same row is not "below" it because the focus scale lifted the focused one a
// little).
GameObject* step(const std::vector<Button*>& all, GameObject& from, Vec2 dir) {
    const Vec2 c = centre(from);
    const Rect f = from.getComponent<RectTransform>()->screenRect();
    const float minAlong =
        std::max(1.0f, 0.25f * std::fabs(f.width * dir.x) + 0.25f * std::fabs(f.height * dir.y));
    GameObject* best = nullptr;
    float bestScore = 0;
    int bestTier = -1;
    for (Button* b : all) {
        if (&b->gameObject() == &from || !candidate(*b)) continue;
        const Rect r = b->getComponent<RectTransform>()->screenRect();
        const Vec2 d = r.center() - c;
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= minAlong) continue;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        const bool horizontal = dir.x != 0.0f;
        const float edgeAlong =
            std::max(0.0f, horizontal ? (dir.x > 0 ? r.xMin() - f.xMax() : f.xMin() - r.xMax())
                                      : (dir.y > 0 ? r.yMin() - f.yMax() : f.yMin() - r.yMax()));
        const float gap = horizontal ? gapBetween(f.yMin(), f.yMax(), r.yMin(), r.yMax())
                                     : gapBetween(f.xMin(), f.xMax(), r.xMin(), r.xMax());
        const int tier = gap == 0.0f ? 2 : across <= 2.0f * along ? 1 : 0;
        const float score = edgeAlong + 2.0f * gap + 0.1f * across;
        if (!best || tier > bestTier || (tier == bestTier && score < bestScore)) {
            best = &b->gameObject();
            bestScore = score;
            bestTier = tier;
        }
    }
    return best;
}

}  // namespace

GameObject* focused() {
    return state().focused.get();
}

void setBlocker(GameObject* blocker) {
    state().blocker = blocker;
}

void clear() {
    setFocus(nullptr);
    state().lostTime = -1;
}

// The focused button went away: a sibling that took its place takes the focus.
void follow(State& s) {
    if (s.focused && !s.focused->activeInHierarchy()) {
        s.lostParent = s.focused->transform().parent()
                           ? &s.focused->transform().parent()->gameObject()
                           : nullptr;
        s.lostTime = s.lostParent ? time::unscaledTime() : -1;
        setFocus(nullptr);
    }
    if (s.focused || s.lostTime < 0) return;
    if (!s.lostParent || time::unscaledTime() - s.lostTime > kFollowSeconds) {
        s.lostTime = -1;
        return;
    }
    for (Button* b : findObjectsOfType<Button>()) {
        GameObject& go = b->gameObject();
        const Transform* parent = go.transform().parent();
        if (!parent || &parent->gameObject() != s.lostParent.get() || !candidate(*b)) continue;
        if (!go.getComponent<RectTransform>()->contains(s.lostAt)) continue;
        setFocus(&go);
        s.lostTime = -1;
        return;
    }
}

void update() {
    State& s = state();
    follow(s);
    if (input::pointerPressed()) {
        clear();
        return;
    }
    const int dx = input::focusStepX(), dy = input::focusStepY();
    const bool ret = input::keyPressed(input::Key::Return);
    const bool confirm = ret || (s.focused && input::confirmPressed());
    if (!dx && !dy && !confirm) return;
    // An ad on screen has the keys (its back key closes it); the UI below waits.
    if (pointerTakenByLayer()) return;
    if (s.blocker && blocks(*s.blocker)) {
        setFocus(nullptr);  // a focus shown before the run must not stay lit through it
        return;
    }

    std::vector<Button*> all = findObjectsOfType<Button>();
    GameObject* current = s.focused.get();
    if (current) {
        Button* b = current->getComponent<Button>();
        if (!b || !candidate(*b)) current = nullptr;
    }
    if (!current) {
        // The first key only shows where the focus is.
        setFocus(largest(all));
        return;
    }
    if (confirm) {
        ui::click(*current);
        return;
    }
    if (GameObject* next = step(all, *current, Vec2(float(dx), float(dy)))) setFocus(next);
}

}  // namespace wf::ui::focus
