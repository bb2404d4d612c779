/*
 * Shows and hides the notice by switching its whole game object, keeping `IsOpened` in step.
 */
#include "ads/AdBreakPopHandler.h"

#include "platform/core/Log.h"

namespace wf {

void AdBreakPopHandler::awake() {
    Instance = this;
    Close();
}

void AdBreakPopHandler::onDestroy() {
    // Another instance may have taken over the pointer since, and must keep it.
    if (Instance == this) Instance = nullptr;
}

void AdBreakPopHandler::Open() {
    wf::log::info("#### ad-break popup open");
    IsOpened = true;
    gameObject().setActive(true);
}

void AdBreakPopHandler::Close() {
    wf::log::info("#### ad-break popup close");
    IsOpened = false;
    gameObject().setActive(false);
}

}  // namespace wf
