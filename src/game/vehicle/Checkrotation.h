// The flip counter: winds up the rotation that lowers the reported pitch and roll angles and
// reports completed flips (x 1000 about x, x 100 about z) through the flip event.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class Checkrotation : public Component {
    WF_COMPONENT(Checkrotation)
public:
    int flips = 0;
    int flipsz = 0;
    float fliptest = 0.0f;
    float deltaRotation = 0.0f;
    float deltaRotationz = 0.0f;
    float currentRotation = 0.0f;
    float currentRotationz = 0.0f;
    float WindupRotation = 0.0f;
    float WindupRotationz = 0.0f;

    void visitFields(FieldVisitor& v) override;
    void fixedUpdate() override;

    // One step of the counter from the object's current Euler angles.
    void Measure(Vec3 eulerAngles);
};

}  // namespace wf
