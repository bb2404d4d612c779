/*
 * Runs a modal quit question that is reached from the back key and from the window's close
 * handler. Opening picks one of three layouts, registers a second back handler under its own key
 * and stops game time; closing takes these back. Two flags carry the state between them:
 * isNativeExitOpened makes a repeated open harmless, and IsTimeScalezeroAlready records whether
 * time was already stopped by someone else. The ad picture arrives separately, through the loaded
 * event or the check in awake.
 */
#include "promo/ExitPopUp.h"

#include "ads/AdManager.h"
#include "ads/XMLReader.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Registry.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"
#include "platform/ui/RectTransform.h"
#include "promo/PromoEvents.h"
#include "promo/PromoTexture.h"

namespace wf {

void ExitPopUp::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp_Ad_Landscape", PopUp_Ad_Landscape);
    v.field("PopUp_Ad_Portrait", PopUp_Ad_Portrait);
    v.field("PopUp_NoAd", PopUp_NoAd);
    v.field("ExitAdImg_L", ExitAdImg_L);
    v.field("ExitAdImg_P", ExitAdImg_P);
}

void ExitPopUp::awake() {
    instance = this;
    HideAll();
    IsTimeScalezeroAlready = false;
    XMLReader::ExitAdImageLoaded.subscribe(this, [this] { SetExitAdTexture(); });
    // A picture that arrived before this popup existed.
    if (AdManager::instance && AdManager::instance->ExitAdTexture) SetExitAdTexture();
}

void ExitPopUp::onEnable() {
    input::setCloseHandler([this] { OpenPopUp(); });
    // Enabled with the kept ad object at start, so this is the oldest back handler: the back
    // key asks "quit?" only when no popup or run has taken it.
    input::onBack(this, [this] {
        if (isNativeExitOpened)
            ClosePopUp();
        else
            OpenPopUp();
        return true;
    });
}

void ExitPopUp::onDisable() {
    input::setCloseHandler(nullptr);
    input::removeBackHandler(this);
    // The open popup's handler is registered under the flag's address, not under this, so it needs
    // its own removal when the object is disabled while the question is showing.
    input::removeBackHandler(&isNativeExitOpened);
}

void ExitPopUp::onDestroy() {
    XMLReader::ExitAdImageLoaded.unsubscribe(this);
    // Cleared only by the object it names, so destroying an older copy does not unpublish a newer
    // one.
    if (instance == this) instance = nullptr;
}

void ExitPopUp::HideAll() {
    for (auto* popup : {&PopUp_Ad_Landscape, &PopUp_Ad_Portrait, &PopUp_NoAd})
        if (*popup) (*popup)->setActive(false);
}

void ExitPopUp::OpenPopUp() {
    if (isNativeExitOpened) return;
    // Starting from all hidden leaves at most one layout active, which lets OpenVariant take the
    // first active one as the answer.
    HideAll();
    AdManager* am = AdManager::instance;
    if (am && am->ExitAdTexture) {
        wf::Ref<wf::GameObject>& variant =
            am->b_IslandScape ? PopUp_Ad_Landscape : PopUp_Ad_Portrait;
        if (variant) variant->setActive(true);
    } else if (PopUp_NoAd) {
        PopUp_NoAd->setActive(true);
        // An element with a RectTransform is centred through its anchored position; an object
        // without one is centred by its local position.
        if (auto* rt = PopUp_NoAd->getComponent<ui::RectTransform>())
            rt->anchoredPosition = {0, 0};
        else
            PopUp_NoAd->transform().setLocalPosition(Vec3::zero());
    }
    isNativeExitOpened = true;
    // While it asks, the next back press is its own, before any handler below it.
    input::onBack(&isNativeExitOpened, [this] {
        ClosePopUp();
        return true;
    });
    // Opened at scale 0, the flag becomes true and closing leaves 0 in place. Opened at scale 1,
    // it becomes false and closing writes 1 again.
    if (time::timeScale() == 0.0f) {
        IsTimeScalezeroAlready = true;
    } else {
        IsTimeScalezeroAlready = false;
        time::setTimeScale(0.0f);
    }
    log::info("exit popup: open");
}

void ExitPopUp::ClosePopUp() {
    input::removeBackHandler(&isNativeExitOpened);
    HideAll();
    isNativeExitOpened = false;
    // The flag is read here before the next line resets it for the next opening.
    if (!IsTimeScalezeroAlready) time::setTimeScale(1.0f);
    IsTimeScalezeroAlready = false;
    log::info("exit popup: closed");
}

void ExitPopUp::NoClick() {
    ClosePopUp();
}

// The popup is not closed first, so game time stays stopped on the way out. The flush has to come
// before quit, because nothing after that call can be counted on to run.
void ExitPopUp::YesClick() {
    log::info("exit popup: the player quits");
    services::host::moveTaskToBack();
    // Every set is already durable; this writes what a store running on memory still holds.
    prefs::flush();
    services::host::quit();
}

void ExitPopUp::SetExitAdTexture() {
    AdManager* am = AdManager::instance;
    // Only the image of the current orientation is filled, and only while IsAdsOn is 1; otherwise
    // the image keeps the texture it had.
    if (!am || promo::configs().IsAdsOn != 1) return;
    wf::Ref<wf::ui::RawImage>& img = am->b_IslandScape ? ExitAdImg_L : ExitAdImg_P;
    if (img) img->texture = promo::textureOf(am->ExitAdTexture);
}

void ExitPopUp::ExitAdClick() {
    const std::string& link = promo::configs().ExitAdLinkTo;
    // The empty link is dropped here, so openLink's log line about a missing link is not written
    // for this ad. The popup stays open after the tap.
    if (!link.empty()) promo::openLink(link, "the exit ad");
}

wf::GameObject* ExitPopUp::OpenVariant() const {
    for (const auto* popup : {&PopUp_Ad_Landscape, &PopUp_Ad_Portrait, &PopUp_NoAd})
        if (*popup && (*popup)->activeSelf()) return popup->get();
    return nullptr;
}

void ExitPopUp::registerType() {
    registry::add<ExitPopUp>();
    registry::addMethod<ExitPopUp>("NoClick", &ExitPopUp::NoClick);
    registry::addMethod<ExitPopUp>("YesClick", &ExitPopUp::YesClick);
    registry::addMethod<ExitPopUp>("ExitAdClick", &ExitPopUp::ExitAdClick);
}

}  // namespace wf
