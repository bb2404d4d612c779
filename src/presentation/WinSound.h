// Plays the level-won jingle while the win screen is shown: once when it opens, once more 4 s
// later if it has ended by then, and stops it when the screen closes.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace wf {

class WinSound : public Component {
    WF_COMPONENT(WinSound)
public:
    void onEnable() override;
    void onDisable() override;

private:
    RoutineHandle again_;
};

}  // namespace wf
