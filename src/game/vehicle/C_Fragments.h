// A fragment of a breakable structure: held still (kinematic, asleep) until something other
// than another fragment hits it hard enough, then it falls as a free body.
#pragma once

#include "platform/core/Object.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

class C_Fragments : public Component {
    WF_COMPONENT(C_Fragments)
public:
    Ref<Rigidbody> rigid;
    bool broken = false;

    // Relative speed below which a hit leaves the fragment in place.
    static constexpr float kWakeSpeed = 0.05f;

    void visitFields(FieldVisitor& v) override {
        v.field("rigid", rigid);
        v.field("broken", broken);
    }
    void awake() override;
    void onCollisionEnter(const Collision& collision) override;
};

}  // namespace wf
