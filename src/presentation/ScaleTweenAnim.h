// A menu item that pops in from nothing to DefaultScaleValue each time it is shown, or only the
// first time in a scene when IsAnimOncePerSceneActive is set.
#pragma once

#include "platform/core/Object.h"
#include "platform/tween/Tween.h"

namespace wf {

class ScaleTweenAnim : public Component {
    WF_COMPONENT(ScaleTweenAnim)
public:
    float AnimTime = 0.5f;
    float AnimDelay = 0.0f;
    Vec3 DefaultScaleValue{1, 1, 1};
    tween::Ease tweenType = tween::Ease::Spring;
    bool IsAnimOncePerSceneActive = false;
    int Animcount = 0;

    void visitFields(FieldVisitor& v) override {
        v.field("AnimTime", AnimTime);
        v.field("AnimDelay", AnimDelay);
        v.field("DefaultScaleValue", DefaultScaleValue);
        v.field("tweenType", tweenType);
        v.field("IsAnimOncePerSceneActive", IsAnimOncePerSceneActive);
        v.field("Animcount", Animcount);
    }
    void onEnable() override;
};

}  // namespace wf
