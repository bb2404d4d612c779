// Base of the drawn UI elements (Image, RawImage, Text).
//
// The drawn colour is color x tint (the selectable's state colour) x the fade alpha x the alpha
// of the canvas groups above. Graphics with raycastTarget catch the pointer over their rectangle,
// even when fully transparent.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Geometry.h"

namespace wf::ui {

namespace detail {
struct DrawContext;
struct Node;
}  // namespace detail

class Graphic : public Component {
public:
    WF_TAGGED_KIND(Graphic)
    Graphic() { addKind(kindBit()); }
    ~Graphic() override;

    Color color = Color::white();
    bool raycastTarget = true;

    void visitFields(FieldVisitor& v) override;

    // Fades the graphic's own alpha multiplier (kept apart from `color`) to `alpha` over
    // `seconds`; seconds <= 0 sets it at once. Unscaled time by default, so it runs while the game
    // is paused.
    void crossFadeAlpha(float alpha, float seconds, bool ignoreTimeScale = true);
    float fadeAlpha() const { return fadeAlpha_; }
    bool isFading() const { return fading_; }

    // State colour set by a selectable (button, slider, toggle) that targets this graphic.
    void setTint(Color c) { tint_ = c; }
    Color tint() const { return tint_; }

    // color x tint x fade alpha.
    Color drawColor() const;

    // Emits the graphic's geometry; the node carries its frame and the groups' alpha.
    virtual void draw(detail::DrawContext& ctx, const detail::Node& node) = 0;

private:
    Color tint_ = Color::white();
    float fadeAlpha_ = 1.0f;
    bool fading_ = false;
    bool fadeUnscaled_ = true;
    float fadeFrom_ = 1, fadeTo_ = 1, fadeTime_ = 0, fadeElapsed_ = 0;
    int fadeSlot_ = -1;  // place in the list of running fades, -1 while not on it

    friend void advanceFades();
    void advanceFade();
    void leaveFades();
};

// Moves every running fade of a graphic that is live and started on by the frame's time. A
// screen holds a hundred graphics and hardly one fades, so fades are not a per-frame hook of
// every graphic; the UI system calls this once a frame, after the per-frame hooks.
void advanceFades();

}  // namespace wf::ui
