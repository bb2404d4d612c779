// What the retention popups tell onlookers (the autoplay report, tests): a popup opened, and
// the coins a popup paid. Raised on the main thread.
#pragma once

#include "platform/core/Event.h"

namespace wf::retention {

struct PopupEvents {
    // The popup's class name, when its open operation shows it.
    static inline Event<const char*> Opened;
    // The popup's class name and the coins just credited.
    static inline Event<const char*, int> Paid;
};

}  // namespace wf::retention
