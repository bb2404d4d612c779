/*
 * Announces an amount handed to Open and keeps it in gotCoins until a button pays it through the
 * base page's Pay. Nothing is credited on opening, so a caller that opens this popup must not pay
 * the same reward itself. Dismissing the page takes the plain claim path and so pays too.
 */
#include "retention/CoinsAddedPopUp.h"

#include <string>

#include "retention/PopupMotion.h"

namespace wf {

void CoinsAddedPopUp::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp", PopUp);
    v.field("ClaimBtn", ClaimBtn);
    v.field("Claim2XBtn", Claim2XBtn);
    v.field("Desc", Desc);
    v.field("RewardDesc", RewardDesc);
    v.field("gotCoins", gotCoins);
}

void CoinsAddedPopUp::awake() {
    instance = this;
    gameObject().setActive(false);
}

void CoinsAddedPopUp::onDestroy() {
    if (instance == this) instance = nullptr;
}

const char* CoinsAddedPopUp::DescFor(RewardDescType type) {
    switch (type) {
        case RewardDescType::WatchVideo:
            return "Thank you for Watching!";
        case RewardDescType::Sharing:
            return "Thank you for Sharing!";
        case RewardDescType::Rating:
            return "Thank you for Rating!";
        case RewardDescType::Gift:
            return "Claim your gift.";
        case RewardDescType::Notification:
        case RewardDescType::Other:
            return "";
        // Types without a case of their own end here, and Open then skips setText.
        default:
            return nullptr;
    }
}

void CoinsAddedPopUp::Open(int Coins, RewardDescType rewardType) {
    gotCoins = Coins;
    // The object has been inactive since awake, so it is shown before the offer and its motions
    // begin.
    gameObject().setActive(true);
    BeginOffer("CoinsAddedPopUp");
    if (const char* d = DescFor(rewardType); d && Desc) Desc->setText(d);
    if (RewardDesc) RewardDesc->setText(std::to_string(Coins));
    retention::motion::slideIn(PopUp.get(), {0, 1000, 0}, 0.4f, {0, -20, 0});
    retention::motion::growIn(Claim2XBtn.get(), 0.5f, 0.4f);
    retention::motion::growIn(ClaimBtn.get(), 0.5f, 2.5f);
}

void CoinsAddedPopUp::ClaimBtnClick() {
    Pay(gotCoins, nullptr, 0);
}

void CoinsAddedPopUp::Claim2XBtnClick() {
    AskVideo([this](bool rewarded) {
        // The amount is read when the video's answer arrives: 50 announced coins pay 100, and a
        // refusal pays nothing here.
        if (rewarded) Pay(2 * gotCoins, nullptr, 0.5f);
    });
}

}  // namespace wf
