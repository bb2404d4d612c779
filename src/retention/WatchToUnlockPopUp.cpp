/*
 * Offers one locked item for a rewarded video, then reuses the same popup as the success panel.
 * Open picks the panel from IsShowUnlockedPop; on the offer path it also picks the next locked
 * position. A granted video stores the win, sets that flag and calls Open again. A position
 * indexes both UnlockUpgradeIndexs (item ids) and AllUpgrades (previews), so the two lists must
 * keep the same order.
 */
#include "retention/WatchToUnlockPopUp.h"

#include "ads/AdManager.h"
#include "ads/AdPrefKeys.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "retention/PopupEvents.h"
#include "retention/PopupMotion.h"
#include "retention/RetentionKeys.h"

namespace wf {

using retention::RetentionKeys;

void WatchToUnlockPopUp::visitFields(wf::FieldVisitor& v) {
    v.field("PopUp", PopUp);
    v.field("NoThanksBtn", NoThanksBtn);
    v.field("WatchTounlockPop", WatchTounlockPop);
    v.field("CongratulationsPop", CongratulationsPop);
    v.field("IsShowUnlockedPop", IsShowUnlockedPop);
    v.field("AllUpgrades", AllUpgrades);
    v.field("SelectedUpgradeIndex", SelectedUpgradeIndex);
    v.field("UnlockUpgradeIndexs", UnlockUpgradeIndexs);
}

void WatchToUnlockPopUp::awake() {
    instance = this;
    gameObject().setActive(false);
}

void WatchToUnlockPopUp::onDestroy() {
    if (instance == this) instance = nullptr;
}

bool WatchToUnlockPopUp::IsUnlocked(int position) const {
    // The key is built from the item id, not the position: with {4, 7}, position 1 reads the key
    // of item 7. There is no range check; both callers stay below the list's size.
    return prefs::getInt(
               ads::AdPrefKeys::sportbike(UnlockUpgradeIndexs[static_cast<size_t>(position)]), 0) !=
           0;
}

bool WatchToUnlockPopUp::IsAllUpgradesUnLocked() const {
    for (size_t i = 0; i < UnlockUpgradeIndexs.size(); ++i)
        if (!IsUnlocked(static_cast<int>(i))) return false;
    return true;
}

int WatchToUnlockPopUp::GetLockedUpgradeIndex() {
    const int count = static_cast<int>(UnlockUpgradeIndexs.size());
    if (count == 0) return 0;
    // The default -1 makes the first offer start at position 0. With three items, 1 stored and
    // position 2 already won, the loop steps to 2, wraps to 0 and returns 0 if that one is locked.
    int at = prefs::getInt(RetentionKeys::CurrentUpgradeIndex, -1);
    // One pass at most: the caller makes sure something is locked.
    for (int step = 0; step < count; ++step) {
        // Compared before adding: a damaged stored index may sit at the int's limit.
        at = (at < 0 || at >= count - 1) ? 0 : at + 1;
        prefs::setInt(RetentionKeys::CurrentUpgradeIndex, at);
        if (!IsUnlocked(at)) return at;
    }
    return at;
}

void WatchToUnlockPopUp::ShowUpgrade() {
    if (AdManager::instance && AdManager::instance->Upgrades_N_Camera)
        AdManager::instance->Upgrades_N_Camera->setActive(true);
    if (SelectedUpgradeIndex >= 0 && static_cast<size_t>(SelectedUpgradeIndex) < AllUpgrades.size())
        if (GameObject* item = AllUpgrades[static_cast<size_t>(SelectedUpgradeIndex)].get())
            item->setActive(true);
}

void WatchToUnlockPopUp::Open() {
    // The flag is tested too because winning the last item makes everything unlocked just before
    // the success panel has to open.
    if (IsAllUpgradesUnLocked() && !IsShowUnlockedPop) return;
    gameObject().setActive(true);
    // Gives each opening its own number, so a video started from an earlier one can be told apart
    // when it reports.
    ++offer_;
    retention::PopupEvents::Opened.raise("WatchToUnlockPopUp");
    log::info("WatchToUnlockPopUp: open");
    if (WatchTounlockPop) WatchTounlockPop->setActive(false);
    if (CongratulationsPop) CongratulationsPop->setActive(false);
    for (auto& u : AllUpgrades)
        if (u) u->setActive(false);
    if (IsShowUnlockedPop) {
        prefs::setInt(ads::AdPrefKeys::UpgradeSingleItemWatch, 1);
        if (CongratulationsPop) CongratulationsPop->setActive(true);
        ShowUpgrade();
    } else {
        if (WatchTounlockPop) WatchTounlockPop->setActive(true);
        // Must run before ShowUpgrade, which reads this index. The success branch leaves it alone,
        // so the preview there is the item just won.
        SelectedUpgradeIndex = GetLockedUpgradeIndex();
        ShowUpgrade();
        retention::motion::growIn(NoThanksBtn.get(), 1.75f, 0.5f);
    }
    retention::motion::slideIn(PopUp.get(), {0, 1000, 0});
    // The way out fades in late, so the offer is seen first.
    if (NoThanksBtn && NoThanksBtn->transform().childCount() > 0) {
        GameObject& caption = NoThanksBtn->transform().child(0)->gameObject();
        if (auto* g = caption.getComponentInChildren<ui::Graphic>()) {
            // Hidden at once, then shown from second 2 over two more seconds, so it is fully
            // visible about four seconds after opening.
            g->crossFadeAlpha(0, 0);
            Ref<ui::Graphic> fade = g;
            invoke(
                [fade] {
                    if (fade) fade->crossFadeAlpha(1, 2);
                },
                2.0f, true);
        }
    }
}

void WatchToUnlockPopUp::WatchToUnlockBtnClick() {
    AdManager* am = AdManager::instance;
    if (!am) return;
    // The video can end after the popup is destroyed, so the callback holds a Ref and checks it
    // instead of capturing this.
    Ref<WatchToUnlockPopUp> self = this;
    const unsigned offer = offer_;
    am->ShowRewardVideoWithCallback([self, offer](bool rewarded) {
        WatchToUnlockPopUp* p = self.get();
        if (!p || p->offer_ != offer || !rewarded || p->IsShowUnlockedPop) return;
        const size_t at = static_cast<size_t>(p->SelectedUpgradeIndex);
        // A negative index becomes a huge size_t in the cast, so this one comparison rejects both
        // ends.
        if (at >= p->UnlockUpgradeIndexs.size()) return;
        const int id = p->UnlockUpgradeIndexs[at];
        {
            prefs::Transaction won;  // the item and the one-time flag together
            prefs::setInt(ads::AdPrefKeys::sportbike(id), 1);
            prefs::setInt(ads::AdPrefKeys::UpgradeSingleItemWatch, 1);
        }
        log::info("WatchToUnlockPopUp: item " + std::to_string(id) + " unlocked");
        // Set before Open, which would otherwise go on to offer another locked item.
        p->IsShowUnlockedPop = true;
        p->Open();
    });
}

void WatchToUnlockPopUp::onEnable() {
    input::onBack(this, [this] {
        Close();
        return true;
    });
}

void WatchToUnlockPopUp::onDisable() {
    input::removeBackHandler(this);
}

void WatchToUnlockPopUp::Close() {
    // Drops a pending fade, which would otherwise reveal the caption too early in an offer opened
    // soon after.
    cancelInvokes();
    if (AdManager::instance && AdManager::instance->Upgrades_N_Camera)
        AdManager::instance->Upgrades_N_Camera->setActive(false);
    gameObject().setActive(false);
}

}  // namespace wf
