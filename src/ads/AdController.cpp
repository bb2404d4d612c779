/*
 * Runs the request, show and fallback cycle for interstitials and rewarded videos on both
 * networks. A request raises a per-format flag and counts an attempt; a failed load lowers the
 * flag and moves on through the preference order until the attempt limit is reached. Network 1
 * reports through handlers attached to each loaded ad object, network 2 through one shared set of
 * events subscribed in start(). A closed rewarded video leaves its outcome in two flags, which
 * update() hands to AdManager. Requests load nothing before start() has run, and onDestroy() takes
 * the subscriptions back.
 */
#include "ads/AdController.h"

#include <optional>

#include "ads/AdBreakPopHandler.h"
#include "ads/AdManager.h"
#include "analytics/FirebaseController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/AdServices.h"

namespace wf {

namespace net1 = wf::services::net1;
namespace net2 = wf::services::net2;

namespace {
constexpr const char* kNoRewardAd = "Reward Ad not available at this time";
}

// The quoted names are the keys the visitor sees, odd spellings included, so renaming a member
// should leave its string alone. Run-time state such as the requested flags and attempt counters
// is left out on purpose of being set up afresh.
void AdController::visitFields(wf::FieldVisitor& v) {
    v.field("AdmobAppOpenID", AdmobAppOpenID);
    v.field("AdmobInterstialID", AdmobInterstialID);
    v.field("AdmobRewardedID", AdmobRewardedID);
    v.field("AdmobBannerID", AdmobBannerID);
    v.field("IronSourceID", IronSourceID);
    v.field("IsAdMobTest", IsAdMobTest);
    v.field("possibleInterstitialRequestTypeCount", possibleInterstitialRequestTypeCount);
    v.field("possibleRewardedRequestTypeCount", possibleRewardedRequestTypeCount);
    v.field("possibleBannerRequestTypeCount", possibleBannerRequestTypeCount);
    v.field("Interstital_Pref_Order", Interstital_Pref_Order);
    v.field("Rewarded_Pref_Order", Rewarded_Pref_Order);
    v.field("Banner_Pref_Order", Banner_Pref_Order);
}

// ---- life cycle ------------------------------------------------------------------------------

void AdController::awake() {
    Instance = this;
    if (!wf::services::AdServices::current()) {
        // Without ad services set up by the executable the component brings its own, so the
        // networks still load (with the --ad-sim settings or the defaults).
        ownServices_ = std::make_unique<wf::services::AdServices>();
        // The engine gets a raw pointer while ownServices_ keeps ownership, so onDestroy() has to
        // take the system out of the engine before freeing it.
        wf::Engine::get().addSystem(ownServices_.get());
        wf::log::info("AdController: ad services started with the default set-up");
    }
}

void AdController::start() {
    // The handlers below change plain flags and unique_ptrs without a lock, so they rely on
    // network 1 raising its events on the main thread.
    net1::MobileAds::setRaiseAdEventsOnMainThread(true);

    IsShowingIronsourceBannerAd = false;
    IsVideoRewarded = false;
    // With the three loop test flags down, requests load for real. Attempts counted before this
    // point stay counted, because the counters are not reset here.
    InterstitalLoopRequestTest = false;
    RewardedLoopRequestTest = false;
    BannerLoopRequestTest = false;
    IsShowingAdmobBannerAd = false;
    IsIronsourceBannerAdLoaded = false;
    IsInterstitialAdRequested = false;
    IsRewardAdRequested = false;
    IsBannerAdRequested = false;
    IsAdmobBannerAdLoaded = false;

    // Values already set on the component win over the settings file, which fills just the empty
    // ones. With IsAdMobTest on, the four network 1 identifiers are then replaced whatever they
    // held, while IronSourceID keeps its value.
    const UnitSettings units = UnitSettings::load(UnitSettings::defaultFile());
    auto fill = [](std::string& field, const std::string& value) {
        if (field.empty()) field = value;
    };
    fill(AdmobAppOpenID, units.appOpen);
    fill(AdmobInterstialID, units.interstitial);
    fill(AdmobRewardedID, units.rewarded);
    fill(AdmobBannerID, units.banner);
    fill(IronSourceID, units.network2Key);
    if (IsAdMobTest) {
        AdmobAppOpenID = units.testAppOpen;
        AdmobInterstialID = units.testInterstitial;
        AdmobRewardedID = units.testRewarded;
        AdmobBannerID = units.testBanner;
    }

    net1::RequestConfiguration requestConfig;
    requestConfig.testDeviceIds = units.testDeviceIds;
    net1::MobileAds::setRequestConfiguration(requestConfig);
    net1::MobileAds::initialize([] {});

    // The identifier and both callbacks are in place before loadAd(), so a load that finishes
    // quickly already finds them.
    appOpen_.adUnitId = AdmobAppOpenID;
    // Asked through AdManager::instance at call time instead of a captured pointer, so a manager
    // that is created later, or is gone, is handled. No manager means the ad is not shown on load.
    appOpen_.showWhenLoaded = [] {
        return AdManager::instance && AdManager::instance->IsShowLaunchAppOpenAdFirstTime;
    };
    // Lowering IsShowLaunchAppOpenAdFirstTime makes showWhenLoaded answer false from now on, so
    // the launch ad appears on load once. Later openings of an app-open ad change nothing here.
    appOpen_.opened = [] {
        AdManager* m = AdManager::instance;
        if (m && m->IsShowLaunchAppOpenAdFirstTime) {
            m->IsShowLaunchAppOpenAdFirstTime = false;
            m->IsShownAppOpenAdFirstTime = true;
        }
    };
    appOpen_.loadAd();

    // The subscription is keyed by this, the same key onDestroy() uses to remove it. The handler
    // captures this, so it must not outlive the component.
    net1::AppStateEventNotifier::appStateChanged().subscribe(
        this, [this](net1::AppState s) { OnAppStateChanged(s); });
    appStateSubscribed_ = true;

    net2::Agent::init(IronSourceID, {net2::AdUnit::RewardedVideo, net2::AdUnit::Interstitial,
                                     net2::AdUnit::Offerwall, net2::AdUnit::Banner});
    SubscribeNetwork2Events();
    net2::Agent::shouldTrackNetworkState(true);
}

// The close handlers only raise IsRewardedAdFinished; the outcome is read here, outside the ad
// callbacks. A reward callback that comes after the close but before this update therefore still
// counts. Lowering the flag at the end keeps the next frame from reporting the same video again.
void AdController::update() {
    if (!IsRewardedAdFinished) return;
    if (AdManager::instance) AdManager::instance->VideoWatchedSuccessfully(IsVideoRewarded);
    LogEvent(IsVideoRewarded ? "Admob_RWD_Rewarded" : "Admob_RWD_NotRewarded");
    IsRewardedAdFinished = false;
}

void AdController::onDestroy() {
    DestroyAdmobBannerAd();
    // appStateSubscribed_ is false when the component is destroyed without having started, and
    // then there is nothing to remove.
    if (appStateSubscribed_) net1::AppStateEventNotifier::appStateChanged().unsubscribe(this);
    appStateSubscribed_ = false;
    UnsubscribeNetwork2Events();
    // A video still on screen must not leave the game frozen.
    if (rewardedOnScreen_) wf::time::setTimeScale(1);
    AdmobInterstitialAd.reset();
    AdmobRewardedAd.reset();
    retiredInterstitial_.reset();
    retiredRewarded_.reset();
    // Services brought by awake() go last, after the ads and subscriptions above that use them.
    // The engine may already be gone at shutdown, hence the null check.
    if (ownServices_) {
        if (wf::Engine* e = wf::Engine::instance()) e->removeSystem(ownServices_.get());
        ownServices_.reset();
    }
    // A later AdController may have taken over Instance in its own awake(), and that pointer must
    // survive this one's end.
    if (Instance == this) Instance = nullptr;
}

// ---- helpers ---------------------------------------------------------------------------------

int AdController::NextInOrder(const std::vector<AdType>& order, AdType current) {
    // Gives the index after the first occurrence of current, wrapping round. For {Admob,
    // IronSource}, Admob gives (0 + 1) % 2 = 1 and IronSource gives (1 + 1) % 2 = 0. A type that
    // is not in the list leaves first at -1 and so gives 0, the head of the list. An empty list
    // gives -1, which callers must check before indexing; it also avoids a modulo by zero.
    if (order.empty()) return -1;
    int first = -1;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == current) {
            first = static_cast<int>(i);
            break;
        }
    return (first + 1) % static_cast<int>(order.size());
}

// In ad break mode a rewarded video is shown as soon as its load completes, with the popup open
// during the wait; otherwise videos are preloaded and shown later. Without an AdManager the mode
// counts as off.
bool AdController::AdBreakMode() const {
    return AdManager::instance && AdManager::instance->Configs().IsRwdAdBreakEnabled == 1;
}

void AdController::OpenAdBreakPopup() {
    if (AdBreakPopHandler::Instance && !AdBreakPopHandler::Instance->IsOpened)
        AdBreakPopHandler::Instance->Open();
}

// Does nothing when the popup is absent or already closed, so paths that reach it twice, such as
// Show_NextPossible_RewardAd() followed by SetRewardRequest(), do no harm.
void AdController::CloseAdBreakPopup() {
    if (AdBreakPopHandler::Instance && AdBreakPopHandler::Instance->IsOpened)
        AdBreakPopHandler::Instance->Close();
}

void AdController::ShowToast(const std::string& msg) {
    if (AdManager::instance)
        AdManager::instance->ShowToast(msg);
    else
        wf::log::info("AdController: toast \"" + msg + "\" (no ad manager)");
}

// Static so that handlers which capture nothing can call it. Events are dropped while there is no
// FirebaseController.
void AdController::LogEvent(const char* name) {
    if (FirebaseController::Instance) FirebaseController::Instance->LogFirebaseEvent(name, "", "");
}

// ---- interstitials ---------------------------------------------------------------------------

void AdController::RequestAdmobInterstitial() {
    // The requested flag stays up after a successful load and comes down on show or failure, so it
    // covers both a load under way and an ad waiting to be shown. Repeated requests are therefore
    // ignored.
    if (IsInterstitialAdRequested || IsAdmoInterstitalAvailable()) return;
    // Test path: the attempt is counted as failed without a load. With the default order {Admob}
    // and a limit of 2, the first call makes the count 1, the fallback picks Admob again and makes
    // it 2, and the limit ends the recursion.
    if (InterstitalLoopRequestTest) {
        CurrentInterstitialAdType_Request = AdType::Admob;
        ++RequestInterstitialLoopCheckCount;
        IsInterstitialAdRequested = false;
        Request_NextPossible_InterstitialAd();
        return;
    }
    ReleaseInterstitial();
    IsInterstitialAdRequested = true;
    CurrentInterstitialAdType_Request = AdType::Admob;
    ++RequestInterstitialLoopCheckCount;
    LogEvent("Admob_INT_Request");
    net1::AdRequest request;
    request.addKeyword(kRequestKeyword);
    // The load can complete after this component is gone, so the callback holds a Ref and tests it
    // instead of capturing this.
    wf::Ref<AdController> self(this);
    net1::InterstitialAd::load(
        AdmobInterstialID, request,
        [self](std::unique_ptr<net1::InterstitialAd> ad, std::optional<net1::AdError> error) {
            if (self) self->OnInterstitialLoaded(std::move(ad), error);
        });
}

// An error and a missing ad are both treated as a failed load. On success the requested flag is
// left up until the ad is shown.
void AdController::OnInterstitialLoaded(std::unique_ptr<net1::InterstitialAd> ad,
                                        std::optional<net1::AdError> error) {
    if (ad && !error) {
        ReleaseInterstitial();
        AdmobInterstitialAd = std::move(ad);
        RegisterEventHandlers(*AdmobInterstitialAd);
        wf::log::info("IIIIIIIII interstitial loaded: " + AdmobInterstitialAd->responseInfo());
        LogEvent("Admob_INT_Loaded");
        return;
    }
    // Must come before the fallback, because both request methods return at once while the flag is
    // up.
    IsInterstitialAdRequested = false;
    wf::log::error("IIIIIIIII network 1 interstitial failed to load: " +
                   (error ? error->toString() : std::string("no ad")));
    LogEvent("Admob_INT_Failed");
    Request_NextPossible_InterstitialAd();
}

void AdController::RegisterEventHandlers(net1::InterstitialAd& ad) {
    // The address serves purely as an identity and is not dereferenced. It tells the handlers
    // whether the event belongs to the current ad or to the retired one.
    const void* which = &ad;
    ad.onAdPaid.subscribe(this, [](net1::AdValue v) {
        wf::log::info("IIIIIIIII interstitial paid " + std::to_string(v.valueMicros) + " " +
                      v.currencyCode);
    });
    ad.onAdImpressionRecorded.subscribe(this, [] { LogEvent("Admob_INT_ImpressionSuccuss"); });
    ad.onAdClicked.subscribe(this, [] { wf::log::info("IIIIIIIII interstitial clicked"); });
    ad.onAdFullScreenContentOpened.subscribe(
        this, [] { wf::log::info("IIIIIIIII interstitial opened"); });
    ad.onAdFullScreenContentClosed.subscribe(this, [this, which] {
        wf::log::info("IIIIIIIII interstitial closed");
        if (interstitialOnScreen_ == which) interstitialOnScreen_ = nullptr;
        // A newer request has moved this ad aside, so just the retired one is freed;
        // AdmobInterstitialAd may already hold its successor.
        if (retiredInterstitial_ && retiredInterstitial_.get() == which) {
            retiredInterstitial_.reset();
            return;
        }
        // Showing lowered the requested flag, so if it is still down no preload has started since,
        // and the ad held here is the one that closed.
        if (!IsInterstitialAdRequested && AdmobInterstitialAd) {
            AdmobInterstitialAd->destroy();
            AdmobInterstitialAd.reset();
        }
    });
    // Unlike a rewarded video, an interstitial that fails to open is not replaced by another ready
    // ad. The flag is lowered so that a later request can load again.
    ad.onAdFullScreenContentFailed.subscribe(this, [this, which](net1::AdError e) {
        if (interstitialOnScreen_ == which) interstitialOnScreen_ = nullptr;
        if (retiredInterstitial_ && retiredInterstitial_.get() == which)
            retiredInterstitial_.reset();
        IsInterstitialAdRequested = false;
        wf::log::error("IIIIIIIII interstitial failed to open: " + e.toString());
        LogEvent("Admob_INT_FailedToOpen");
    });
}

// Same guards and counting as for network 1, but the result does not come back through a callback
// of this call. The handlers in SubscribeNetwork2Events() receive it, and a failed load continues
// the rotation from there.
void AdController::RequestIronSourceInterstitialAd() {
    if (IsInterstitialAdRequested || IsIronSourceInterstitialAdAvailable()) return;
    if (InterstitalLoopRequestTest) {
        CurrentInterstitialAdType_Request = AdType::IronSource;
        ++RequestInterstitialLoopCheckCount;
        IsInterstitialAdRequested = false;
        Request_NextPossible_InterstitialAd();
        return;
    }
    // Flag, type and counter are set before the load starts, since the failure handler reads the
    // type and counter to choose the next network.
    IsInterstitialAdRequested = true;
    CurrentInterstitialAdType_Request = AdType::IronSource;
    ++RequestInterstitialLoopCheckCount;
    net2::Agent::loadInterstitial();
    LogEvent("Ironsource_INT_Request");
}

void AdController::Request_NextPossible_InterstitialAd() {
    // The counter only grows in this class, so once the limit is reached the rotation stays
    // stopped until a caller sets it back. With {Admob, IronSource} and a limit of 2, a failed
    // Admob load (count 1) leads to IronSource, whose failure (count 2) ends the cycle.
    if (RequestInterstitialLoopCheckCount >= possibleInterstitialRequestTypeCount) return;
    const int j = NextInOrder(Interstital_Pref_Order, CurrentInterstitialAdType_Request);
    if (j < 0) return;
    if (Interstital_Pref_Order[j] == AdType::IronSource)
        RequestIronSourceInterstitialAd();
    else if (Interstital_Pref_Order[j] == AdType::Admob)
        RequestAdmobInterstitial();
}

bool AdController::IsAdmoInterstitalAvailable() const {
    return AdmobInterstitialAd && AdmobInterstitialAd->canShowAd();
}

bool AdController::IsIronSourceInterstitialAdAvailable() const {
    return net2::Agent::isInterstitialReady();
}

// The ad is on screen from the show call on: its opened event only comes a frame later, and a
// preload made in between (the play button shows, the in-game page preloads) must not destroy
// it, or its impression and close never arrive.
void AdController::ShowInterstitialObject() {
    interstitialOnScreen_ = AdmobInterstitialAd.get();
    AdmobInterstitialAd->show();
}

// Makes room for a new network 1 interstitial: the old one is destroyed, or kept aside until it
// closes when it is on screen.
void AdController::ReleaseInterstitial() {
    if (!AdmobInterstitialAd) return;
    if (AdmobInterstitialAd.get() == interstitialOnScreen_) {
        // unique_ptr ownership moves to retiredInterstitial_, which empties AdmobInterstitialAd
        // for the next load while the handlers of the shown ad stay alive.
        retiredInterstitial_ = std::move(AdmobInterstitialAd);
        return;
    }
    AdmobInterstitialAd->destroy();
    AdmobInterstitialAd.reset();
}

void AdController::ShowAdmobInterstitial() {
    if (IsAdmoInterstitalAvailable()) {
        // Lowered before the show so that a preload can be requested while the ad is on screen,
        // and so that the close handler can tell whether one was.
        IsInterstitialAdRequested = false;
        ShowInterstitialObject();
        LogEvent("Admob_INT_ShowCall");
    } else {
        Show_NextPossible_InterstitialAd();
    }
}

void AdController::ShowIronSourceInterstitialAd() {
    if (IsIronSourceInterstitialAdAvailable()) {
        LogEvent("Ironsource_INT_Show");
        IsInterstitialAdRequested = false;
        net2::Agent::showInterstitial();
    } else {
        Show_NextPossible_InterstitialAd();
    }
}

// Shows the first ready ad in preference order, whichever network the caller asked for. When none
// is ready it returns quietly. The event names ending in "Possible" keep these shows apart from
// direct ones in analytics.
void AdController::Show_NextPossible_InterstitialAd() {
    for (AdType t : Interstital_Pref_Order) {
        if (t == AdType::Admob && IsAdmoInterstitalAvailable()) {
            IsInterstitialAdRequested = false;
            ShowInterstitialObject();
            LogEvent("Admob_INT_ShowCallPossible");
            return;
        }
        if (t == AdType::IronSource && IsIronSourceInterstitialAdAvailable()) {
            IsInterstitialAdRequested = false;
            LogEvent("Ironsource_INT_ShowPossible");
            net2::Agent::showInterstitial();
            return;
        }
    }
}

// ---- rewarded videos -------------------------------------------------------------------------

void AdController::RequestAdmobRewardedAd() {
    // canShowAd() is tested as well as the flag because a loaded ad can still be held with the
    // flag down, for example after another path cleared it.
    if (IsRewardAdRequested || (AdmobRewardedAd && AdmobRewardedAd->canShowAd())) return;
    if (RewardedLoopRequestTest) {
        CurrentRewardAdType_Request = AdType::Admob;
        ++RequestRewardedLoopCheckCount;
        IsRewardAdRequested = false;
        Request_NextPossible_RewardedAd();
        return;
    }
    ReleaseRewarded();
    // The popup covers the wait for the load. It is closed again by SetRewardRequest() when the
    // video closes, or by the fallback when the attempts run out.
    if (AdBreakMode()) OpenAdBreakPopup();
    IsRewardAdRequested = true;
    CurrentRewardAdType_Request = AdType::Admob;
    ++RequestRewardedLoopCheckCount;
    LogEvent("Admob_RWD_Request");
    net1::AdRequest request;
    request.addKeyword(kRequestKeyword);
    wf::Ref<AdController> self(this);
    net1::RewardedAd::load(
        AdmobRewardedID, request,
        [self](std::unique_ptr<net1::RewardedAd> ad, std::optional<net1::AdError> error) {
            if (self) self->OnRewardedLoaded(std::move(ad), error);
        });
}

void AdController::OnRewardedLoaded(std::unique_ptr<net1::RewardedAd> ad,
                                    std::optional<net1::AdError> error) {
    if (ad && !error) {
        ReleaseRewarded();
        AdmobRewardedAd = std::move(ad);
        RegisterEventHandlers(*AdmobRewardedAd);
        wf::log::info("RRRRRRRR rewarded loaded: " + AdmobRewardedAd->responseInfo());
        LogEvent("Admob_RWD_Loaded");
        // In ad break mode the player is already waiting, so the video starts at once; otherwise
        // it is kept for a later show call.
        if (AdBreakMode()) ShowAdmobRewardedAd();
        return;
    }
    wf::log::error("RRRRRRRR network 1 rewarded video failed to load: " +
                   (error ? error->toString() : std::string("no ad")));
    LogEvent("Admob_RWD_Failed");
    // As with interstitials, the flag has to be down before the fallback, or the next request
    // would be ignored.
    IsRewardAdRequested = false;
    Request_NextPossible_RewardedAd();
}

void AdController::RegisterEventHandlers(net1::RewardedAd& ad) {
    const void* which = &ad;
    ad.onAdPaid.subscribe(this, [](net1::AdValue v) {
        wf::log::info("RRRRRRRR rewarded paid " + std::to_string(v.valueMicros) + " " +
                      v.currencyCode);
    });
    ad.onAdImpressionRecorded.subscribe(this, [] { LogEvent("Admob_RWD_ImpressionSuccuss"); });
    ad.onAdClicked.subscribe(this, [] { wf::log::info("RRRRRRRR rewarded clicked"); });
    // Game time stands still from the opened event on, and the closed handler below starts it
    // again.
    ad.onAdFullScreenContentOpened.subscribe(this, [] { wf::time::setTimeScale(0); });
    ad.onAdFullScreenContentClosed.subscribe(this, [this, which] {
        if (rewardedOnScreen_ == which) rewardedOnScreen_ = nullptr;
        wf::time::setTimeScale(1);
        // If a preload replaced this ad while it was on screen, the retired copy is freed and the
        // new ad is kept. Otherwise the closed ad is the current one and is destroyed.
        if (retiredRewarded_ && retiredRewarded_.get() == which) {
            retiredRewarded_.reset();
        } else if (AdmobRewardedAd) {
            AdmobRewardedAd->destroy();
            AdmobRewardedAd.reset();
        }
        IsRewardedAdFinished = true;
        // Comes after the closed ad was released, because this can ask AdManager for the next
        // video and the request should find the slot free.
        SetRewardRequest();
    });
    ad.onAdFullScreenContentFailed.subscribe(this, [this, which](net1::AdError e) {
        // The on-screen mark is cleared before looking for another video, so ReleaseRewarded()
        // will destroy the failed ad instead of keeping it for a close event.
        if (rewardedOnScreen_ == which) rewardedOnScreen_ = nullptr;
        if (retiredRewarded_ && retiredRewarded_.get() == which) retiredRewarded_.reset();
        wf::log::error("RRRRRRRR rewarded video failed to show: " + e.toString());
        LogEvent("Admob_RWD_FailedToShow");
        Show_NextPossible_RewardAd();
    });
}

// Network 2 has no load call here: its video is either available or the attempt counts as failed,
// and the loop goes on. With {Admob, IronSource} and a limit of 2, a failed Admob load (count 1)
// leads to index 1; if network 2 has no video the count becomes 2, j becomes -1 and the final
// branch runs.
void AdController::Request_NextPossible_RewardedAd() {
    for (;;) {
        const int j = RequestRewardedLoopCheckCount < possibleRewardedRequestTypeCount
                          ? NextInOrder(Rewarded_Pref_Order, CurrentRewardAdType_Request)
                          : -1;
        if (j >= 0) {
            const AdType next = Rewarded_Pref_Order[j];
            if (next == AdType::Admob) {
                RequestAdmobRewardedAd();
                return;
            }
            if (next != AdType::IronSource) return;
            // A ready network 2 video ends the search. Outside ad break mode it is not shown, as
            // the request was just a preload.
            if (IsIronSourceRewardedVideoAvailable()) {
                if (AdBreakMode()) ShowIronSourceRewardedVideo();
                return;
            }
            CurrentRewardAdType_Request = AdType::IronSource;
            IsRewardAdRequested = false;
            ++RequestRewardedLoopCheckCount;
            continue;
        }
        // The cycle is exhausted.
        CloseAdBreakPopup();
        // Last resort in ad break mode: a network 2 video is used even when the order or the limit
        // left it out, and without one the player gets the toast. A failed preload stays silent.
        if (IsIronSourceRewardedVideoAvailable() && AdBreakMode())
            ShowIronSourceRewardedVideo();
        else if (AdBreakMode())
            ShowToast(kNoRewardAd);
        else
            IsRewardAdRequested = false;
        return;
    }
}

bool AdController::IsIronSourceRewardedVideoAvailable() const {
    return net2::Agent::isRewardedVideoAvailable();
}

// As for interstitials: on screen from the show call, so the next preload keeps it.
void AdController::ShowRewardedObject() {
    rewardedOnScreen_ = AdmobRewardedAd.get();
    // The reward callback runs while or after the video plays, when the component may be gone, so
    // it too goes through a Ref.
    wf::Ref<AdController> self(this);
    AdmobRewardedAd->show([self](const net1::Reward&) {
        if (self) self->IsVideoRewarded = true;
    });
}

void AdController::ReleaseRewarded() {
    if (!AdmobRewardedAd) return;
    if (AdmobRewardedAd.get() == rewardedOnScreen_) {
        retiredRewarded_ = std::move(AdmobRewardedAd);
        return;
    }
    AdmobRewardedAd->destroy();
    AdmobRewardedAd.reset();
}

void AdController::ShowAdmobRewardedAd() {
    if (AdmobRewardedAd && AdmobRewardedAd->canShowAd()) {
        // Each show starts as not rewarded, and the reward callback raises the flag. Without this,
        // a reward from the previous video would count for this one.
        IsVideoRewarded = false;
        IsRewardAdRequested = false;
        LogEvent("Admob_RWD_ShowCall");
        ShowRewardedObject();
    } else {
        IsRewardAdRequested = false;
        Show_NextPossible_RewardAd();
    }
}

void AdController::ShowIronSourceRewardedVideo() {
    if (IsIronSourceRewardedVideoAvailable()) {
        IsVideoRewarded = false;
        net2::Agent::showRewardedVideo();
        LogEvent("Ironsource_RWD_Show");
    } else {
        Show_NextPossible_RewardAd();
    }
}

// Readiness is tested before ShowIronSourceRewardedVideo() is called, since that method comes back
// here when no video is available.
void AdController::Show_NextPossible_RewardAd() {
    for (AdType t : Rewarded_Pref_Order) {
        if (t == AdType::Admob && AdmobRewardedAd && AdmobRewardedAd->canShowAd()) {
            IsVideoRewarded = false;
            ShowRewardedObject();
            return;
        }
        if (t == AdType::IronSource && IsIronSourceRewardedVideoAvailable()) {
            ShowIronSourceRewardedVideo();
            return;
        }
    }
    // Nothing could be shown: the waiting popup goes away, the request state is reset and the
    // player is told.
    CloseAdBreakPopup();
    SetRewardRequest();
    ShowToast(kNoRewardAd);
}

void AdController::SetRewardRequest() {
    // Lowered before AdManager is asked for the next video, or the guard in
    // RequestAdmobRewardedAd() would swallow the request. Ad break mode skips the preload because
    // its videos are loaded on demand.
    IsRewardAdRequested = false;
    CloseAdBreakPopup();
    if (!AdBreakMode() && AdManager::instance) AdManager::instance->RequestRewardVideo();
}

void AdController::ValidateIronSource() {
    net2::Agent::validateIntegration();
}

// ---- network 2 events ------------------------------------------------------------------------

void AdController::SubscribeNetwork2Events() {
    // The event set is shared and outlives this component, so the flag guards against subscribing
    // twice. A handler added here needs its matching line in UnsubscribeNetwork2Events().
    if (network2Subscribed_) return;
    network2Subscribed_ = true;
    net2::Events& ev = net2::events();
    ev.sdkInitializationCompleted.subscribe(this, [] { wf::log::info("network 2 initialised"); });

    ev.interstitialReady.subscribe(
        this, [](net2::AdInfo i) { wf::log::info("IIIIIIIII network 2 ready " + i.toString()); });
    ev.interstitialLoadFailed.subscribe(this, [this](net2::Error e) {
        wf::log::error("IIIIIIIII network 2 interstitial failed to load: " + e.toString());
        LogEvent("Ironsource_INT_Failed");
        IsInterstitialAdRequested = false;
        Request_NextPossible_InterstitialAd();
    });
    ev.interstitialOpened.subscribe(this, [](net2::AdInfo) {});
    ev.interstitialClicked.subscribe(this, [](net2::AdInfo) {});
    ev.interstitialShowSucceeded.subscribe(
        this, [](net2::AdInfo) { wf::log::info("IIIIIIIII network 2 interstitial shown"); });
    // The failure is just logged; ShowIronSourceInterstitialAd() has already lowered the requested
    // flag, so a new request can follow.
    ev.interstitialShowFailed.subscribe(this, [](net2::Error e, net2::AdInfo) {
        wf::log::error("IIIIIIIII network 2 interstitial failed to show: " + e.toString());
    });
    ev.interstitialClosed.subscribe(
        this, [](net2::AdInfo) { wf::log::info("IIIIIIIII network 2 interstitial closed"); });

    ev.rewardedVideoAvailable.subscribe(
        this, [](net2::AdInfo) { wf::log::info("RRRRRRRR network 2 video available"); });
    ev.rewardedVideoUnavailable.subscribe(
        this, [] { wf::log::info("RRRRRRRR network 2 video unavailable"); });
    ev.rewardedVideoOpened.subscribe(this, [](net2::AdInfo) { wf::time::setTimeScale(0); });
    ev.rewardedVideoRewarded.subscribe(
        this, [this](net2::Placement, net2::AdInfo) { IsVideoRewarded = true; });
    // Ends in the same state as a network 1 close, so update() handles both networks alike.
    ev.rewardedVideoClosed.subscribe(this, [this](net2::AdInfo) {
        wf::time::setTimeScale(1);
        IsRewardedAdFinished = true;
        SetRewardRequest();
    });
    ev.rewardedVideoShowFailed.subscribe(this, [this](net2::Error e, net2::AdInfo) {
        wf::log::error("RRRRRRRR network 2 video failed to show: " + e.toString());
        Show_NextPossible_RewardAd();
        LogEvent("Ironsource_RWD_FailedToShow");
    });
    ev.rewardedVideoClicked.subscribe(this, [](net2::Placement, net2::AdInfo) {});

    ev.bannerLoaded.subscribe(this, [this](net2::AdInfo) {
        LogEvent("Ironsource_BAN_Loaded");
        // Set before AdManager is called, because ShowIronsourceBannerAd() falls back to another
        // banner while this flag is down.
        IsIronsourceBannerAdLoaded = true;
        if (AdManager::instance) AdManager::instance->CheckNShowBannerAd();
    });
    ev.bannerLoadFailed.subscribe(this, [this](net2::Error e) {
        wf::log::error("BBBBBBBB network 2 banner failed to load: " + e.toString());
        LogEvent("Ironsource_BAN_Failed");
        // Both flags block RequestIronsourceBannerAd(), so they are lowered before the rotation
        // may come back to this network.
        IsBannerAdRequested = false;
        IsIronsourceBannerAdLoaded = false;
        Request_NextPossible_BannerAd();
    });
    ev.bannerClicked.subscribe(this, [](net2::AdInfo) {});
    ev.bannerScreenPresented.subscribe(this, [](net2::AdInfo) {});
    ev.bannerScreenDismissed.subscribe(this, [this](net2::AdInfo) {
        IsBannerAdRequested = false;
        IsIronsourceBannerAdLoaded = false;
        IsShowingIronsourceBannerAd = false;
    });
    ev.bannerLeftApplication.subscribe(this, [](net2::AdInfo) {});
}

// Mirrors the subscriptions one for one. Any handler left behind would still hold a pointer to the
// destroyed component. Calling it without a prior subscription does nothing.
void AdController::UnsubscribeNetwork2Events() {
    if (!network2Subscribed_) return;
    network2Subscribed_ = false;
    net2::Events& ev = net2::events();
    ev.sdkInitializationCompleted.unsubscribe(this);
    ev.interstitialReady.unsubscribe(this);
    ev.interstitialLoadFailed.unsubscribe(this);
    ev.interstitialOpened.unsubscribe(this);
    ev.interstitialClicked.unsubscribe(this);
    ev.interstitialShowSucceeded.unsubscribe(this);
    ev.interstitialShowFailed.unsubscribe(this);
    ev.interstitialClosed.unsubscribe(this);
    ev.rewardedVideoAvailable.unsubscribe(this);
    ev.rewardedVideoUnavailable.unsubscribe(this);
    ev.rewardedVideoOpened.unsubscribe(this);
    ev.rewardedVideoRewarded.unsubscribe(this);
    ev.rewardedVideoClosed.unsubscribe(this);
    ev.rewardedVideoShowFailed.unsubscribe(this);
    ev.rewardedVideoClicked.unsubscribe(this);
    ev.bannerLoaded.unsubscribe(this);
    ev.bannerLoadFailed.unsubscribe(this);
    ev.bannerClicked.unsubscribe(this);
    ev.bannerScreenPresented.unsubscribe(this);
    ev.bannerScreenDismissed.unsubscribe(this);
    ev.bannerLeftApplication.unsubscribe(this);
}

// ---- application state -----------------------------------------------------------------------

void AdController::OnAppStateChanged(net1::AppState state) {
    wf::log::info(std::string("App State is ") + net1::appStateName(state));
    // Network 2 hears of both directions, and before an app-open ad may appear on return to the
    // foreground.
    OnApplicationPause(state == net1::AppState::Background);
    if (state == net1::AppState::Foreground) appOpen_.showAdIfAvailable();
}

void AdController::OnApplicationPause(bool paused) {
    net2::Agent::onApplicationPause(paused);
}

}  // namespace wf
