/*
 * Fills the registry with the retention component types and, for those with buttons, the
 * operations a button may call. Each type is added first and its methods follow, each tied to a
 * text name. Types without button operations, such as NotificationHandler, are added alone.
 */
#include "retention/RetentionComponents.h"

#include "platform/data/Registry.h"
#include "retention/CoinBurst.h"
#include "retention/CoinsAddedPopUp.h"
#include "retention/DailyGiftPage.h"
#include "retention/DateController.h"
#include "retention/GiftBoxPopUp.h"
#include "retention/NotificationHandler.h"
#include "retention/OfflineEarningsPage.h"
#include "retention/RatePage.h"
#include "retention/SharePage.h"
#include "retention/UpdatePopHandler.h"
#include "retention/WatchToUnlockPopUp.h"

namespace wf {

// The text name and the method pointer are separate arguments. The compiler checks the pointer but
// not the text, so renaming a method in C++ leaves the registered name as it was, while changing
// the text breaks scene files that use it. A new button operation needs its own line here.
void registerRetentionComponents() {
    registry::add<DateController>();
    registry::add<CoinBurst>();
    registry::add<DailyGiftPage>();
    registry::addMethod<DailyGiftPage>("ClaimBtnClick", &DailyGiftPage::ClaimBtnClick);
    registry::addMethod<DailyGiftPage>("ClaimVideoBtnClick", &DailyGiftPage::ClaimVideoBtnClick);
    registry::addMethod<DailyGiftPage>("Close", &DailyGiftPage::Close);
    // No Close is registered for this page, because its way out is one of the two claims.
    registry::add<OfflineEarningsPage>();
    registry::addMethod<OfflineEarningsPage>("ClaimBtnClick", &OfflineEarningsPage::ClaimBtnClick);
    registry::addMethod<OfflineEarningsPage>("Claim_DoubleClick",
                                             &OfflineEarningsPage::Claim_DoubleClick);
    using CA = CoinsAddedPopUp;
    registry::add<CA>();
    registry::addMethod<CA>("ClaimBtnClick", &CA::ClaimBtnClick);
    registry::addMethod<CA>("Claim2XBtnClick", &CA::Claim2XBtnClick);
    registry::add<GiftBoxPopUp>();
    registry::addMethod<GiftBoxPopUp>("ContinueBtnClick", &GiftBoxPopUp::ContinueBtnClick);
    // Defined inline in the header as a plain Close, so declining pays nothing.
    registry::addMethod<GiftBoxPopUp>("NoThanksBtnClick", &GiftBoxPopUp::NoThanksBtnClick);
    using WU = WatchToUnlockPopUp;
    registry::add<WU>();
    registry::addMethod<WU>("WatchToUnlockBtnClick", &WU::WatchToUnlockBtnClick);
    registry::addMethod<WU>("ContinueBtnClick", &WU::ContinueBtnClick);
    registry::addMethod<WU>("NoThanksBtnClick", &WU::NoThanksBtnClick);
    registry::add<RatePage>();
    // StarClick takes the star number as an int, so one registered method serves all the stars,
    // provided each button passes its own number.
    registry::addMethod<RatePage>("StarClick", &RatePage::StarClick);
    registry::addMethod<RatePage>("RateClick", &RatePage::RateClick);
    registry::addMethod<RatePage>("ThankYouClick", &RatePage::ThankYouClick);
    registry::addMethod<RatePage>("Close", &RatePage::Close);
    // A component of its own, separate from RatePage: it sits on the button that opens the popup
    // and has to work while the popup is inactive.
    registry::add<RateBtnHandler>();
    registry::addMethod<RateBtnHandler>("Click", &RateBtnHandler::Click);
    registry::add<SharePage>();
    registry::addMethod<SharePage>("ShareClick", &SharePage::ShareClick);
    registry::addMethod<SharePage>("Close", &SharePage::Close);
    registry::add<UpdatePopHandler>();
    registry::addMethod<UpdatePopHandler>("UpdateClick", &UpdatePopHandler::UpdateClick);
    registry::addMethod<UpdatePopHandler>("Close", &UpdatePopHandler::Close);
    registry::add<NotificationHandler>();
}

}  // namespace wf
