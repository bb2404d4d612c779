/*
 * Turns a time away into a coin offer and pays it through the RewardPage base. Open fixes the
 * amount in offlineEarningcount, and both claim paths pay from that field, so Open has to run
 * before a claim. BeginOffer resets the one-claim guard that Pay checks.
 */
#include "retention/OfflineEarningsPage.h"

#include <cmath>
#include <string>

#include "ads/AdManager.h"
#include "retention/DateController.h"
#include "retention/PopupMotion.h"
#include "retention/RetentionKeys.h"

namespace wf {

namespace {
constexpr float kCloseAfterClaim = 1.5f;
constexpr int kDefaultPerHour = 200;
constexpr int kMaxHours = 5;
}  // namespace

void OfflineEarningsPage::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp", PopUp);
    v.field("ClaimDouble", ClaimDouble);
    v.field("Claim", Claim);
    v.field("CoinsTxt", CoinsTxt);
    v.field("offlineEarningcount", offlineEarningcount);
    v.field("CoinsBlastEffect", CoinsBlastEffect);
}

void OfflineEarningsPage::awake() {
    Instance = this;
    // Instance stays set while the object is inactive, so Open can still be reached through it.
    gameObject().setActive(false);
}

void OfflineEarningsPage::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

// The cap is tested on the double, so a huge or infinite value never reaches the int cast. At 200
// per hour, 2.9 hours give 400 and 7 hours give 1000.
int OfflineEarningsPage::EarningsFor(double hours, int perHour) {
    if (!(hours > 0)) return 0;  // also NaN
    const double whole = std::trunc(hours);
    if (whole >= kMaxHours) return kMaxHours * perHour;
    return static_cast<int>(whole) * perHour;
}

void OfflineEarningsPage::Open(double Hours) {
    gameObject().setActive(true);
    BeginOffer("OfflineEarningsPage");
    if (CoinsBlastEffect) CoinsBlastEffect->setActive(false);
    const int perHour =
        AdManager::instance ? AdManager::instance->OfflineBonus_Hour : kDefaultPerHour;
    offlineEarningcount = EarningsFor(Hours, perHour);
    if (CoinsTxt) CoinsTxt->setText(std::to_string(offlineEarningcount));
    retention::motion::slideIn(PopUp.get(), {-1000, 0, 0});
    retention::motion::growIn(ClaimDouble.get(), 1.75f, 0.4f);
    retention::motion::growIn(Claim.get(), 1.75f, 0.6f);
    DateController::StoreNow(retention::RetentionKeys::OfflineEarningsLastTime);
}

void OfflineEarningsPage::ClaimBtnClick() {
    Pay(offlineEarningcount, CoinsBlastEffect.get(), kCloseAfterClaim);
}

void OfflineEarningsPage::Claim_DoubleClick() {
    AskVideo([this](bool rewarded) {
        // Only the base amount doubles; Pay adds the ad manager's extra once, afterwards. An
        // unrewarded video still pays the single amount and uses up the claim.
        if (rewarded) offlineEarningcount *= 2;
        Pay(offlineEarningcount, CoinsBlastEffect.get(), kCloseAfterClaim);
    });
}

}  // namespace wf
