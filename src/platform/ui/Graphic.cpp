/*
 * Keeps a graphic's alpha fade and the shared list through which running fades advance. Starting a
 * timed fade puts the graphic on the list, and advanceFades() moves the listed ones on until they
 * reach their target and leave. A graphic on the list stores its own index, so leaving needs no
 * search.
 */
#include "platform/ui/Graphic.h"

#include <vector>

#include "platform/core/Time.h"

namespace wf::ui {

void Graphic::visitFields(FieldVisitor& v) {
    v.field("color", color);
    v.field("raycastTarget", raycastTarget);
}

namespace {
// Never freed: a graphic may leave it during static destruction.
std::vector<Graphic*>& runningFades() {
    static auto* list = new std::vector<Graphic*>();
    return *list;
}
}  // namespace

Graphic::~Graphic() {
    leaveFades();
}

// Moves the last entry into the freed slot and corrects that entry's index. fadeSlot_ is reset at
// the end because this graphic may itself be the last entry.
void Graphic::leaveFades() {
    if (fadeSlot_ < 0) return;
    auto& list = runningFades();
    Graphic* last = list.back();
    list[static_cast<size_t>(fadeSlot_)] = last;
    last->fadeSlot_ = fadeSlot_;
    list.pop_back();
    fadeSlot_ = -1;
}

void Graphic::crossFadeAlpha(float alpha, float seconds, bool ignoreTimeScale) {
    alpha = std::isfinite(alpha) ? clamp01(alpha) : 1.0f;
    // Written as a negation so that NaN also takes the instant path.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        fadeAlpha_ = alpha;
        fading_ = false;
        leaveFades();
        return;
    }
    // A fade begun during another starts from the alpha reached so far and keeps its slot.
    fadeFrom_ = fadeAlpha_;
    fadeTo_ = alpha;
    fadeTime_ = seconds;
    fadeElapsed_ = 0;
    fadeUnscaled_ = ignoreTimeScale;
    fading_ = true;
    if (fadeSlot_ < 0) {
        auto& list = runningFades();
        fadeSlot_ = static_cast<int>(list.size());
        list.push_back(this);
    }
}

Color Graphic::drawColor() const {
    Color c = color * tint_;
    c.a *= fadeAlpha_;
    return c;
}

void Graphic::advanceFade() {
    fadeElapsed_ += fadeUnscaled_ ? time::unscaledDeltaTime() : time::deltaTime();
    if (fadeElapsed_ >= fadeTime_) {
        fadeAlpha_ = fadeTo_;
        fading_ = false;
        leaveFades();
        return;
    }
    fadeAlpha_ = lerp(fadeFrom_, fadeTo_, fadeElapsed_ / fadeTime_);
}

void advanceFades() {
    auto& list = runningFades();
    // A finished fade leaves by taking the last one into its place, so walk from the end.
    for (size_t i = list.size(); i-- > 0;) {
        Graphic* g = list[i];
        if (g->hasStarted() && g->isActiveAndEnabled()) g->advanceFade();
    }
}

}  // namespace wf::ui
