// The retention pages behind the ad layer's port: each call reaches the page's static instance
// and does nothing while that page is not in the scene. The app installs one for the run
// (GamePorts); tests install their own with Port<ads::RetentionPort>::Scoped.
#pragma once

#include "ads/RetentionPort.h"

namespace wf::retention {

class RetentionAdPort final : public ads::RetentionPort {
public:
    void openDailyGift() override;
    void openOfflineEarnings(double hours) override;
    std::optional<double> dailyGiftHours() override;
    std::optional<double> offlineEarningsHours() override;
    void openGiftBox() override;
    void openWatchToUnlock() override;
    void openRate() override;
    void openShare() override;
    void shareLink() override;
};

}  // namespace wf::retention
