/*
 * Moves a label from an off-screen spot to its resting position at a fixed speed, then hands over
 * to a child counter if there is one. awake records the resting position and parks the label,
 * Animate arms it, and update waits for the previous label before sliding. With a counter, arrival
 * does not end the animation: the counter sets endedAnimation here when it is done, and that
 * releases the next label in the chain.
 */
#include "game/flow/SC_ButtonSlideAnimation.h"

#include "game/data/C_Settings.h"
#include "game/flow/SC_CountAnimation.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventSystem.h"
#include "presentation/C_AudioSource.h"

namespace wf {

void SC_ButtonSlideAnimation::awake() {
    getRect = getComponent<ui::RectTransform>();
    if (!getRect) {
        log::error("SC_ButtonSlideAnimation on " + gameObject().name() +
                   ": no RectTransform to slide");
        return;
    }
    // Read before the label is parked; afterwards the off-screen spot would be taken for home.
    originalPosition = getRect->anchoredPosition;
    moveOffScreen();
}

void SC_ButtonSlideAnimation::moveOffScreen() {
    if (!getRect) return;
    // Only the sliding axis is replaced, so the label travels in a straight line along it.
    Vec2 p = originalPosition;
    switch (slideFrom) {
        case SlideFrom::Left:
            p.x = -3000;
            break;
        case SlideFrom::Right:
            p.x = 3000;
            break;
        case SlideFrom::Top:
            p.y = 1500;
            break;
        case SlideFrom::Buttom:
            p.y = -1500;
            break;
    }
    getRect->anchoredPosition = p;
}

void SC_ButtonSlideAnimation::onEnable() {
    if (!actWhenEnabled) return;
    moveOffScreen();
    endedAnimation = false;
    Animate();
}

void SC_ButtonSlideAnimation::Animate() {
    render::Camera* cam = render::Camera::main();
    C_Settings* settings = C_Settings::Instance();
    SoundOptions opts;
    opts.ignoreListener = true;
    slidingAudioSource = newSound(cam ? &cam->gameObject() : nullptr,
                                  settings ? settings->labelSlideAudioClip : nullptr, opts);
    actNow = true;
}

void SC_ButtonSlideAnimation::update() {
    if (!actNow || endedAnimation) return;
    // An ad over the result screen holds the slide, so the player sees it when it closes.
    if (ui::pointerTakenByLayer()) return;
    if (playWhenThisEnds && !playWhenThisEnds->endedAnimation) return;
    AudioSource* sound = slidingAudioSource.get();
    if (sound && !sound->isPlaying() && playSound) sound->play();
    if (getRect) {
        Vec2 pos = getRect->anchoredPosition;
        Vec2 to = originalPosition - pos;
        float remaining = to.length();
        // 5000 units a second: from x -3000 to a resting x of 0 takes 0.6 s. A step that would
        // reach or pass the target lands on it instead.
        float step = 5000.0f * time::unscaledDeltaTime();
        pos = remaining <= step || remaining == 0.0f ? originalPosition
                                                     : pos + to * (step / remaining);
        getRect->anchoredPosition = pos;
        if ((originalPosition - pos).length() < 0.05f) {
            if (sound && sound->isPlaying() && playSound) sound->stop();
            getRect->anchoredPosition = originalPosition;
            SC_CountAnimation* count = getComponentInChildren<SC_CountAnimation>();
            // This branch runs again each frame while the counter works; its actNow keeps Count
            // from being started twice.
            if (!count)
                endedAnimation = true;
            else if (!count->actNow)
                count->Count();
        }
    } else {
        endedAnimation = true;
    }
    if (endedAnimation && !actWhenEnabled) setEnabled(false);
}

}  // namespace wf
