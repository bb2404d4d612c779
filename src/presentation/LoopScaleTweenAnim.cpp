#include "presentation/LoopScaleTweenAnim.h"

namespace wf {

void LoopScaleTweenAnim::onEnable() {
    stopRoutine(pending_);
    // The pulse left from the last showing would resume here and run through the delay; only
    // it goes, as a slide-in on the same item has just started.
    tween::stop(pulse_);
    gameObject().transform().setLocalScale({1, 1, 1});
    pending_ = invoke([this] { StartAnim(); }, _delay, true);
}

void LoopScaleTweenAnim::StartAnim() {
    GameObject& go = gameObject();
    tween::stopTweens(go);
    go.transform().setLocalScale({1, 1, 1});
    pulse_ = tween::scaleTo(go, {_xx, _yy, 1},
                            {.time = _time,
                             .ease = _easetype,
                             .loop = _looptype,
                             .ignoreTimeScale = true,
                             .axes = tween::XY});
}

}  // namespace wf
