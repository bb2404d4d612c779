#include "platform/ui/Focus.h"

#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace wf::ui::focus {
namespace {

constexpr float kFocusScale = 1.1f;

struct State {
    Ref<GameObject> focused;
    Vec3 restScale = Vec3::one();
    Ref<GameObject> blocker;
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

bool candidate(Button& b) {
    if (!b.isActiveAndEnabled() || !b.isInteractable()) return false;
    if (b.onClickCalls.empty() && b.onClick.listenerCount() == 0) return false;
    return onTop(b.gameObject());
}

Vec2 centre(GameObject& go) {
    auto* rect = go.getComponent<RectTransform>();
    return rect ? rect->screenCenter() : Vec2{};
}

void setFocus(GameObject* go) {
    State& s = state();
    if (s.focused.get() == go) return;
    if (s.focused) s.focused->transform().setLocalScale(s.restScale);
    s.focused = go;
    if (!go) return;
    s.restScale = go->transform().localScale();
    go->transform().setLocalScale(s.restScale * kFocusScale);
}

GameObject* largest(const std::vector<Button*>& all) {
    GameObject* best = nullptr;
    float bestArea = -1;
    for (Button* b : all) {
        if (!candidate(*b)) continue;
        Rect r = b->getComponent<RectTransform>()->screenRect();
        float area = r.width * r.height;
        if (area > bestArea) {
            bestArea = area;
            best = &b->gameObject();
        }
    }
    return best;
}

// The nearest candidate in the direction, favouring ones in line with the focus.
GameObject* step(const std::vector<Button*>& all, GameObject& from, Vec2 dir) {
    const Vec2 c = centre(from);
    GameObject* best = nullptr;
    float bestScore = 0;
    for (Button* b : all) {
        if (&b->gameObject() == &from || !candidate(*b)) continue;
        Vec2 d = centre(b->gameObject()) - c;
        float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1.0f) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        float score = along + 2.0f * across;
        if (!best || score < bestScore) {
            best = &b->gameObject();
            bestScore = score;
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
}

void update() {
    State& s = state();
    if (s.focused && !s.focused->activeInHierarchy()) setFocus(nullptr);
    if (input::pointerPressed()) {
        setFocus(nullptr);
        return;
    }
    const int dx = input::focusStepX(), dy = input::focusStepY();
    const bool ret = input::keyPressed(input::Key::Return);
    const bool confirm = ret || (s.focused && input::confirmPressed());
    if (!dx && !dy && !confirm) return;
    // An ad on screen has the keys (its back key closes it); the UI below waits.
    if (pointerTakenByLayer()) return;
    if (s.blocker && onTop(*s.blocker)) return;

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
