#include "retention/RetentionComponents.h"

#include "platform/data/Registry.h"
#include "retention/CoinBurst.h"
#include "retention/DailyGiftPage.h"
#include "retention/DateController.h"
#include "retention/OfflineEarningsPage.h"

namespace wf {

void registerRetentionComponents() {
    registry::add<DateController>();
    registry::add<CoinBurst>();
    registry::add<DailyGiftPage>();
    registry::addMethod<DailyGiftPage>("ClaimBtnClick", &DailyGiftPage::ClaimBtnClick);
    registry::addMethod<DailyGiftPage>("ClaimVideoBtnClick", &DailyGiftPage::ClaimVideoBtnClick);
    registry::addMethod<DailyGiftPage>("Close", &DailyGiftPage::Close);
    registry::add<OfflineEarningsPage>();
    registry::addMethod<OfflineEarningsPage>("ClaimBtnClick", &OfflineEarningsPage::ClaimBtnClick);
    registry::addMethod<OfflineEarningsPage>("Claim_DoubleClick",
                                             &OfflineEarningsPage::Claim_DoubleClick);
}

}  // namespace wf
