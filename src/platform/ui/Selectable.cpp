/*
 * Turns pointer events and the interactable state into a tint on the target graphic. The event
 * handlers set the pressed and hovered flags and retint at once. Update retints as well, because
 * interactable, the colours or a canvas group above can change without any event.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"

namespace wf::ui {

void Selectable::visitFields(FieldVisitor& v) {
    v.field("interactable", interactable);
    v.field("targetGraphic", targetGraphic);
    v.field("colorTint", colorTint);
    v.field("colors", colors);
}

// Disabled and destroyed groups have no say. The stop flag is checked only after the object's
// whole component list, so a second group on the same object can still block.
bool Selectable::isInteractable() const {
    if (!interactable) return false;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& c : t->gameObject().components()) {
            auto* g = componentCast<CanvasGroup>(c.get());
            if (!g || g->isDestroyed() || !g->enabled()) continue;
            if (!g->interactable) return false;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

void Selectable::awake() {
    if (!targetGraphic) targetGraphic = getComponent<Graphic>();
}

void Selectable::applyTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    if (!colorTint) {
        g->setTint(Color::white());
        return;
    }
    // The order sets the priority: disabled hides pressed, and pressed hides hovered.
    Color c = !isInteractable() ? colors.disabledColor
              : pressed_        ? colors.pressedColor
              : hovered_        ? colors.highlightedColor
                                : colors.normalColor;
    g->setTint(c * colors.colorMultiplier);
}

void Selectable::update() {
    // Built in code, the graphic may have been added after the button.
    if (!targetGraphic) targetGraphic = getComponent<Graphic>();
    // The tint only shows; a run nobody watches leaves it.
    if (Engine* e = Engine::instance(); e && e->unwatched()) return;
    applyTint();
}

// Clears both flags so that the element does not come back looking pressed or hovered.
void Selectable::onDisable() {
    pressed_ = false;
    hovered_ = false;
    applyTint();
}

void Selectable::onPointerDown(const PointerEventData&) {
    pressed_ = true;
    applyTint();
}

void Selectable::onPointerUp(const PointerEventData&) {
    pressed_ = false;
    applyTint();
}

void Selectable::onPointerEnter(const PointerEventData&) {
    hovered_ = true;
    applyTint();
}

void Selectable::onPointerExit(const PointerEventData&) {
    hovered_ = false;
    applyTint();
}

}  // namespace wf::ui
