// The reward and retention pages as the ad layer sees them: the daily gift, offline earnings,
// the gift box, watch to unlock, rate and share pages, the coins-added popup, and the dates the
// first two keep. The retention module installs its port and reaches each page through the
// page's static instance. Without a port (or a page) opening one does nothing and the dates
// read as unknown, so the ad layer runs on its own.
#pragma once

#include <optional>

#include "ads/AdEnums.h"
#include "platform/core/Port.h"

namespace wf::ads {

class RetentionPort {
public:
    virtual ~RetentionPort() = default;
    virtual void openDailyGift() {}
    virtual void openOfflineEarnings(double /*hours*/) {}
    virtual void openGiftBox() {}
    virtual void openWatchToUnlock() {}
    virtual void openRate() {}
    virtual void openShare() {}
    // The system share sheet with the app's link (the share action of the follow-us buttons).
    virtual void shareLink() {}
    // Hours since the last daily gift, and since the offline-earnings baseline; nothing while
    // no date controller is there.
    virtual std::optional<double> dailyGiftHours() { return std::nullopt; }
    virtual std::optional<double> offlineEarningsHours() { return std::nullopt; }
    // Coins a delayed reward has just credited (the coins-added popup).
    virtual void coinsRewarded(int /*coins*/, AdManagerEnums::RewardDescType /*desc*/,
                               AdManagerEnums::RewardType /*type*/) {}
};

}  // namespace wf::ads
