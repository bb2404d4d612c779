/*
 * Forwards the ad layer's requests to the retention pages and answers its questions about elapsed
 * time. The open calls go through the page singletons, which are null until a page wakes and again
 * after it is destroyed, so each call looks the pointer up afresh.
 */
#include "retention/RetentionAdPort.h"

#include "retention/DailyGiftPage.h"
#include "retention/DateController.h"
#include "retention/GiftBoxPopUp.h"
#include "retention/OfflineEarningsPage.h"
#include "retention/RatePage.h"
#include "retention/SharePage.h"
#include "retention/WatchToUnlockPopUp.h"

namespace wf::retention {

void RetentionAdPort::openDailyGift() {
    if (DailyGiftPage::Instance) DailyGiftPage::Instance->Open();
}

// The page does not measure the time itself: it pays for whatever number of hours is passed in.
void RetentionAdPort::openOfflineEarnings(double hours) {
    if (OfflineEarningsPage::Instance) OfflineEarningsPage::Instance->Open(hours);
}

void RetentionAdPort::openGiftBox() {
    if (GiftBoxPopUp::instance) GiftBoxPopUp::instance->Open();
}

void RetentionAdPort::openWatchToUnlock() {
    if (WatchToUnlockPopUp::instance) WatchToUnlockPopUp::instance->Open();
}

void RetentionAdPort::openRate() {
    if (RatePage::instance) RatePage::instance->Open();
}

void RetentionAdPort::openShare() {
    if (SharePage::instance) SharePage::instance->Open();
}

// Static call, so it works without a SharePage in the scene.
void RetentionAdPort::shareLink() {
    NativeShareHandler::NativeShareLink();
}

// An empty result means there is no DateController to ask, which callers must keep apart from zero
// hours.
std::optional<double> RetentionAdPort::dailyGiftHours() {
    if (!DateController::Instance) return std::nullopt;
    return DateController::Instance->GetTimeSpanDifference_DailyGift().TotalHours();
}

std::optional<double> RetentionAdPort::offlineEarningsHours() {
    if (!DateController::Instance) return std::nullopt;
    return DateController::Instance->GetTimeSpanDifference_OfflineEarnings().TotalHours();
}

}  // namespace wf::retention
