// A pulsing menu item: while visible it grows to (_xx, _yy) and back, starting _delay seconds
// after it is shown. Menus pulse while the game is paused, so it runs on the unscaled clock.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/tween/Tween.h"

namespace wf {

class LoopScaleTweenAnim : public Component {
    WF_COMPONENT(LoopScaleTweenAnim)
public:
    float _xx = 1.1f;
    float _yy = 1.1f;
    float _time = 0.5f;
    float _delay = 0.0f;
    tween::Ease _easetype = tween::Ease::Linear;
    tween::LoopType _looptype = tween::LoopType::PingPong;

    void visitFields(FieldVisitor& v) override {
        v.field("_xx", _xx);
        v.field("_yy", _yy);
        v.field("_time", _time);
        v.field("_delay", _delay);
        v.field("_easetype", _easetype);
        v.field("_looptype", _looptype);
    }
    void onEnable() override;

    void StartAnim();

private:
    RoutineHandle pending_;
    tween::Handle pulse_;
};

}  // namespace wf
