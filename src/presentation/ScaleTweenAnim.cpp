/*
 * Grows the item from zero at a showing, after stopping its tweens and setting its full scale, so
 * that a pop cut off earlier leaves no partial size behind.
 */
#include "presentation/ScaleTweenAnim.h"

namespace wf {

void ScaleTweenAnim::onEnable() {
    // Leaves before the scale is touched: later showings keep the one they have.
    if (IsAnimOncePerSceneActive && Animcount > 0) return;
    GameObject& go = gameObject();
    tween::stopTweens(go);
    go.transform().setLocalScale(DefaultScaleValue);
    tween::scaleFrom(go, {0, 0, 0},
                     {.time = AnimTime,
                      .delay = AnimDelay,
                      .ease = tweenType,
                      .local = true,
                      .ignoreTimeScale = true,
                      .axes = tween::XY});
    ++Animcount;
}

}  // namespace wf
