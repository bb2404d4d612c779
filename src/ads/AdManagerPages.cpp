// AdManager: the page and action rules, the menu branch and the level popups.
#include <algorithm>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdPageLinks.h"
#include "ads/AdPrefKeys.h"
#include "ads/XMLReader.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace wf {

namespace {
bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

void AdManager::RewardedPreload() {
    if (!XMLReader::Instance || !XMLReader::Instance->IsXmlDataLoaded) return;
    if (Configs().IsRwdAdBreakEnabled == 1) return;
    if (!RequestRwdFirstTime) {
        RequestRewardVideo();
        RequestRwdFirstTime = true;
    } else if (AdController::Instance && !AdController::Instance->IsRewardAdRequested) {
        RequestRewardVideo();
    }
}

void AdManager::RunActions(PageType CurrentPage, int LvlNo, int /*score*/) {
    Ad_Configs& cfg = Configs();
    CurrentLevel = LvlNo;
    IsShowBannerAd = cfg.IsBannerPage(CurrentPage);
    RewardedPreload();
    switch (CurrentPage) {
        case PageType::Menu:
            if (cfg.IsActionActive(Actiontype::Menu_Play)) RequestAd();
            MenuBranch();
            break;
        case PageType::LvlSelection:
            if (cfg.IsActionActive(Actiontype::LvlSelection_Play)) RequestAd();
            break;
        case PageType::Upgrade:
            if (cfg.IsActionActive(Actiontype::Upgrade_Play)) RequestAd();
            break;
        case PageType::InGame:
            if (cfg.IsAdsOn == 1 && CurrentLevel >= cfg.AdStartFromlvl - 1) RequestAd();
            IsForceHideBannerAd = false;
            break;
        case PageType::LCPage:
            CheckAndDisplayRateNSharePopUp(LvlNo);
            CheckAndDisplayLCpopUp(LvlNo);
            break;
        case PageType::LFPage:
            CheckAndDisplayLFpopUp(LvlNo);
            break;
        default:
            break;
    }
    CheckNShowBannerAd();
}

void AdManager::RunActions(Actiontype CurrentAction, int LvlNo, int /*score*/) {
    Ad_Configs& cfg = Configs();
    CurrentLevel = LvlNo;
    RewardedPreload();
    if (!cfg.IsActionActive(CurrentAction)) return;
    ShowAd();
    if (CurrentAction == Actiontype::Launch_Ad) {
        const size_t i = static_cast<size_t>(Actiontype::Launch_Ad);
        if (i < cfg.M_Ad_ButtonAction.size()) cfg.M_Ad_ButtonAction[i].IsActive = false;
    }
}

void AdManager::MenuBranch() {
    Ad_Configs& cfg = Configs();
    if (cfg.IsMenuAdOn == 1 && !IsMenuAdShown && MenuAdTexture) {
        if (IsShownAppOpenAdFirstTime) {
            IsShownAppOpenAdFirstTime = false;
            return;
        }
        IsForceHideBannerAd = true;
        AdPageLinks::MenuAd();
        IsMenuAdShown = true;
        return;
    }
    IsForceHideBannerAd = false;
    CheckNDisplayReopenPopups();
}

void AdManager::CheckNDisplayReopenPopups() {
    Ad_Configs& cfg = Configs();
    const double giftHours =
        AdPageLinks::DailyGiftHours.exists() ? AdPageLinks::DailyGiftHours.call() : 0.0;
    const double offlineHours =
        AdPageLinks::OfflineEarningsHours.exists() ? AdPageLinks::OfflineEarningsHours.call() : 0.0;
    if (Ad_Configs::SwitchOn(cfg.DailyGiftsPopDesign) && AdPageLinks::DailyGiftHours.exists() &&
        giftHours >= 24.0) {
        AdPageLinks::DailyGift();
    } else if (Ad_Configs::SwitchOn(cfg.OfflineEarningsPopDesign) &&
               AdPageLinks::OfflineEarningsHours.exists() && offlineHours >= 1.0) {
        AdPageLinks::OfflineEarnings(offlineHours);
    }
}

bool AdManager::CheckAndDisplayRateNSharePopUp(int LvlNo) {
    if (!isWifi_OR_Data_Availble()) return false;
    Ad_Configs& cfg = Configs();
    if (contains(cfg.RatingPopInLevels, LvlNo) &&
        wf::prefs::getString(ads::AdPrefKeys::IsRated, "false") == "false")
        ShowRatePopUp();
    else if (contains(cfg.SharingPopInLevels, LvlNo))
        ShowSharePopUp();
    return false;
}

void AdManager::CheckAndDisplayLCpopUp(int LvlNo) {
    if (!isWifi_OR_Data_Availble()) return;
    Ad_Configs& cfg = Configs();
    if (Ad_Configs::SwitchOn(cfg.GiftBoxPopDesign) && contains(cfg.GiftPopInLevels, LvlNo))
        AdPageLinks::GiftBox();
    else if (Ad_Configs::SwitchOn(cfg.WatchToUnlockPopDesign) &&
             contains(cfg.WatchToUnlockPopList_LC, LvlNo) &&
             wf::prefs::getInt(ads::AdPrefKeys::UpgradeSingleItemWatch, 0) == 0)
        AdPageLinks::WatchToUnlock();
}

void AdManager::CheckAndDisplayLFpopUp(int LvlNo) {
    if (!isWifi_OR_Data_Availble()) return;
    Ad_Configs& cfg = Configs();
    if (Ad_Configs::SwitchOn(cfg.WatchToUnlockPopDesign) &&
        contains(cfg.WatchToUnlockPopList_LF, LvlNo) &&
        wf::prefs::getInt(ads::AdPrefKeys::UpgradeSingleItemWatch, 0) == 0)
        AdPageLinks::WatchToUnlock();
}

void AdManager::ShowRatePopUp() {
    AdPageLinks::Rate();
}
void AdManager::ShowSharePopUp() {
    AdPageLinks::Share();
}

}  // namespace wf
