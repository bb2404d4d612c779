/*
 * Carries a paying popup through one offer: BeginOffer resets the state, AskVideo may bring in a
 * video result, and Pay credits the coins and closes the page. The claimed_ flag and the offer_
 * counter decide whether a press or a late answer still counts. A derived page must call
 * BeginOffer on every opening, or Pay keeps refusing after the first claim.
 */
#include "retention/RewardPage.h"

#include "ads/AdManager.h"
#include "ads/CoinPort.h"
#include "platform/core/Log.h"
#include "platform/core/Port.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "retention/PopupEvents.h"

namespace wf {

int RewardPage::RewardExtra() {
    return AdManager::instance ? AdManager::instance->RewardToWatchAnotherVideo : 0;
}

void RewardPage::Toast(const std::string& text) {
    if (AdManager::instance)
        AdManager::instance->ShowToast(text);
    else
        log::info("toast (no ad manager): " + text);
}

void RewardPage::BeginOffer(const char* popupName) {
    name_ = popupName;
    ++offer_;
    claimed_ = false;
    paid_ = 0;
    // A close still pending from the last claim would otherwise hide the newly opened page.
    if (close_) close_.stop();
    log::info(std::string(name_) + ": open");
    retention::PopupEvents::Opened.raise(name_);
}

int RewardPage::Pay(int coins, GameObject* effect, float closeDelay, bool announce) {
    if (claimed_) {
        log::info(std::string(name_) + ": already claimed; this press pays nothing");
        return 0;
    }
    // Set before the coins and the event, so a Paid subscriber that calls back into Pay gets 0.
    claimed_ = true;
    // The extra is added after any doubling by the caller: 400 coins with an extra of 50 pay 450.
    // A total of zero or less credits nothing but still uses up the claim.
    const int n = RewardExtra() + coins;
    if (n > 0) {
        prefs::Transaction credit;  // the coins and what the purse records with them
        Port<ads::CoinPort>::get().addCoins(n);
    }
    paid_ = n;
    log::info(std::string(name_) + ": paid " + std::to_string(n) + " coins");
    retention::PopupEvents::Paid.raise(name_, n);
    if (effect) effect->setActive(true);
    if (closeDelay > 0)
        close_ = invoke([this] { Close(); }, closeDelay);
    else
        Close();
    if (announce) Toast(std::to_string(n) + " coins added successfully");
    return n;
}

void RewardPage::AskVideo(std::function<void(bool rewarded)> onResult) {
    if (claimed_) return;
    AdManager* am = AdManager::instance;
    if (!am) {
        log::info(std::string(name_) + ": no ad manager; no video to watch");
        return;
    }
    Ref<RewardPage> self = this;
    const unsigned offer = offer_;
    am->ShowRewardVideoWithCallback([self, offer, onResult = std::move(onResult)](bool rewarded) {
        RewardPage* page = self.get();
        // Drops an answer whose page is gone, reopened or already claimed. A video asked for in
        // offer 3 finds offer_ at 4 after a reopening and is ignored.
        if (!page || page->offer_ != offer || page->claimed_) return;
        onResult(rewarded);
    });
}

void RewardPage::onEnable() {
    input::onBack(this, [this] {
        Dismiss();
        return true;
    });
}

void RewardPage::onDisable() {
    input::removeBackHandler(this);
}

void RewardPage::Close() {
    if (close_) close_.stop();
    gameObject().setActive(false);
}

}  // namespace wf
