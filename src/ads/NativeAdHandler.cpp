/*
 * Shows and hides the native-ad panel by switching its object's active state.
 */
#include "ads/NativeAdHandler.h"

#include "platform/core/Log.h"

namespace wf {

void NativeAdHandler::visitFields(wf::FieldVisitor& v) {
    v.field("NativeAdImg", NativeAdImg);
    v.field("HeadingTxt", HeadingTxt);
    v.field("DescriptionTxt", DescriptionTxt);
}

// Publishes itself before hiding, so other code can still reach Open() through Instance while the
// panel is inactive.
void NativeAdHandler::awake() {
    Instance = this;
    gameObject().setActive(false);
}

void NativeAdHandler::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void NativeAdHandler::Open() {
    wf::log::info("#### native ad open");
    gameObject().setActive(true);
}

void NativeAdHandler::Close() {
    wf::log::info("#### native ad close");
    gameObject().setActive(false);
}

}  // namespace wf
