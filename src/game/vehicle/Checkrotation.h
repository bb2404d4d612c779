// The flip counter: winds up how far the vehicle has turned about its own lateral axis (pitch)
// and its own long axis (roll), and reports every completed whole turn through the flip event:
// turns x 1000 for pitch, turns x 100 for roll. Both directions count; rocking back undoes.
//
// The turn is taken from the rotation between two physics steps, not from the Euler angles:
// the decomposition keeps pitch within +-90 and folds at the vertical, so sampling it once a
// step loses the part of each turn around the fold and a fast flip came out short.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class Checkrotation : public Component {
    WF_COMPONENT(Checkrotation)
public:
    int flips = 0;
    int flipsz = 0;  // not used
    // Shared by both axes: the next count that reports (the first pass only arms it).
    float fliptest = 0.0f;
    // Signed turn of the last step about the own x (pitch) and z (roll) axes, degrees.
    float deltaRotation = 0.0f;
    float deltaRotationz = 0.0f;
    // The reported Euler pitch and roll after the last step, degrees (for the inspector).
    float currentRotation = 0.0f;
    float currentRotationz = 0.0f;
    // Signed turn accumulated since the start, degrees.
    float WindupRotation = 0.0f;
    float WindupRotationz = 0.0f;

    void visitFields(FieldVisitor& v) override;
    void fixedUpdate() override;

    // One step of the counter from the object's current world rotation.
    void Measure(Quat rotation);

private:
    Quat previous_;
    bool measured_ = false;
};

}  // namespace wf
