/*
 * Shows one message at a time in a single label, with at most one pending hide, kept in hide_.
 */
#include "ads/ToastHandler.h"

#include "platform/core/Log.h"

namespace wf {

void ToastHandler::visitFields(wf::FieldVisitor& v) {
    v.field("ToastTxt", ToastTxt);
    v.field("ShowTime", ShowTime);
}

void ToastHandler::awake() {
    Instance = this;
    gameObject().setActive(false);
}

void ToastHandler::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void ToastHandler::ShowToast(const std::string& msg) {
    last_ = msg;
    wf::log::info("toast: " + msg);
    if (ToastTxt) ToastTxt->setText(msg);
    // Off and on again restarts the appearance animation of the toast.
    gameObject().setActive(false);
    gameObject().setActive(true);
    // Otherwise the earlier timer would hide the new message: with 2 seconds, a toast replaced at
    // 1.5 would vanish at 2.
    if (hide_) hide_.stop();
    hide_ = invoke([this] { gameObject().setActive(false); }, ShowTime, true);
}

}  // namespace wf
