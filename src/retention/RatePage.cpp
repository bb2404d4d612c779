/*
 * Runs the rating popup and keeps the buttons that open it in step with the saved rating. A star
 * press picks which of two buttons appears, and both of those end in Rated, which saves the flag
 * and raises RateSuccessCallBack. RateBtnHandler listens to that event while enabled and reads the
 * saved flag at start.
 */
#include "retention/RatePage.h"

#include "ads/AdManager.h"
#include "ads/AdPrefKeys.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"
#include "platform/ui/Button.h"
#include "retention/PopupEvents.h"
#include "retention/PopupMotion.h"

namespace wf {

void RatePage::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp", PopUp);
    v.field("FillStars", FillStars);
    v.field("RateBtn", RateBtn);
    v.field("ThankYouBtn", ThankYouBtn);
    v.field("Desc", Desc);
}

void RatePage::awake() {
    instance = this;
    gameObject().setActive(false);
}

void RatePage::onDestroy() {
    if (instance == this) instance = nullptr;
}

std::string RatePage::StoreLink() {
    return "market://details?id=" + services::host::packageIdentifier();
}

void RatePage::Open() {
    gameObject().setActive(true);
    log::info("RatePage: open");
    retention::PopupEvents::Opened.raise("RatePage");
    // StarClick only ever fills stars, so the previous opening's choice has to be cleared here.
    for (auto& s : FillStars)
        if (s) s->setActive(false);
    if (RateBtn) RateBtn->setActive(false);
    if (ThankYouBtn) ThankYouBtn->setActive(false);
    retention::motion::slideIn(PopUp.get(), {0, 1000, 0});
}

// Both buttons are hidden first so that a changed choice swaps them. A press on 3 fills indexes 0
// to 2 and shows ThankYouBtn; a following press on 5 fills the rest and shows RateBtn instead.
void RatePage::StarClick(int StarCount) {
    if (RateBtn) RateBtn->setActive(false);
    if (ThankYouBtn) ThankYouBtn->setActive(false);
    for (size_t i = 0; i < FillStars.size() && static_cast<int>(i) < StarCount; ++i)
        if (FillStars[i]) FillStars[i]->setActive(true);
    GameObject* offer = (StarCount < 4 ? ThankYouBtn : RateBtn).get();
    if (offer) offer->setActive(true);
}

void RatePage::Rated() {
    // Saved before the event is raised, so a subscriber that reads the preference already finds
    // "true".
    prefs::setString(ads::AdPrefKeys::IsRated, "true");
    RateSuccessCallBack.raise();
}

void RatePage::RateClick() {
    services::host::openUrl(StoreLink());
    Rated();
    Close();
}

void RatePage::ThankYouClick() {
    Rated();
    Close();
}

void RatePage::onEnable() {
    // Registered only while the object is active, which ties the handler's life to Open and Close.
    input::onBack(this, [this] {
        Close();
        return true;
    });
}

void RatePage::onDisable() {
    input::removeBackHandler(this);
}

void RatePage::Close() {
    gameObject().setActive(false);
}

void RateBtnHandler::onEnable() {
    RatePage::RateSuccessCallBack.subscribe(this, [this] {
        log::info("##### rated: the rate button is done");
        if (auto* b = gameObject().getComponent<ui::Button>()) b->interactable = false;
    });
}

void RateBtnHandler::onDisable() {
    RatePage::RateSuccessCallBack.unsubscribe(this);
}

// Covers a rating saved before this component started; the subscription in onEnable covers one
// given while it is enabled.
void RateBtnHandler::start() {
    const bool rated = prefs::getString(ads::AdPrefKeys::IsRated, "false") == "true";
    if (auto* b = gameObject().getComponent<ui::Button>()) b->interactable = !rated;
}

void RateBtnHandler::Click() {
    if (AdManager::instance) AdManager::instance->ShowRatePopUp();
}

}  // namespace wf
