/*
 * Shows a full-screen picture after a delay and reports to the ad manager once it is closed. Open
 * only schedules Show and keeps the handle in pendingShow_; Hide stops that handle and the close
 * button's tween. Close, ForceClose and the picture tap all pass through Hide and then RunActions,
 * so the menu goes on whichever way the player leaves. The texture is looked up at each showing as
 * well as on the loaded event, since the download can finish before or after either.
 */
#include "promo/MenuAdPage.h"

#include "ads/AdManager.h"
#include "ads/XMLReader.h"
#include "analytics/FirebaseController.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/services/Host.h"
#include "platform/tween/Tween.h"
#include "promo/PromoEvents.h"
#include "promo/PromoTexture.h"

namespace wf {

void MenuAdPage::visitFields(wf::FieldVisitor& v) {
    v.field("MenuAdImg", MenuAdImg);
    v.field("CloseBtn", CloseBtn);
}

void MenuAdPage::awake() {
    instance = this;
    Port<ads::PromoPort>::install(this);
    XMLReader::MenuAdImageLoaded.subscribe(this, [this] { ShowDownloadedImage(); });
    ShowDownloadedImage();
    // Hidden last, once the instance, the port and the event are in place, so requests can reach
    // the page while it is inactive.
    gameObject().setActive(false);
}

void MenuAdPage::onDestroy() {
    XMLReader::MenuAdImageLoaded.unsubscribe(this);
    Port<ads::PromoPort>::remove(this);
    if (instance == this) instance = nullptr;
}

void MenuAdPage::ShowDownloadedImage() {
    if (!MenuAdImg || !AdManager::instance) return;
    MenuAdImg->texture = promo::textureOf(AdManager::instance->MenuAdTexture);
}

void MenuAdPage::Open() {
    const float delay = AdManager::instance ? AdManager::instance->menuAdDelay : 1.0f;
    // A second Open restarts the delay; without the stop both scheduled shows would fire.
    if (pendingShow_) pendingShow_.stop();
    // The page itself is hidden until then, so the delay runs on the kept ad object's clock.
    pendingShow_ = invoke([this] { Show(); }, delay);
}

void MenuAdPage::Show() {
    ShowDownloadedImage();
    gameObject().setActive(true);
    if (MenuAdImg) {
        // The zero-length fade makes the picture transparent at once, so the next call has
        // something to fade in from.
        MenuAdImg->crossFadeAlpha(0.0f, 0.0f);
        MenuAdImg->crossFadeAlpha(1.0f, 1.0f, true);
    }
    if (CloseBtn) {
        // scaleFrom ends at the scale the button has now, so a scale left partway by a stopped
        // tween is first put back to one.
        CloseBtn->transform().setLocalScale(Vec3::one());
        tween::scaleFrom(*CloseBtn, {0, 0, 1},
                         {.time = 0.4f,
                          .delay = 2.5f,
                          .ease = tween::Ease::Spring,
                          .local = true,
                          .ignoreTimeScale = true,
                          .axes = tween::XY});
    }
    promo::logEvent("MenuAd_Open");
}

void MenuAdPage::Hide() {
    if (pendingShow_) pendingShow_.stop();
    if (CloseBtn) tween::stopTweens(*CloseBtn);
    gameObject().setActive(false);
}

void MenuAdPage::Close() {
    Hide();
    if (AdManager::instance) AdManager::instance->RunActions(AdManager::PageType::Menu, 1, 0);
    promo::logEvent("MenuAd_Close");
}

void MenuAdPage::ForceClose() {
    Hide();
    if (AdManager::instance) AdManager::instance->RunActions(AdManager::PageType::Menu, 1, 0);
    promo::logEvent("MenuAd_ForceClose");
}

void MenuAdPage::MenuAdClick() {
    // An empty link is only logged and the page still closes. One tap logs MenuAd_ForceClose
    // first, then MenuAd_Clicks.
    promo::openLink(promo::configs().MenuAdLinkTo, "the menu ad");
    ForceClose();
    promo::logEvent("MenuAd_Clicks");
}

void MenuAdPage::registerType() {
    registry::add<MenuAdPage>();
    registry::addMethod<MenuAdPage>("Close", &MenuAdPage::Close);
    registry::addMethod<MenuAdPage>("ForceClose", &MenuAdPage::ForceClose);
    registry::addMethod<MenuAdPage>("MenuAdClick", &MenuAdPage::MenuAdClick);
}

}  // namespace wf
