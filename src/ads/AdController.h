// The only component that talks to the two ad networks, published as AdController::Instance:
// interstitials, rewarded videos and banners from network 1 (Admob) and network 2
// (IronSource), the fallback to the other network in each format's preference order, time
// standing still while a rewarded video is open, the rewarded outcome handed to the game once
// per closed video from the per-frame update, and an analytics event for every request, load,
// failure and show.
//
// AdManager decides when an ad is wanted and which network to start with; this component owns
// the network 1 ad objects, the per-format requested flags and the attempt counters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ads/AdEnums.h"
#include "platform/core/Object.h"
#include "platform/services/AdServices.h"
#include "platform/services/Network1.h"
#include "platform/services/Network2.h"

namespace wf {

class AdController : public wf::Component, public AdControllerEnums {
    WF_COMPONENT(AdController)
public:
    static inline AdController* Instance = nullptr;

    // Unit identifiers; empty ones are taken from Settings/AdUnits.json when the component starts.
    std::string AdmobAppOpenID;
    std::string AdmobInterstialID;
    std::string AdmobRewardedID;
    std::string AdmobBannerID;
    std::string IronSourceID;

    std::unique_ptr<wf::services::net1::InterstitialAd> AdmobInterstitialAd;
    std::unique_ptr<wf::services::net1::RewardedAd> AdmobRewardedAd;
    std::unique_ptr<wf::services::net1::BannerView> AdmobBannerView;

    bool IsInterstitialAdRequested = false;
    bool IsRewardAdRequested = false;
    bool IsBannerAdRequested = false;
    bool IsAdmobBannerAdLoaded = false;
    bool IsShowingAdmobBannerAd = false;
    bool IsIronsourceBannerAdLoaded = false;
    bool IsShowingIronsourceBannerAd = false;

    int possibleInterstitialRequestTypeCount = 2;
    int possibleRewardedRequestTypeCount = 1;
    int possibleBannerRequestTypeCount = 1;
    int RequestInterstitialLoopCheckCount = 0;
    int RequestRewardedLoopCheckCount = 0;
    int RequestBannerLoopCheckCount = 0;
    AdType CurrentInterstitialAdType_Request = static_cast<AdType>(0);
    AdType CurrentRewardAdType_Request = static_cast<AdType>(0);
    AdType CurrentBannerAdType_Request = static_cast<AdType>(0);

    std::vector<AdType> Interstital_Pref_Order{AdType::Admob};
    std::vector<AdType> Rewarded_Pref_Order{AdType::Admob};
    std::vector<AdType> Banner_Pref_Order{AdType::Admob};

    bool IsVideoRewarded = false;
    bool IsAdMobTest = false;
    bool IsRewardedAdFinished = false;
    // Until the component has started, attempts load nothing and count as failures.
    bool InterstitalLoopRequestTest = true;
    bool RewardedLoopRequestTest = true;
    bool BannerLoopRequestTest = true;

    // The keyword every network 1 request carries.
    static constexpr const char* kRequestKeyword = "arcade-racing";

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // ---- interstitials and rewarded videos -----------------------------------------------
    void RequestAdmobInterstitial();
    void RequestIronSourceInterstitialAd();
    void Request_NextPossible_InterstitialAd();
    bool IsAdmoInterstitalAvailable() const;
    void ShowAdmobInterstitial();
    void ShowIronSourceInterstitialAd();
    void Show_NextPossible_InterstitialAd();
    void RequestAdmobRewardedAd();
    void Request_NextPossible_RewardedAd();
    bool IsIronSourceRewardedVideoAvailable() const;
    void ShowAdmobRewardedAd();
    void ShowIronSourceRewardedVideo();
    void Show_NextPossible_RewardAd();
    void ValidateIronSource();

    // ---- banners ---------------------------------------------------------------------------
    void RequestAdmobBanner();
    void RequestIronsourceBannerAd();
    void Request_NextPossible_BannerAd();
    void CreateBannerView();
    bool IsBannerAdAvailable() const;
    void ShowAdmobBannerAd();
    void ShowIronsourceBannerAd();
    void Show_NextPossible_BannerAd();
    void HideAdmobBannerAd();
    void HideIronsourceBannerAd();
    void HideAllBannerAds();
    void DestroyAdmobBannerAd();
    void DestroyIronsourceBannerAd();

    // The host reports the app going to the background (true) or coming back.
    void OnApplicationPause(bool paused);

    // The app-open ad helper (network 1's integration).
    wf::services::net1::AppOpenAdManager& AppOpenAds() { return appOpen_; }

    // ---- unit settings ---------------------------------------------------------------------
    struct UnitSettings {
        std::string appOpen, interstitial, rewarded, banner, network2Key;
        std::string testAppOpen, testInterstitial, testRewarded, testBanner;
        std::vector<std::string> testDeviceIds;
        // Reads <assets>/resources/Settings/AdUnits.json; missing values are logged and empty.
        static UnitSettings load(const std::string& file);
        static std::string defaultFile();
    };

private:
    bool IsIronSourceInterstitialAdAvailable() const;
    void SetRewardRequest();
    void ShowInterstitialObject();
    void ShowRewardedObject();
    void ReleaseInterstitial();
    void ReleaseRewarded();
    void RegisterEventHandlers(wf::services::net1::InterstitialAd& ad);
    void RegisterEventHandlers(wf::services::net1::RewardedAd& ad);
    void ListenToBanerAdEvents();
    void SubscribeNetwork2Events();
    void UnsubscribeNetwork2Events();
    void OnAppStateChanged(wf::services::net1::AppState state);
    static int NextInOrder(const std::vector<AdType>& order, AdType current);
    bool AdBreakMode() const;
    void OpenAdBreakPopup();
    void CloseAdBreakPopup();
    void ShowToast(const std::string& msg);
    static void LogEvent(const char* name);
    // Deferred handlers: a network 1 interstitial or rewarded load completing.
    void OnInterstitialLoaded(std::unique_ptr<wf::services::net1::InterstitialAd> ad,
                              std::optional<wf::services::net1::AdError> error);
    void OnRewardedLoaded(std::unique_ptr<wf::services::net1::RewardedAd> ad,
                          std::optional<wf::services::net1::AdError> error);

    wf::services::net1::AppOpenAdManager appOpen_;
    std::unique_ptr<wf::services::AdServices> ownServices_;
    // A network 1 ad that a new request replaced while it was on screen (from its show call
    // on): kept until it closes or fails to open, so that event still reaches this component.
    std::unique_ptr<wf::services::net1::InterstitialAd> retiredInterstitial_;
    std::unique_ptr<wf::services::net1::RewardedAd> retiredRewarded_;
    const void* interstitialOnScreen_ = nullptr;
    const void* rewardedOnScreen_ = nullptr;
    bool appStateSubscribed_ = false;
    bool network2Subscribed_ = false;
};

}  // namespace wf
