// Opacity and input switches for a whole UI subtree.
//
// alpha multiplies down the subtree (groups inside groups multiply). interactable false makes
// every button, slider and toggle below non-interactable; blocksRaycasts false lets the pointer
// pass through the subtree to whatever lies below. The render module's animator writes its
// opacity tracks here.
#pragma once

#include "platform/core/Object.h"
#include "platform/render/Animator.h"

namespace wf::ui {

class CanvasGroup : public Component, public render::OpacityTarget {
    WF_COMPONENT(CanvasGroup)
public:
    WF_TAGGED_KIND(CanvasGroup)
    CanvasGroup() { addKind(kindBit()); }

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Ignores the groups above for alpha and the switches.
    bool ignoreParentGroups = false;

    void visitFields(FieldVisitor& v) override;

    // Moves alpha to `target` over `seconds`, on unscaled time unless asked otherwise, so fades
    // run while the game is paused. seconds <= 0 sets it at once. Replaces a running fade.
    void fadeTo(float target, float seconds, bool unscaled = true);
    bool isFading() const { return fading_; }
    void stopFade() { fading_ = false; }

    // Animator opacity tracks: sets alpha and ends a running fade.
    void setAnimatedOpacity(float opacity) override;

    void update() override;

private:
    bool fading_ = false;
    bool fadeUnscaled_ = true;
    float fadeFrom_ = 1, fadeTo_ = 1, fadeTime_ = 0, fadeElapsed_ = 0;
};

}  // namespace wf::ui
