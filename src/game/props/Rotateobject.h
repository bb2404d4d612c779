// Spinning scenery (windmill sails, fans, signs): turns about its own z axis at `speed`.
#pragma once

#include "game/props/Scenery.h"
#include "platform/core/Object.h"

namespace wf {

class Rotateobject : public Component {
    WF_COMPONENT(Rotateobject)
public:
    enum class Direction : int { clockwise = 0, anticlockwise = 1 };
    float speed = 5;  // degrees per second
    Direction direction = Direction::clockwise;
    int directionmodifier = 1;

    void visitFields(FieldVisitor& v) override {
        v.field("speed", speed);
        v.field("direction", direction);
        v.field("directionmodifier", directionmodifier);
    }
    void onEnable() override { directionmodifier = direction == Direction::anticlockwise ? -1 : 1; }
    void update() override;

private:
    UnseenMotion unseen_;
    bool haveTurn_ = false;
    Vec3 lastTurn_;
    Quat turnQuat_;
    bool settled_ = false;
    Quat settledAt_;
};

}  // namespace wf
