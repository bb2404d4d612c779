/*
 * Shows the share popup and builds the message that is shared. Open checks the configuration
 * before it activates anything, and ShareClick records the share, starts it and closes the page.
 * NativeShareHandler needs no page, so sharing also works without the popup.
 */
#include "retention/SharePage.h"

#include "ads/AdManager.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"
#include "platform/tween/Tween.h"
#include "retention/PopupEvents.h"
#include "retention/PopupMotion.h"
#include "retention/RetentionKeys.h"
#include "retention/RewardPage.h"

namespace wf {

void SharePage::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp", PopUp);
    v.field("CloseBtn", CloseBtn);
    v.field("Desc", Desc);
}

void SharePage::awake() {
    instance = this;
    gameObject().setActive(false);
}

void SharePage::onDestroy() {
    if (instance == this) instance = nullptr;
}

void SharePage::Open() {
    // The null test must come first, since Configs() is read through the same pointer. Without an
    // ad manager the popup stays closed.
    if (!AdManager::instance ||
        !Ad_Configs::SwitchOn(AdManager::instance->Configs().SharePopDesign)) {
        log::error("Sharepopup activated from xml but not designed");
        return;
    }
    gameObject().setActive(true);
    log::info("SharePage: open");
    retention::PopupEvents::Opened.raise("SharePage");
    retention::motion::slideIn(PopUp.get(), {0, 1000, 0});
    if (GameObject* c = CloseBtn.get()) {
        tween::stopTweens(*c);
        c->transform().setLocalScale({1, 1, 1});
        // The close button stays at zero size for 2.5 s, then grows for 0.5 s, so it is full size
        // 3 s after opening. Only x and y move; z stays 1. The back key closes the page even
        // during the wait.
        tween::scaleFrom(*c, {0, 0, 1},
                         {.time = 0.5f,
                          .delay = 2.5f,
                          .ease = tween::Ease::Spring,
                          .ignoreTimeScale = true,
                          .axes = tween::XY});
    }
}

void SharePage::ShareClick() {
    // Recorded on the press itself; the result of the share is not consulted.
    prefs::setString(retention::RetentionKeys::IsFBShared, "true");
    if (AdManager::instance)
        AdManager::instance->Share(0);
    else
        NativeShareHandler::NativeShareLink();
    Close();
}

void SharePage::onEnable() {
    input::onBack(this, [this] {
        Close();
        return true;
    });
}

void SharePage::onDisable() {
    input::removeBackHandler(this);
}

void SharePage::Close() {
    gameObject().setActive(false);
}

void NativeShareHandler::NativeShareLink() {
    // Rebuilt on every call, so appUrl is empty until the first share.
    appUrl = "https://play.google.com/store/apps/details?id=" + services::host::packageIdentifier();
    const std::string text = "All New Exciting Game\n" + appUrl;
    if (services::host::share(services::host::productName(), text))
        RewardPage::Toast("Link copied: paste it to share");
}

}  // namespace wf
