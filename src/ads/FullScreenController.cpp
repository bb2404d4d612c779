/*
 * Toggles full screen off and back on once per installation; the flag is saved in the delayed
 * step, so an interrupted first start repeats it.
 */
#include "ads/FullScreenController.h"

#include "platform/core/Routine.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"

namespace wf {

void FullScreenController::awake() {
    if (wf::prefs::getInt(kEnableFullScreenKey, 0) != 0) return;
    wf::services::host::setFullScreen(false);
    invoke([this] { EnableFullScreen(); }, 1.0f);
}

void FullScreenController::EnableFullScreen() {
    wf::services::host::setFullScreen(true);
    wf::prefs::setInt(kEnableFullScreenKey, 1);
}

}  // namespace wf
