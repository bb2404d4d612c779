/*
 * Sets the gift's amount at opening and pays it through the base page from either claim button.
 * Both claims pass the coin effect and the same closing delay to Pay; the video path differs only
 * in that it may double CoinsCount first.
 */
#include "retention/DailyGiftPage.h"

#include <string>

#include "ads/AdManager.h"
#include "retention/DateController.h"
#include "retention/PopupMotion.h"
#include "retention/RetentionKeys.h"

namespace wf {

namespace {
constexpr float kCloseAfterClaim = 1.5f;  // seconds of coin effect before the page goes
// Used while there is no ad manager to supply DailyBonus.
constexpr int kDefaultDailyBonus = 1000;
}  // namespace

void DailyGiftPage::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp", PopUp);
    v.field("ClaimDouble", ClaimDouble);
    v.field("Claim", Claim);
    v.field("CloseBtn", CloseBtn);
    v.field("CoinsCount", CoinsCount);
    v.field("RewardValueTxt", RewardValueTxt);
    v.field("CoinEffect", CoinEffect);
}

void DailyGiftPage::awake() {
    Instance = this;
    gameObject().setActive(false);
}

void DailyGiftPage::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void DailyGiftPage::Open() {
    gameObject().setActive(true);
    BeginOffer("DailyGiftPage");
    if (CoinEffect) CoinEffect->setActive(false);
    retention::motion::slideIn(PopUp.get(), {-1000, 0, 0});
    // Read anew at each opening, which also undoes an earlier doubling: 1000 that a video turned
    // into 2000 is 1000 again.
    CoinsCount = AdManager::instance ? AdManager::instance->DailyBonus : kDefaultDailyBonus;
    if (RewardValueTxt) RewardValueTxt->setText(std::to_string(CoinsCount));
    retention::motion::growIn(ClaimDouble.get(), 1.75f, 0.6f);
    retention::motion::growIn(Claim.get(), 1.75f, 0.8f);
    retention::motion::growIn(CloseBtn.get(), 1.75f, 2.5f);
    // StoreNow is static, so the stamp is written even when no DateController exists.
    DateController::StoreNow(retention::RetentionKeys::DailyGiftLastTime);
}

void DailyGiftPage::ClaimBtnClick() {
    Pay(CoinsCount, CoinEffect.get(), kCloseAfterClaim);
}

void DailyGiftPage::ClaimVideoBtnClick() {
    AskVideo([this](bool rewarded) {
        if (rewarded) CoinsCount *= 2;
        // Pay stands outside the condition: a gift of 1000 pays 2000 after a granted video and
        // 1000 after a refused one.
        Pay(CoinsCount, CoinEffect.get(), kCloseAfterClaim);
    });
}

}  // namespace wf
