/*
 * Turns the version check's UpdateAvailable event into a visible prompt. Open and Close just
 * switch the object on and off; the back handler follows that state through onEnable and
 * onDisable.
 */
#include "retention/UpdatePopHandler.h"

#include "ads/XMLReader.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/services/Host.h"
#include "retention/PopupEvents.h"
#include "retention/PopupMotion.h"
#include "retention/RatePage.h"

namespace wf {

void UpdatePopHandler::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp", PopUp);
}

void UpdatePopHandler::awake() {
    Instance = this;
    // Subscribed here and not in onEnable: the next line turns the object off, and the event has
    // to reach it while hidden.
    XMLReader::UpdateAvailable.subscribe(this, [this] { Open(); });
    gameObject().setActive(false);
}

void UpdatePopHandler::onDestroy() {
    XMLReader::UpdateAvailable.unsubscribe(this);
    // A later instance may have taken the pointer in its own awake.
    if (Instance == this) Instance = nullptr;
}

void UpdatePopHandler::Open() {
    gameObject().setActive(true);
    log::info("UpdatePopHandler: open");
    retention::PopupEvents::Opened.raise("UpdatePopHandler");
    retention::motion::slideIn(PopUp.get(), {0, 1000, 0});
}

void UpdatePopHandler::onEnable() {
    input::onBack(this, [this] {
        Close();
        return true;
    });
}

void UpdatePopHandler::onDisable() {
    input::removeBackHandler(this);
}

void UpdatePopHandler::Close() {
    gameObject().setActive(false);
}

void UpdatePopHandler::UpdateClick() {
    services::host::openUrl(RatePage::StoreLink());
}

}  // namespace wf
