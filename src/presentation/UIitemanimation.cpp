/*
 * Brings a menu item in by scale, position or alpha in two stages. onEnable puts the item into its
 * hidden state at once and schedules animate(), which then starts the tween to the resting state.
 * Both stages switch on the same type, so a new type needs a case in each. onDisable cancels
 * whichever stage is pending or running.
 */
#include "presentation/UIitemanimation.h"

#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"

namespace wf {

namespace {
// A world coordinate, not an offset: Left puts x at -1500 wherever the item rests.
constexpr float kEdge = 1500.0f;
constexpr float kTime = 0.5f;
}  // namespace

// The position has to be read before putAway() first moves the item, or the edge would be recorded
// as its resting place.
void UIitemanimation::awake() {
    if (Currentanimationtype == Animationtype::Move)
        intitalpos = gameObject().transform().position();
}

void UIitemanimation::onEnable() {
    putAway();
    // A start still waiting from an earlier showing would run animate() twice. The 0.1 s wait adds
    // to Delayvalue: with the default 0.5 the tween starts to move 0.6 s after the showing.
    stopRoutine(pending_);
    // Items animate while the game is paused too.
    pending_ = invoke([this] { animate(); }, 0.1f, true);
}

void UIitemanimation::onDisable() {
    gameObject().transform().setLocalScale({1, 1, 1});
    stopRoutine(pending_);
    tween::stopTweens(gameObject());
}

void UIitemanimation::putAway() {
    Transform& t = gameObject().transform();
    switch (Currentanimationtype) {
        case Animationtype::scale:
            t.setLocalScale({0, 0, 0});
            break;
        case Animationtype::Move: {
            // Only one coordinate is replaced, so an item at rest leaves and returns along a
            // straight line; animate() aims at the whole of intitalpos, which also corrects an
            // item hidden midway.
            Vec3 p = t.position();
            switch (Currentanimationmovedirection) {
                case Moveanimationdirection::Left:
                    p.x = -kEdge;
                    break;
                case Moveanimationdirection::Right:
                    p.x = kEdge;
                    break;
                case Moveanimationdirection::Up:
                    p.y = kEdge;
                    break;
                case Moveanimationdirection::Down:
                    p.y = -kEdge;
                    break;
            }
            t.setPosition(p);
            break;
        }
        case Animationtype::Alpha:
            updateColor(0.0f);
            break;
    }
}

void UIitemanimation::animate() {
    GameObject& go = gameObject();
    switch (Currentanimationtype) {
        case Animationtype::scale:
            tween::scaleTo(go, {1, 1, 1},
                           {.time = kTime,
                            .delay = Delayvalue,
                            .ease = tween::Ease::EaseOutBack,
                            .ignoreTimeScale = true});
            break;
        case Animationtype::Move:
            tween::moveTo(go, intitalpos,
                          {.time = kTime,
                           .delay = Delayvalue,
                           .ease = tween::Ease::EaseOutExpo,
                           .local = false,
                           .ignoreTimeScale = true});
            break;
        case Animationtype::Alpha:
            tween::valueTo(go, 0.0f, 1.0f, [this](float v) { updateColor(v); },
                           {.time = kTime, .delay = Delayvalue, .ignoreTimeScale = true});
            break;
    }
}

// Replaces the whole colour, not just the alpha: at v = 0.5 the image is mid grey and half
// transparent, and at 1 it is plain white whatever tint it had before.
void UIitemanimation::updateColor(float v) {
    ui::Image* image = getComponent<ui::Image>();
    if (!image) return;
    image->color = lerp(Color::clear(), Color::white(), v);
}

}  // namespace wf
