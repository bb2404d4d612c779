// A result-screen label that slides in from off-screen, then lets its count-up label count.
// Labels chain: each waits for the one named in playWhenThisEnds. Runs on the unscaled clock.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/ui/RectTransform.h"

namespace wf {

class SC_ButtonSlideAnimation : public Component {
    WF_COMPONENT(SC_ButtonSlideAnimation)
public:
    enum class SlideFrom : int { Left = 0, Right = 1, Top = 2, Buttom = 3 };

    SlideFrom slideFrom = SlideFrom::Left;
    bool actWhenEnabled = false;
    bool playSound = true;
    Ref<ui::RectTransform> getRect;
    Vec2 originalPosition;
    bool actNow = false;
    bool endedAnimation = false;
    Ref<SC_ButtonSlideAnimation> playWhenThisEnds;
    Ref<AudioSource> slidingAudioSource;

    void visitFields(FieldVisitor& v) override {
        v.field("slideFrom", slideFrom);
        v.field("actWhenEnabled", actWhenEnabled);
        v.field("playSound", playSound);
        v.field("getRect", getRect);
        v.field("originalPosition", originalPosition);
        v.field("actNow", actNow);
        v.field("endedAnimation", endedAnimation);
        v.field("playWhenThisEnds", playWhenThisEnds);
        v.field("slidingAudioSource", slidingAudioSource);
    }
    void awake() override;
    void onEnable() override;
    void update() override;

    void Animate();

private:
    void moveOffScreen();
};

}  // namespace wf
