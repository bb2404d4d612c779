// A rival car that sets off down the track when the player's vehicle launches: its body is
// placed along the world z axis at `Speed` until it passes `Limitvalue`. It stops for good on
// hitting anything with a body, or anything on layer 9 or 10 (obstacles and the wheels of the
// player's vehicle in this project).
#pragma once

#include "platform/core/Object.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

class AIcarontrack : public Component {
    WF_COMPONENT(AIcarontrack)
public:
    enum class Direction : int { Forward = 0, Reverse = 1 };
    Direction Currentdirection = Direction::Forward;
    float Limitvalue = 0.5f;  // z where the car stops
    float Speed = 5;          // metres per second
    Ref<Rigidbody> rigidbodyobj;
    bool isStartnow = false;

    // The layers whose objects stop the car, by rule.
    static constexpr int kStopLayerA = 9;
    static constexpr int kStopLayerB = 10;

    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;
    void onCollisionEnter(const Collision& collision) override;

    void Checknow() { isStartnow = true; }

private:
    bool stopped_ = false;  // a stop is for good; a later launch does not start it again
};

}  // namespace wf
