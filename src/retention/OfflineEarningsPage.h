// Offline earnings: coins for the whole hours the player stayed away (the ad manager's
// OfflineBonus_Hour each), from one hour on and at most five hours' worth, doubled by a
// rewarded video. Published as OfflineEarningsPage::Instance and hidden
// until opened. There is no close button: claiming is the way out.
//
// Opening starts a new offline period whether or not the player claims.
#pragma once

#include "platform/ui/Text.h"
#include "retention/RewardPage.h"

namespace wf {

class OfflineEarningsPage : public RewardPage {
    WF_COMPONENT(OfflineEarningsPage)
public:
    static inline OfflineEarningsPage* Instance = nullptr;
    wf::Ref<wf::GameObject> PopUp;
    wf::Ref<wf::GameObject> ClaimDouble;
    wf::Ref<wf::GameObject> Claim;
    wf::Ref<wf::ui::Text> CoinsTxt;
    int offlineEarningcount = 0;
    wf::Ref<wf::GameObject> CoinsBlastEffect;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;

    // `Hours` away, as a fraction; only whole hours count.
    void Open(double Hours);
    void ClaimBtnClick();
    void Claim_DoubleClick();

    // Coins for `hours` away at `perHour`: whole hours, capped at five.
    static int EarningsFor(double hours, int perHour);

protected:
    void Dismiss() override { ClaimBtnClick(); }
};

}  // namespace wf
