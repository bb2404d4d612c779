/*
 * Animates the object's children on each enable: every coin moves and grows from the centre to its
 * own place, and a single delayed call later fades them all. Old calls and tweens are dropped
 * first, so a quick replay does not mix with the burst before it.
 */
#include "retention/CoinBurst.h"

#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace wf {

void CoinBurst::visitFields(wf::FieldVisitor& v) {
    v.field("FlyTime", FlyTime);
    v.field("FadeAfter", FadeAfter);
    v.field("FadeTime", FadeTime);
}

void CoinBurst::onEnable() {
    cancelInvokes();
    Transform& t = transform();
    for (size_t i = 0; i < t.childCount(); ++i) {
        GameObject& coin = t.child(i)->gameObject();
        tween::stopTweens(coin);
        // Later coins leave a little later, so the burst reads as a spray.
        const float delay = 0.03f * static_cast<float>(i);
        // The coin sits at its place by its anchored position: start it back at the centre.
        Vec2 place{0, 0};
        if (auto* rt = coin.getComponent<ui::RectTransform>()) place = rt->anchoredPosition;
        // A coin anchored at (120, 50) gets the start (-120, -50), which cancels its place and
        // puts it at the centre.
        tween::moveFrom(coin, {-place.x, -place.y, 0},
                        {.time = FlyTime,
                         .delay = delay,
                         .ease = tween::Ease::EaseOutExpo,
                         .local = true,
                         .ignoreTimeScale = true,
                         .axes = tween::XY});
        tween::scaleFrom(coin, {0.2f, 0.2f, 1},
                         {.time = FlyTime,
                          .delay = delay,
                          .ease = tween::Ease::Spring,
                          .ignoreTimeScale = true});
        // Undoes the fade of an earlier burst, which left the coin at alpha 0.
        if (auto* g = coin.getComponent<ui::Graphic>()) g->crossFadeAlpha(1, 0);
    }
    // With the default times the coin at index i lands at 0.6 + 0.03 * i seconds: index 6 at 0.78,
    // just before the fade at 0.8, while later ones are still flying when it begins.
    invoke(
        [this] {
            Transform& tr = transform();
            for (size_t i = 0; i < tr.childCount(); ++i)
                if (auto* g = tr.child(i)->gameObject().getComponent<ui::Graphic>())
                    g->crossFadeAlpha(0, FadeTime);
        },
        FadeAfter, true);
}

void CoinBurst::onDisable() {
    // Drops the pending fade, whose lambda uses this.
    cancelInvokes();
}

}  // namespace wf
