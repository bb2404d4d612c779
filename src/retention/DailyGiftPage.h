// The daily gift: a fixed number of coins (the ad manager's DailyBonus) offered once 24 h have
// passed since the last offer, doubled by a rewarded video. Published as DailyGiftPage::Instance
// and hidden until opened.
//
// Opening renews the stamp: closing without claiming forfeits the gift for the next 24 h.
#pragma once

#include "platform/ui/Text.h"
#include "retention/RewardPage.h"

namespace wf {

class DailyGiftPage : public RewardPage {
    WF_COMPONENT(DailyGiftPage)
public:
    static inline DailyGiftPage* Instance = nullptr;
    wf::Ref<wf::GameObject> PopUp;
    wf::Ref<wf::GameObject> ClaimDouble;
    wf::Ref<wf::GameObject> Claim;
    wf::Ref<wf::GameObject> CloseBtn;
    int CoinsCount = 0;
    wf::Ref<wf::ui::Text> RewardValueTxt;
    wf::Ref<wf::GameObject> CoinEffect;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;

    void Open();
    void ClaimBtnClick();
    // A granted video doubles the gift first; a refused one gives the plain claim.
    void ClaimVideoBtnClick();
};

}  // namespace wf
