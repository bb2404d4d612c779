// Starts the menu music whenever its object is shown; the music keeps playing across menus.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class menuSound : public Component {
    WF_COMPONENT(menuSound)
public:
    void onEnable() override;
};

}  // namespace wf
