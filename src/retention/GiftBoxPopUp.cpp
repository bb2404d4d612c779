/*
 * Offers a random coin gift in return for a rewarded video. A granted video closes the box, draws
 * an amount from the configured pool and either passes it to the coins-added popup, where the
 * player claims it, or pays it directly.
 */
#include "retention/GiftBoxPopUp.h"

#include "ads/AdManager.h"
#include "ads/Ad_Configs.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "retention/CoinsAddedPopUp.h"
#include "retention/PopupMotion.h"

namespace wf {

void GiftBoxPopUp::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp", PopUp);
    v.field("ContinueBtn", ContinueBtn);
    v.field("NoThanksBtn", NoThanksBtn);
}

void GiftBoxPopUp::awake() {
    instance = this;
    gameObject().setActive(false);
}

void GiftBoxPopUp::onDestroy() {
    if (instance == this) instance = nullptr;
}

void GiftBoxPopUp::Open() {
    gameObject().setActive(true);
    BeginOffer("GiftBoxPopUp");
    retention::motion::slideIn(PopUp.get(), {0, 1000, 0});
    retention::motion::growIn(NoThanksBtn.get(), 0.5f, 1.5f);
}

void GiftBoxPopUp::ContinueBtnClick() {
    AskVideo([this](bool rewarded) {
        if (!rewarded) return;  // the box stays for another try
        // Closed before the coins-added popup can open, so the two do not overlap; the early
        // returns below also leave the box closed.
        Close();
        if (!AdManager::instance) return;
        Ad_Configs& cfg = AdManager::instance->Configs();
        const std::vector<int>& pool = cfg.GiftBoxCoinsList;
        // An empty pool has no valid index, so it must leave before the draw.
        if (pool.empty()) {
            log::info("GiftBoxPopUp: the gift pool is empty; nothing to give");
            return;
        }
        // The size is the exclusive upper bound: three entries give an index from 0 to 2.
        const int amount =
            pool[static_cast<size_t>(random::range(0, static_cast<int>(pool.size())))];
        // The popup credits the amount when it is claimed, so paying here as well would give it
        // twice.
        if (Ad_Configs::SwitchOn(cfg.CoinsAddedPopDesign) && CoinsAddedPopUp::instance)
            CoinsAddedPopUp::instance->Open(amount, AdManagerEnums::RewardDescType::Gift);
        else
            Pay(amount, nullptr, 0, false);
    });
}

}  // namespace wf
