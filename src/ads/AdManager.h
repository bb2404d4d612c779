// The ad layer's front door, published as AdManager::instance and kept for the whole run.
//
// The game tells it which page the player has entered and which action was taken
// (RunActions); it decides from the configuration whether to preload or show an interstitial,
// preload a rewarded video, show or hide the banner, and which popup to open. It also opens the
// first level scene behind the loading overlay at start, shows rewarded videos with a one-shot
// result callback, and holds what the remote configuration reader writes (downloaded images, the
// launch app-open flag, the pending menu opening) and the document addresses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdEnums.h"
#include "ads/Ad_Configs.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/net/Image.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wf {

class AdManager : public wf::Component, public AdManagerEnums {
    WF_COMPONENT(AdManager)
public:
    static inline AdManager* instance = nullptr;

    // Receives true when the player earned the reward of the rewarded video, false when it
    // closed without; called once per closed video, from the main loop.
    using RewardVideoCallback = std::function<void(bool rewarded)>;

    // ---- fields (designer values come from the scene) -----------------------------------
    bool IsShowLaunchAppOpenAdFirstTime = true;
    e_publisher m_publisher = e_publisher::Pinefold;
    // Address of the common configuration document; empty takes the settings file's address.
    std::string AllCommonUrl;
    GameCategory Game_Category = GameCategory::Racing;
    bool b_IslandScape = false;
    float menuAdDelay = 1;
    // App-start counter value read at this start.
    int SessionCount = 0;
    int RewardToWatchAnotherVideo = 0;
    int OfflineBonus_Hour = 200;
    int DailyBonus = 1000;
    // The configuration asset; unset takes Ad_Configs::Instance().
    std::shared_ptr<Ad_Configs> M_Ad_Configs;
    wf::Ref<wf::GameObject> Loading;
    wf::Ref<wf::GameObject> Upgrades_N_Camera;
    wf::Ref<wf::ui::Text> LoadingTxt;
    wf::Ref<wf::ui::Image> LoadingBar;
    std::shared_ptr<const wf::net::Image> MenuAdTexture;
    std::shared_ptr<const wf::net::Image> ExitAdTexture;
    // One slot per more-games image address; null until that image has arrived.
    std::vector<std::shared_ptr<const wf::net::Image>> MgImgList;
    bool IsMenuLoaded = false;
    bool IsMenuAdShown = false;
    bool IsForceHideBannerAd = false;
    int AdIndexAtRAdsList = 0;
    int AdIndexAtVideoRAdsList = 0;
    int AdIndexAtBannerAdsList = 0;
    int CurrentLevel = 0;
    wf::Ref<wf::GameObject> EventSystemObj;
    bool IsShownAppOpenAdFirstTime = false;
    // The pending rewarded-video callback: at most one, replaced by a new show request.
    RewardVideoCallback RewardSuccessEvent;
    bool IsShowBannerAd = false;
    bool RequestRwdFirstTime = false;
    // The pending menu opening (a routine of this component).
    wf::RoutineHandle OpenMenuRoutine;
    float DummyLoadingvalue = 0;
    float DummyLoadingPercentage = 0;
    float FinalLoadingPercentage = 0;

    void visitFields(wf::FieldVisitor& v) override;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- page and action rules (score is accepted and ignored) ----------------------------
    void RunActions(PageType CurrentPage, int LvlNo, int score);
    void RunActions(Actiontype CurrentAction, int LvlNo, int score);
    // Daily gift or offline earnings page, at most one.
    void CheckNDisplayReopenPopups();
    void ShowRatePopUp();
    void ShowSharePopUp();

    // ---- ad requests and rewards -----------------------------------------------------------
    // Interstitial show on the rotation's network, with the spacing and start-level gates.
    void ShowAd();
    // Interstitial preload on the network the next show starts with.
    void RequestAd();
    void RequestRewardVideo();
    // Moves the rewarded position off entries equal to Value; false when there is none.
    bool IsOtherAdNetworkAvailable(int Value);
    // Shows a rewarded video; SuccessCallback gets the outcome once the video has closed.
    void ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback);
    void VideoWatchedSuccessfully(bool isRewarded);
    // Shows, hides or requests the banner for the current page.
    void CheckNShowBannerAd();
    void Request_Banner_Ad();
    void hideBannerAd();
    // Credits `coins` (through the progress store) after `waitTime` s of game time.
    wf::Routine AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc);
    void ShowToast(const std::string& msg);

    // Applies the network rotation: every position back to its first use.
    void SetInitialAdIndex();
    // Schedules the menu scene: at once when the menu-ad image is here, else after 3 s.
    void LoadFirstScene();
    // Waits `waitTime` s of game time, then starts loading the menu scene unless it already is.
    wf::Routine OpenMenuScene(float waitTime, bool IsFromXml);
    // Stops the pending menu opening and starts OpenMenuScene(waitTime) as the new one.
    void RestartOpenMenuScene(float waitTime, bool IsFromXml);
    // True when the platform reports the internet reachable.
    bool isWifi_OR_Data_Availble() const;

    // The configuration this manager uses (M_Ad_Configs, or the shared instance).
    Ad_Configs& Configs();

    // ---- document addresses --------------------------------------------------------------
    // Read from <assets>/resources/Settings/RemoteConfig.json; a missing or bad file logs an
    // error and leaves the addresses empty.
    struct RemoteSettings {
        std::string commonConfigUrl;
        std::string promotionHosts[e_publisherCount];  // by e_publisher value
        static RemoteSettings load(const std::string& file);
        static std::string defaultFile();
    };
    // host + "PromotionXmls/" + category name + ".xml"; empty when either value is outside
    // its enumeration or the brand has no host.
    static std::string PromotionUrl(const RemoteSettings& s, e_publisher p, GameCategory c);
    // Command-line overrides for this run (empty = none); applied when the manager is created.
    static void SetCommonConfigUrlOverride(std::string url);
    static void SetPromoUrlOverride(std::string url);
    static void ClearUrlOverrides();
    // The settings read when the manager was created (the brands' file hosts).
    RemoteSettings Remote;

    // ---- social and brand pages ---------------------------------------------------------------
    // The share sheet with the app's link; the coins are not paid for sharing.
    void Share(int rewardCoins);
    // Each opens the studio's page on its service, records the service as used and, for
    // rewardCoins > 0, pays them 2 s of game time later.
    void YoutubeSubscribe(int rewardCoins);
    void TwitterFollow(int rewardCoins);
    void FBLike(int rewardCoins);
    void InstagramFollow(int rewardCoins);
    void ShowSocialBtns();
    void HideSocialBtns();
    // The brand's developer page on the app store; the brand's privacy policy.
    void ShowMoreGames();
    void PrivayPolicyClick();

    // The studio's social pages, the app store's host and each brand's developer identifier,
    // read from <assets>/resources/Settings/BrandLinks.json when the manager is created (a
    // missing or bad file logs an error; the pages then open nothing).
    struct BrandLinks {
        std::string facebook, youtube, twitter, instagram;
        std::string storeHost;
        std::string developerIds[e_publisherCount];  // by e_publisher value
        static BrandLinks load(const std::string& file);
        static std::string defaultFile();
    };
    BrandLinks Links;
    // Empty when the brand is outside its enumeration or its settings are missing.
    static std::string MoreGamesUrl(const BrandLinks& links, e_publisher p);
    static std::string PrivacyPolicyUrl(const RemoteSettings& s, e_publisher p);

private:
    void InitValues();
    void SetDefaultValues();
    void setNextInterstitialAdIndex();
    void setNextVideoAdIndex();
    void SetBannerAdIndex();
    wf::Routine LoadScene();
    void OnSceneLoaded(int buildIndex);
    void ShowLoadingProgress(float progress);
    void RewardedPreload();
    void MenuBranch();
    bool CheckAndDisplayRateNSharePopUp(int LvlNo);
    void CheckAndDisplayLCpopUp(int LvlNo);
    void CheckAndDisplayLFpopUp(int LvlNo);
    void CoinReward(int coins, RewardDescType desc, RewardType type);
    void FollowAction(const std::string& page, const char* usedKey, int rewardCoins);
    char loadingText_[24] = {};
};

}  // namespace wf
