// Watch to unlock: a rewarded video unlocks one item of a fixed list, shown as a preview. The
// offer goes round the list from the item offered last, skipping items already won; a granted
// video stores the item's "Sportbike_" key and shows the success panel, after which the level
// popups never offer it again ("UpgradeSingleItemWatch"). Published as
// WatchToUnlockPopUp::instance; hidden until opened.
#pragma once

#include <vector>

#include "platform/core/Object.h"

namespace wf {

class WatchToUnlockPopUp : public wf::Component {
    WF_COMPONENT(WatchToUnlockPopUp)
public:
    static inline WatchToUnlockPopUp* instance = nullptr;
    wf::Ref<wf::GameObject> PopUp;
    wf::Ref<wf::GameObject> NoThanksBtn;
    wf::Ref<wf::GameObject> WatchTounlockPop;
    wf::Ref<wf::GameObject> CongratulationsPop;
    bool IsShowUnlockedPop = false;
    std::vector<wf::Ref<wf::GameObject>> AllUpgrades;
    int SelectedUpgradeIndex = 0;
    std::vector<int> UnlockUpgradeIndexs;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;
    // The back key closes the open popup before any screen below hears it.
    void onEnable() override;
    void onDisable() override;

    void Open();
    void WatchToUnlockBtnClick();
    void ContinueBtnClick() { Close(); }
    void NoThanksBtnClick() { Close(); }
    void Close();
    // Every listed item won (true for an empty list).
    bool IsAllUpgradesUnLocked() const;
    // The next position after the one offered last whose item is not won; stores each step.
    int GetLockedUpgradeIndex();
    void ShowUpgrade();

private:
    bool IsUnlocked(int position) const;
    unsigned offer_ = 0;
};

}  // namespace wf
