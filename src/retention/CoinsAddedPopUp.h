// The coins-added confirmation: announces a coin reward with a thank-you line chosen by why it
// was granted, and offers to double it with another rewarded video. Published as
// CoinsAddedPopUp::instance; hidden until opened. Claiming credits the announced amount.
#pragma once

#include "ads/AdEnums.h"
#include "platform/ui/Text.h"
#include "retention/RewardPage.h"

namespace wf {

class CoinsAddedPopUp : public RewardPage {
    WF_COMPONENT(CoinsAddedPopUp)
public:
    using RewardDescType = AdManagerEnums::RewardDescType;
    static inline CoinsAddedPopUp* instance = nullptr;
    wf::Ref<wf::GameObject> PopUp;
    wf::Ref<wf::GameObject> ClaimBtn;
    wf::Ref<wf::GameObject> Claim2XBtn;
    wf::Ref<wf::ui::Text> Desc;
    wf::Ref<wf::ui::Text> RewardDesc;
    int gotCoins = 0;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;

    void Open(int Coins, RewardDescType rewardType);
    void ClaimBtnClick();
    // A granted video credits twice the amount; a refused one leaves the popup open.
    void Claim2XBtnClick();

    // The thank-you line for `type`; null keeps the previous text (welcome gift, unknown).
    static const char* DescFor(RewardDescType type);

protected:
    void Dismiss() override { ClaimBtnClick(); }
};

}  // namespace wf
