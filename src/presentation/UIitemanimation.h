// A menu item that arrives each time it is shown: it pops from nothing (scale), flies in from a
// fixed screen edge (Move) or fades in (Alpha), Delayvalue seconds after it appears. Hidden, it
// is put back to full size with its animation cancelled.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace wf {

class UIitemanimation : public Component {
    WF_COMPONENT(UIitemanimation)
public:
    enum class Animationtype : int { scale = 0, Move = 1, Alpha = 2 };
    enum class Moveanimationdirection : int { Left = 0, Right = 1, Up = 2, Down = 3 };

    float Delayvalue = 0.5f;
    Animationtype Currentanimationtype = Animationtype::scale;
    Moveanimationdirection Currentanimationmovedirection = Moveanimationdirection::Left;
    // Resting world position of a Move item, taken when it is created.
    Vec3 intitalpos{0, 0, 0};

    void visitFields(FieldVisitor& v) override {
        v.field("Delayvalue", Delayvalue);
        v.field("Currentanimationtype", Currentanimationtype);
        v.field("Currentanimationmovedirection", Currentanimationmovedirection);
        v.field("intitalpos", intitalpos);
    }
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // Colour of the item's image for fade progress v: transparent black to white.
    void updateColor(float v);

private:
    void putAway();
    void animate();

    RoutineHandle pending_;
};

}  // namespace wf
