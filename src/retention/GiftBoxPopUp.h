// The gift box after a completed level: watch a rewarded video for a random amount from the
// configuration's GiftBoxCoinsList, collected in the coins-added popup when that popup is
// switched on, else credited at once. Published as GiftBoxPopUp::instance; hidden until opened.
#pragma once

#include "retention/RewardPage.h"

namespace wf {

class GiftBoxPopUp : public RewardPage {
    WF_COMPONENT(GiftBoxPopUp)
public:
    static inline GiftBoxPopUp* instance = nullptr;
    wf::Ref<wf::GameObject> PopUp;
    wf::Ref<wf::GameObject> ContinueBtn;
    wf::Ref<wf::GameObject> NoThanksBtn;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;

    void Open();
    void ContinueBtnClick();
    void NoThanksBtnClick() { Close(); }
};

}  // namespace wf
