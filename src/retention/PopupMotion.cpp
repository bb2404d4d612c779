/*
 * Starts the entrance tweens of the popups, first putting the object back in its resting state.
 */
#include "retention/PopupMotion.h"

#include "platform/tween/Tween.h"

namespace wf::retention::motion {

void slideIn(GameObject* panel, Vec3 offset, float seconds, Vec3 at) {
    if (!panel) return;
    // A popup reopened in mid-movement would otherwise keep its old tween running and start from a
    // half-way position.
    tween::stopTweens(*panel);
    panel->transform().setLocalPosition(at);
    tween::moveFrom(
        *panel, at + offset,
        {.time = seconds, .ease = tween::Ease::Spring, .local = true, .ignoreTimeScale = true});
}

void growIn(GameObject* go, float seconds, float delay) {
    if (!go) return;
    tween::stopTweens(*go);
    go->transform().setLocalScale({1, 1, 1});
    tween::scaleFrom(
        *go, {0, 0, 0},
        {.time = seconds, .delay = delay, .ease = tween::Ease::Spring, .ignoreTimeScale = true});
}

}  // namespace wf::retention::motion
