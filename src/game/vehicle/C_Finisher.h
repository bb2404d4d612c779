// The finish trigger: a vehicle entering it completes the level (the run itself goes on).
#pragma once

#include "platform/core/Object.h"

namespace wf {

class C_Finisher : public Component {
    WF_COMPONENT(C_Finisher)
public:
    void onTriggerEnter(Collider& other) override;
};

}  // namespace wf
