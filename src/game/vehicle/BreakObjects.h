// A piece attached to its parent as a ghost trigger until an untagged collider enters it; it
// then drops off as a solid body.
#pragma once

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

class BreakObjects : public Component {
    WF_COMPONENT(BreakObjects)
public:
    Ref<Rigidbody> rb;
    Ref<Collider> collider;

    // Detaches the piece from its parent (for authored animation events); the collider and the
    // body stay as they are.
    void BreakIt();

    void visitFields(FieldVisitor& v) override {
        v.field("rb", rb);
        v.field("collider", collider);
    }
    void start() override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace wf
