// What every coin-paying retention popup shares: one claim per opening (a second press while
// the page closes pays nothing), the credit through the ad layer's purse, the coin effect, the
// toast "<N> coins added successfully", and rewarded videos whose late answers are ignored once
// the offer they belong to is over.
//
//   void DailyGiftPage::ClaimBtnClick() { Pay(CoinsCount, CoinEffect.get()); }
//   AskVideo([this](bool rewarded) { ... Pay(...); });
#pragma once

#include <functional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace wf {

class RewardPage : public wf::Component {
public:
    // True from the claim until the page opens again.
    bool IsClaimed() const { return claimed_; }
    // The coins this opening paid (0 until claimed).
    int PaidCoins() const { return paid_; }

    // Hides the page and forgets a pending close.
    virtual void Close();

    // While the page is open the back key (Escape, the pad's B) answers it as its dismissing
    // button does, so it never reaches the screen below.
    void onEnable() override;
    void onDisable() override;

    // The extra amount the ad manager adds to every reward (0 without an ad manager).
    static int RewardExtra();
    static void Toast(const std::string& text);

protected:
    // What the back key does on this page: close it (pages with a claim but no close button
    // claim, so the player keeps the coins).
    virtual void Dismiss() { Close(); }
    // A new offer: claims and video answers of the previous one no longer count.
    void BeginOffer(const char* popupName);
    // Credits extra + coins once per offer; shows `effect`, closes after `closeDelay` s (at once
    // when 0) and, when `announce`, shows the toast. Returns the coins credited, 0 when this
    // offer was already claimed.
    int Pay(int coins, GameObject* effect, float closeDelay, bool announce = true);
    // Asks for a rewarded video; `onResult` runs with the outcome while this offer stands. A new
    // request replaces a pending one. Without an ad manager nothing happens.
    void AskVideo(std::function<void(bool rewarded)> onResult);

private:
    const char* name_ = "";
    unsigned offer_ = 0;
    bool claimed_ = false;
    int paid_ = 0;
    wf::RoutineHandle close_;
};

}  // namespace wf
