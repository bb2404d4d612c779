// Looping scenery traffic: moves along a world axis at `Speed` and jumps back to its restart
// point on reaching `Limitvalue`. Left and Right loops restart at x = 10 - Limitvalue and
// -10 - Limitvalue (by rule, so a Right loop with limit 10 runs from -20 to 10); Forward and
// Reverse loops restart at z = `Resetpos`.
#pragma once

#include "game/props/Scenery.h"
#include "platform/core/Object.h"

namespace wf {

class Movecar : public Component {
    WF_COMPONENT(Movecar)
public:
    enum class Direction : int { Left = 0, Right = 1, Forward = 2, Reverse = 3 };
    Direction Currentdirection = Direction::Left;
    Vec3 startpos;
    float Limitvalue = 0.5f;
    float Resetpos = 0.5f;
    float Speed = 5;      // metres per second
    bool Isloop = false;  // not used

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void lateUpdate() override;

private:
    UnseenMotion unseen_;
};

}  // namespace wf
