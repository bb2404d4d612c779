// AdManager: the page and action rules, the menu branch and the level popups.
#include <algorithm>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdPrefKeys.h"
#include "ads/PromoPort.h"
#include "ads/RetentionPort.h"
#include "ads/XMLReader.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace wf {

namespace {
// An empty list gives false, so a popup whose level list is empty stays closed.
bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

// Returns early until the remote XML data is loaded, and in ad-break mode, where
// ShowRewardVideoWithCallback makes the request itself. The first call that gets past these checks
// requests a video unconditionally; later ones do so while the controller reports no rewarded
// request.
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
    // Stored before any request or show, because ShowAd compares CurrentLevel with AdStartFromlvl.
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
            // Requests one level ahead of the first show, to give the ad time to load. With
            // AdStartFromlvl at 5, level 4 already requests, while ShowAd still refuses below 5.
            if (cfg.IsAdsOn == 1 && CurrentLevel >= cfg.AdStartFromlvl - 1) RequestAd();
            // Lifts the hold that MenuBranch sets while the menu ad is open; otherwise the banner
            // would stay hidden during play.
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
    // Must come after the switch: MenuBranch and the InGame case change IsForceHideBannerAd, which
    // this call reads together with IsShowBannerAd.
    CheckNShowBannerAd();
}

// An inactive action still updates the level and may preload a rewarded video, but shows nothing.
// For an active one, ShowAd applies the delay and start-level limits.
void AdManager::RunActions(Actiontype CurrentAction, int LvlNo, int /*score*/) {
    Ad_Configs& cfg = Configs();
    CurrentLevel = LvlNo;
    RewardedPreload();
    if (!cfg.IsActionActive(CurrentAction)) return;
    ShowAd();
    // The launch ad gets one attempt: its table entry is switched off even when ShowAd returned
    // early because of the delay or the level.
    if (CurrentAction == Actiontype::Launch_Ad) {
        const size_t i = static_cast<size_t>(Actiontype::Launch_Ad);
        if (i < cfg.M_Ad_ButtonAction.size()) cfg.M_Ad_ButtonAction[i].IsActive = false;
    }
}

// Opens the menu ad once, when it is switched on and its picture is there; otherwise the visit
// goes to the reopen popups. The two never open in the same visit.
void AdManager::MenuBranch() {
    Ad_Configs& cfg = Configs();
    if (cfg.IsMenuAdOn == 1 && !IsMenuAdShown && MenuAdTexture) {
        // With this flag set, the visit is used up by clearing it: no menu ad, no popup, and the
        // banner hold stays as it was. The next visit can open the menu ad.
        if (IsShownAppOpenAdFirstTime) {
            IsShownAppOpenAdFirstTime = false;
            return;
        }
        IsForceHideBannerAd = true;
        Port<ads::PromoPort>::get().openMenuAd();
        IsMenuAdShown = true;
        return;
    }
    IsForceHideBannerAd = false;
    CheckNDisplayReopenPopups();
}

// Opens at most one page, the daily gift first. With 30 gift hours and 5 offline hours the gift
// opens; with 23.9 and 5 the offline earnings page opens and receives 5. An empty optional counts
// as not due.
void AdManager::CheckNDisplayReopenPopups() {
    Ad_Configs& cfg = Configs();
    ads::RetentionPort& pages = Port<ads::RetentionPort>::get();
    const std::optional<double> giftHours = pages.dailyGiftHours();
    const std::optional<double> offlineHours = pages.offlineEarningsHours();
    if (Ad_Configs::SwitchOn(cfg.DailyGiftsPopDesign) && giftHours && *giftHours >= 24.0) {
        pages.openDailyGift();
    } else if (Ad_Configs::SwitchOn(cfg.OfflineEarningsPopDesign) && offlineHours &&
               *offlineHours >= 1.0) {
        pages.openOfflineEarnings(*offlineHours);
    }
}

// The rating popup comes first. Once IsRated is no longer "false", a level that is in both lists
// falls through to the share popup. The result is false on every path, so it does not tell whether
// a popup opened.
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

// The gift box wins when a level is in both lists. Watch-to-unlock also needs its saved value to
// be 0, so it stops appearing once that reward is taken.
void AdManager::CheckAndDisplayLCpopUp(int LvlNo) {
    if (!isWifi_OR_Data_Availble()) return;
    Ad_Configs& cfg = Configs();
    if (Ad_Configs::SwitchOn(cfg.GiftBoxPopDesign) && contains(cfg.GiftPopInLevels, LvlNo))
        Port<ads::RetentionPort>::get().openGiftBox();
    else if (Ad_Configs::SwitchOn(cfg.WatchToUnlockPopDesign) &&
             contains(cfg.WatchToUnlockPopList_LC, LvlNo) &&
             wf::prefs::getInt(ads::AdPrefKeys::UpgradeSingleItemWatch, 0) == 0)
        Port<ads::RetentionPort>::get().openWatchToUnlock();
}

// Uses the LF list in place of the LC one and has no gift box; the saved value that ends the
// watch-to-unlock offer is shared with CheckAndDisplayLCpopUp.
void AdManager::CheckAndDisplayLFpopUp(int LvlNo) {
    if (!isWifi_OR_Data_Availble()) return;
    Ad_Configs& cfg = Configs();
    if (Ad_Configs::SwitchOn(cfg.WatchToUnlockPopDesign) &&
        contains(cfg.WatchToUnlockPopList_LF, LvlNo) &&
        wf::prefs::getInt(ads::AdPrefKeys::UpgradeSingleItemWatch, 0) == 0)
        Port<ads::RetentionPort>::get().openWatchToUnlock();
}

void AdManager::ShowRatePopUp() {
    Port<ads::RetentionPort>::get().openRate();
}
void AdManager::ShowSharePopUp() {
    Port<ads::RetentionPort>::get().openShare();
}

}  // namespace wf
