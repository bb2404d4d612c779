// AdManager: ad requests and shows on the network named by the rotation, the rewarded-video
// callback, the banner check, the delayed coin reward and the toast.
#include <algorithm>

#include "ads/AdBreakPopHandler.h"
#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/CoinPort.h"
#include "ads/RetentionPort.h"
#include "ads/ToastHandler.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"

namespace wf {

namespace {
constexpr const char* kWaitLine = "------- Wait for addelay or Ads Not Activated";
constexpr const char* kRequestError = "Request Ad With Delay exception=";
constexpr const char* kNoRewardAd = "Reward Ad not available at this time";

// The network code at a rotation position; false when the position is outside the list.
bool entryAt(const std::vector<int>& list, int position, int& code) {
    // Leaves code untouched on failure, so a caller that starts it at 0 ends up calling neither
    // network.
    if (position < 0 || position >= static_cast<int>(list.size())) return false;
    code = list[position];
    return true;
}

// Builds the log text for a bad position, for example "interstitial position 2 is outside the
// rotation list of 2".
std::string outsideList(const char* what, int position, size_t size) {
    return std::string(kRequestError) + what + " position " + std::to_string(position) +
           " is outside the rotation list of " + std::to_string(size);
}
}  // namespace

// Shows an interstitial from the network at the current rotation position, after the delay and
// level checks. It does not request one: RequestAd must have done so earlier, as the page rules
// do.
void AdManager::ShowAd() {
    Ad_Configs& cfg = Configs();
    if (AdIndexAtRAdsList < 0 || cfg.RotationAdsList.empty()) {
        wf::log::error(kWaitLine);
        return;
    }
    const double now = wf::time::gameTime();
    // With the defaults, -20 + 20 = 0, so the first ad may show at once. After a show at 100
    // seconds, the next has to wait until 120.
    if (now < cfg.LastAdShownTime + cfg.AdDelay || CurrentLevel < cfg.AdStartFromlvl) {
        wf::log::error(kWaitLine);
        return;
    }
    int code = 0;
    // A bad position is logged but does not end the method. The code stays 0, neither network is
    // called, and the time stamp and index step below still run.
    if (!entryAt(cfg.RotationAdsList, AdIndexAtRAdsList, code))
        wf::log::error(outsideList("interstitial", AdIndexAtRAdsList, cfg.RotationAdsList.size()));
    if (AdController* ac = AdController::Instance) {
        if (code == 1)
            ac->ShowAdmobInterstitial();
        else if (code == 2)
            ac->ShowIronSourceInterstitialAd();
    }
    // Stamped for the attempt, whether or not a network had an ad to show, so the delay counts
    // from here.
    cfg.LastAdShownTime = static_cast<float>(now);
    setNextInterstitialAdIndex();
}

// Does nothing when ads are off, the controller is absent or the rotation is empty; a position
// outside a filled list is logged as well. The rotation position does not move here, so ShowAd
// later addresses the same network.
void AdManager::RequestAd() {
    Ad_Configs& cfg = Configs();
    if (cfg.IsAdsOn != 1) return;
    AdController* ac = AdController::Instance;
    if (!ac) return;
    // A new request from the page rules starts with a fresh loop count.
    ac->RequestInterstitialLoopCheckCount = 0;
    if (cfg.RotationAdsList.empty()) return;
    int code = 0;
    if (!entryAt(cfg.RotationAdsList, AdIndexAtRAdsList, code)) {
        wf::log::error(outsideList("interstitial", AdIndexAtRAdsList, cfg.RotationAdsList.size()));
        return;
    }
    if (code == 1)
        ac->RequestAdmobInterstitial();
    else if (code == 2)
        ac->RequestIronSourceInterstitialAd();
}

// Requests a rewarded video, or in ad-break mode also shows one that is ready. With the list {1,
// 2} at position 1 and no ironSource video available, the position moves to 0 and the second pass
// requests AdMob.
void AdManager::RequestRewardVideo() {
    AdController* ac = AdController::Instance;
    if (!ac) return;
    Ad_Configs& cfg = Configs();
    // A second pass happens only after IsOtherAdNetworkAvailable moved off a network 2 entry.
    for (int pass = 0; pass < 2; ++pass) {
        ac->RequestRewardedLoopCheckCount = 0;
        int code = 0;
        if (!entryAt(cfg.RotationVideoAdsList, AdIndexAtVideoRAdsList, code)) {
            wf::log::error(
                outsideList("rewarded", AdIndexAtVideoRAdsList, cfg.RotationVideoAdsList.size()));
            return;
        }
        if (code == 1) {
            ac->RequestAdmobRewardedAd();
            setNextVideoAdIndex();
            return;
        }
        if (code != 2) return;
        const bool available = ac->IsIronSourceRewardedVideoAvailable();
        // In ad-break mode the video starts straight from the request, with the ad-break popup
        // opened first unless it is already open.
        if (cfg.IsRwdAdBreakEnabled == 1 && available) {
            if (AdBreakPopHandler::Instance && !AdBreakPopHandler::Instance->IsOpened)
                AdBreakPopHandler::Instance->Open();
            ac->ShowIronSourceRewardedVideo();
            setNextVideoAdIndex();
            return;
        }
        if (available) return;  // it waits for the next show
        if (!IsOtherAdNetworkAvailable(2)) return;
    }
}

// Moves the rewarded position off network Value and tells whether the new entry differs from it.
// Take the list {2, 2, 1} at position 0 with Value 2: priority mode goes to position 2 and returns
// true, while rotation mode goes to 1 and returns false, keeping the move.
bool AdManager::IsOtherAdNetworkAvailable(int Value) {
    Ad_Configs& cfg = Configs();
    const std::vector<int>& list = cfg.RotationVideoAdsList;
    if (list.empty()) return false;
    if (cfg.IsPriorityMode(Ad_Configs::AdFormat::RewardedVideo)) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] != Value) {
                AdIndexAtVideoRAdsList = static_cast<int>(i);
                return true;
            }
        return false;
    }
    const int n = static_cast<int>(list.size());
    // The second modulo keeps a negative position in range: -5 in a list of 3 gives -4, then -1,
    // then 2.
    AdIndexAtVideoRAdsList = ((AdIndexAtVideoRAdsList + 1) % n + n) % n;
    return list[AdIndexAtVideoRAdsList] != Value;
}

// Stores the callback, replacing an earlier one, before a show can start, because the result comes
// back later through VideoWatchedSuccessfully. In ad-break mode RequestRewardVideo does the
// showing; otherwise the network at the current position does.
void AdManager::ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback) {
    RewardSuccessEvent = std::move(SuccessCallback);
    Ad_Configs& cfg = Configs();
    if (cfg.IsRwdAdBreakEnabled == 1) {
        RequestRewardVideo();
        return;
    }
    AdController* ac = AdController::Instance;
    if (!ac) {
        wf::log::error("AdManager: no ad controller; rewarded video unavailable");
        ShowToast(kNoRewardAd);
        return;
    }
    int code = 0;
    if (!entryAt(cfg.RotationVideoAdsList, AdIndexAtVideoRAdsList, code))
        wf::log::error(
            outsideList("rewarded", AdIndexAtVideoRAdsList, cfg.RotationVideoAdsList.size()));
    if (code == 2)
        ac->ShowIronSourceRewardedVideo();
    else if (code == 1)
        ac->ShowAdmobRewardedAd();
    // The position advances even if no network matched the code.
    setNextVideoAdIndex();
}

// Hands the result to the stored callback at most once; a second report for the same video finds
// nothing stored. The callback also runs for false, so it must check isRewarded before giving
// anything.
void AdManager::VideoWatchedSuccessfully(bool isRewarded) {
    if (!RewardSuccessEvent) return;
    // Cleared before the call, so a callback that asks for the next video keeps that request.
    RewardVideoCallback callback = std::move(RewardSuccessEvent);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly for the
    // check at the top.
    RewardSuccessEvent = nullptr;
    callback(isRewarded);
}

// Brings the banner in line with IsShowBannerAd and IsForceHideBannerAd, so callers set both
// first. When neither network has a banner loaded, this call requests one and leaves the showing
// to a later step.
void AdManager::CheckNShowBannerAd() {
    AdController* ac = AdController::Instance;
    if (!ac) return;
    if (!IsShowBannerAd || IsForceHideBannerAd) {
        ac->HideAllBannerAds();
        return;
    }
    if (!ac->IsAdmobBannerAdLoaded && !ac->IsIronsourceBannerAdLoaded) {
        // The request reads AdIndexAtBannerAdsList, so it has to run before SetBannerAdIndex.
        Request_Banner_Ad();
        SetBannerAdIndex();
        return;
    }
    int code = 0;
    if (!entryAt(Configs().RotationBannerAdsList, AdIndexAtBannerAdsList, code)) return;
    if (code == 2)
        ac->ShowIronsourceBannerAd();
    else if (code == 1)
        ac->ShowAdmobBannerAd();
}

void AdManager::Request_Banner_Ad() {
    AdController* ac = AdController::Instance;
    if (!ac) return;
    ac->RequestBannerLoopCheckCount = 0;
    const std::vector<int>& list = Configs().RotationBannerAdsList;
    if (list.empty()) return;
    int code = 0;
    if (!entryAt(list, AdIndexAtBannerAdsList, code)) {
        wf::log::error(outsideList("banner", AdIndexAtBannerAdsList, list.size()));
        return;
    }
    if (code == 1)
        ac->RequestAdmobBanner();
    else if (code == 2)
        ac->RequestIronsourceBannerAd();
}

// Leaves the two banner flags alone, so the next CheckNShowBannerAd may bring the banner back.
void AdManager::hideBannerAd() {
    if (AdController::Instance) AdController::Instance->HideAllBannerAds();
}

// A coroutine: its parameters are held by value, so they are still valid after the wait.
wf::Routine AdManager::AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc) {
    co_await wf::WaitSeconds{waitTime};
    CoinReward(coins, TypeofDesc, RewardType::Coins);
}

// The transaction is a named local so that it spans both calls. With zero or fewer coins nothing
// is credited, but the retention layer is still told.
void AdManager::CoinReward(int coins, RewardDescType desc, RewardType type) {
    wf::prefs::Transaction reward;  // the coins and what the reward's handlers record
    if (coins > 0) wf::Port<wf::ads::CoinPort>::get().addCoins(coins);
    Port<ads::RetentionPort>::get().coinsRewarded(coins, desc, type);
}

void AdManager::ShowToast(const std::string& msg) {
    if (ToastHandler::Instance)
        ToastHandler::Instance->ShowToast(msg);
    else
        wf::log::info("AdManager: toast \"" + msg + "\" (no toast on screen)");
}

}  // namespace wf
