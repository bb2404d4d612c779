#include "platform/ui/Graphic.h"

#include "platform/core/Time.h"

namespace wf::ui {

void Graphic::visitFields(FieldVisitor& v) {
    v.field("color", color);
    v.field("raycastTarget", raycastTarget);
}

void Graphic::crossFadeAlpha(float alpha, float seconds, bool ignoreTimeScale) {
    alpha = std::isfinite(alpha) ? clamp01(alpha) : 1.0f;
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        fadeAlpha_ = alpha;
        fading_ = false;
        return;
    }
    fadeFrom_ = fadeAlpha_;
    fadeTo_ = alpha;
    fadeTime_ = seconds;
    fadeElapsed_ = 0;
    fadeUnscaled_ = ignoreTimeScale;
    fading_ = true;
}

Color Graphic::drawColor() const {
    Color c = color * tint_;
    c.a *= fadeAlpha_;
    return c;
}

void Graphic::update() {
    if (!fading_) return;
    fadeElapsed_ += fadeUnscaled_ ? time::unscaledDeltaTime() : time::deltaTime();
    if (fadeElapsed_ >= fadeTime_) {
        fadeAlpha_ = fadeTo_;
        fading_ = false;
        return;
    }
    fadeAlpha_ = lerp(fadeFrom_, fadeTo_, fadeElapsed_ / fadeTime_);
}

}  // namespace wf::ui
