#include "presentation/Disableit.h"

#include "platform/core/Routine.h"

namespace wf {

void Disableit::onEnable() {
    cancelInvokes();
    // Banners are shown over paused screens too, so the clock is the unscaled one.
    invoke([this] { gameObject().setActive(false); }, Timevalue, true);
}

}  // namespace wf
