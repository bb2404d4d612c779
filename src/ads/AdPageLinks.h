// The pages and popups the ad manager opens belong to the retention and promotion layers, which
// sit above this one. Each page publishes its opener here when it is created (with itself as
// the owner); a link whose owner is gone reads as absent, so the ad manager's call does nothing.
//
//   void DailyGiftPage::awake() { AdPageLinks::DailyGift = {this, [this] { Open(); }}; }
#pragma once

#include <functional>

#include "ads/AdEnums.h"
#include "platform/core/Object.h"

namespace wf {

template <typename... Args>
struct AdPageLink {
    wf::Ref<wf::Component> owner;
    std::function<void(Args...)> call;

    bool exists() const { return owner && call; }
    // Runs the call when the page exists; returns whether it did.
    bool operator()(Args... args) const {
        if (!exists()) return false;
        call(args...);
        return true;
    }
};

template <typename R>
struct AdPageQuery {
    wf::Ref<wf::Component> owner;
    std::function<R()> call;
    bool exists() const { return owner && call; }
};

struct AdPageLinks {
    static inline AdPageLink<> MenuAd;                 // MenuAdPage.Open
    static inline AdPageLink<> DailyGift;              // DailyGiftPage.Open
    static inline AdPageLink<double> OfflineEarnings;  // OfflineEarningsPage.Open(hours)
    static inline AdPageLink<> GiftBox;                // GiftBoxPopUp.Open
    static inline AdPageLink<> WatchToUnlock;          // WatchToUnlockPopUp.Open
    static inline AdPageLink<> Rate;                   // RatePage.Open
    static inline AdPageLink<> Share;                  // SharePage.Open
    // DateController: hours since the last daily gift, and since the offline-earnings baseline.
    static inline AdPageQuery<double> DailyGiftHours;
    static inline AdPageQuery<double> OfflineEarningsHours;
    // Told after AddCoinsWithDelay has credited coins (the coins-added popup).
    static inline AdPageLink<int, AdManagerEnums::RewardDescType, AdManagerEnums::RewardType>
        CoinsRewarded;

    static void Clear();
};

inline void AdPageLinks::Clear() {
    MenuAd = {};
    DailyGift = {};
    OfflineEarnings = {};
    GiftBox = {};
    WatchToUnlock = {};
    Rate = {};
    Share = {};
    DailyGiftHours = {};
    OfflineEarningsHours = {};
    CoinsRewarded = {};
}

}  // namespace wf
