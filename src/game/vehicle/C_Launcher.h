// Marks the launch trigger at the lip of the ramp; the vehicle launches when it enters one.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class C_Launcher : public Component {
    WF_COMPONENT(C_Launcher)
};

}  // namespace wf
