// Ad network 2 (simulated): one agent with initialise, interstitial load/ready/show, rewarded
// videos it fetches by itself once initialised (no load call: ask whether one is available),
// a banner, and its events.
//
// The agent's state lives in the running ad services (AdServices::current()); without them every
// call is logged and does nothing. Events run on the main thread from the services' frame work.
// Subscribers are responsible for unsubscribing (key = the subscriber) when they go away.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Event.h"

namespace wf::services::net2 {

enum class AdUnit { RewardedVideo, Interstitial, Offerwall, Banner };

struct Error {
    int code = 0;
    std::string description;
    std::string toString() const;
};

struct AdInfo {
    std::string adUnit;
    std::string adNetwork = "sim";
    std::string instanceId;
    double revenue = 0;
    std::string toString() const;
};

struct Placement {
    std::string name = "DefaultRewardedVideo";
    std::string rewardName = "coins";
    int rewardAmount = 1;
};

enum class BannerSize { Banner, Large, Rectangle, Smart };
enum class BannerPosition { Top, Bottom };

// Error codes the simulated network reports.
enum ErrorCode : int {
    kNoFill = 509,
    kNotInitialised = 508,
    kNotReady = 520,
    kAlreadyShowing = 526,
    kShowFailed = 1022,
};

class Agent {
public:
    static void init(const std::string& appKey, const std::vector<AdUnit>& units);
    static bool isInitialized();
    static void shouldTrackNetworkState(bool on);
    static void onApplicationPause(bool paused);
    static bool isPaused();

    static void loadInterstitial();
    static bool isInterstitialReady();
    static void showInterstitial();

    static bool isRewardedVideoAvailable();
    static void showRewardedVideo();

    static void loadBanner(BannerSize size, BannerPosition position, bool adaptive);
    static void displayBanner();
    static void hideBanner();
    static void destroyBanner();
    static bool isBannerLoaded();
    static bool isBannerVisible();

    // Writes the integration check to the log.
    static void validateIntegration();
};

struct Events {
    Event<> sdkInitializationCompleted;

    Event<AdInfo> interstitialReady;
    Event<Error> interstitialLoadFailed;
    Event<AdInfo> interstitialOpened;
    Event<AdInfo> interstitialClicked;
    Event<AdInfo> interstitialShowSucceeded;
    Event<Error, AdInfo> interstitialShowFailed;
    Event<AdInfo> interstitialClosed;

    Event<AdInfo> rewardedVideoOpened;
    Event<AdInfo> rewardedVideoClosed;
    Event<AdInfo> rewardedVideoAvailable;
    Event<> rewardedVideoUnavailable;
    Event<Error, AdInfo> rewardedVideoShowFailed;
    Event<Placement, AdInfo> rewardedVideoRewarded;
    Event<Placement, AdInfo> rewardedVideoClicked;

    Event<AdInfo> bannerLoaded;
    Event<Error> bannerLoadFailed;
    Event<AdInfo> bannerClicked;
    Event<AdInfo> bannerScreenPresented;
    Event<AdInfo> bannerScreenDismissed;
    Event<AdInfo> bannerLeftApplication;
};
Events& events();

}  // namespace wf::services::net2
