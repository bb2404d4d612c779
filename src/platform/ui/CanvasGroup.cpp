/*
 * Drives a group's alpha: fadeTo records a fade, update steps it, and an opacity from the animator
 * ends it.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/Time.h"

namespace wf::ui {

void CanvasGroup::visitFields(FieldVisitor& v) {
    v.field("alpha", alpha);
    v.field("interactable", interactable);
    v.field("blocksRaycasts", blocksRaycasts);
    v.field("ignoreParentGroups", ignoreParentGroups);
}

void CanvasGroup::fadeTo(float target, float seconds, bool unscaled) {
    target = std::isfinite(target) ? clamp01(target) : 1.0f;
    // The negated test also catches NaN.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        alpha = target;
        fading_ = false;
        return;
    }
    // Starting from the current alpha lets a new fade take over a running one without a jump.
    fadeFrom_ = alpha;
    fadeTo_ = target;
    fadeTime_ = seconds;
    fadeElapsed_ = 0;
    fadeUnscaled_ = unscaled;
    fading_ = true;
}

void CanvasGroup::setAnimatedOpacity(float opacity) {
    // Otherwise the next update would overwrite the value set here.
    fading_ = false;
    alpha = std::isfinite(opacity) ? clamp01(opacity) : 1.0f;
}

void CanvasGroup::update() {
    if (!fading_) return;
    fadeElapsed_ += fadeUnscaled_ ? time::unscaledDeltaTime() : time::deltaTime();
    if (fadeElapsed_ >= fadeTime_) {
        alpha = fadeTo_;
        fading_ = false;
        return;
    }
    alpha = lerp(fadeFrom_, fadeTo_, fadeElapsed_ / fadeTime_);
}

}  // namespace wf::ui
