// Base of the interactive elements: the interactable switch and the colour tint of the target
// graphic for the normal, hovered, pressed and disabled states.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"

namespace wf::ui {

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
    void visitFields(FieldVisitor& v) {
        v.field("normalColor", normalColor);
        v.field("highlightedColor", highlightedColor);
        v.field("pressedColor", pressedColor);
        v.field("disabledColor", disabledColor);
        v.field("colorMultiplier", colorMultiplier);
    }
};

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
public:
    bool interactable = true;
    // The graphic tinted by the state; the graphic on the same object when left empty.
    Ref<Graphic> targetGraphic;
    bool colorTint = true;
    ColorBlock colors;

    void visitFields(FieldVisitor& v) override;

    // interactable, and every canvas group above allows interaction.
    bool isInteractable() const;
    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_; }

    void awake() override;
    void update() override;
    void onDisable() override;
    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onPointerEnter(const PointerEventData& e) override;
    void onPointerExit(const PointerEventData& e) override;

protected:
    void applyTint();
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace wf::ui
