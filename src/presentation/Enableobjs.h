// Shows every object of Allobjs when it is created, so designers can keep them hidden in the
// editor and still have them on screen in the game.
#pragma once

#include <vector>

#include "platform/core/Object.h"

namespace wf {

class Enableobjs : public Component {
    WF_COMPONENT(Enableobjs)
public:
    std::vector<Ref<GameObject>> Allobjs;

    void visitFields(FieldVisitor& v) override { v.field("Allobjs", Allobjs); }
    void awake() override;
};

}  // namespace wf
