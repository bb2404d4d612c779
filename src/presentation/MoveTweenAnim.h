// A menu item that slides in from defaultValue units away each time it is shown and settles on
// its resting position. UI elements slide in their parent's frame, other objects in the world.
#pragma once

#include "platform/core/Object.h"
#include "platform/tween/Tween.h"

namespace wf {

class MoveTweenAnim : public Component {
    WF_COMPONENT(MoveTweenAnim)
public:
    enum class eMOVE_MODE : int { Up = 0, Down = 1, Left = 2, Right = 3 };

    eMOVE_MODE _moveMode = eMOVE_MODE::Up;
    float moveTime = 0.5f;
    float moveDelay = 0.0f;
    float defaultValue = 1000.0f;
    // Resting local position; zero means "not captured yet".
    Vec3 _InitialPosition{0, 0, 0};
    tween::Ease tweenType = tween::Ease::Spring;

    void visitFields(FieldVisitor& v) override {
        v.field("_moveMode", _moveMode);
        v.field("moveTime", moveTime);
        v.field("moveDelay", moveDelay);
        v.field("defaultValue", defaultValue);
        v.field("_InitialPosition", _InitialPosition);
        v.field("tweenType", tweenType);
    }
    void onEnable() override;
    // Hidden mid-slide, the item goes back to rest at once: shown again, it would take the
    // offset it was caught at for its resting place and stay off screen.
    void onDisable() override;

private:
    tween::Handle slide_;
};

}  // namespace wf
