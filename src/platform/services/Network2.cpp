/*
 * Turns the game's ad calls into requests on the running ad services and turns their outcomes into
 * events. An interstitial goes from loading to ready to shown, and each one has to be asked for,
 * while rewarded videos are refilled by network2FetchRewarded() after the first init, a close, a
 * refused show or a failed fetch. A banner keeps its slot, its loaded state and the wish to be
 * visible apart, so loadBanner() and displayBanner() may come in either order. Flags change before
 * the matching event is raised, because handlers may call straight back into the agent.
 */
#include "platform/services/Network2.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/services/AdServices.h"
#include "platform/services/detail/NetworkState.h"

namespace wf::services::net2 {

namespace {
// Used by the calls that do something. The yes/no queries go to AdServices::current() directly
// instead, so they can be polled without filling the log.
AdServices* services(const char* what) {
    AdServices* s = AdServices::current();
    if (!s) log::error(std::string("network 2: ad services are not running; ") + what + " ignored");
    return s;
}

// Uses up one instance number per call: the first gives "sim-1", the next "sim-2". The ready event
// and the later show of one interstitial each call this, so their ids differ.
AdInfo info(AdServices& s, const char* unit) {
    AdInfo i;
    i.adUnit = unit;
    i.instanceId = "sim-" + std::to_string(s.network2().nextInstance++);
    return i;
}

// Busy becomes 526; whatever else stopped the show becomes 1022.
int showErrorCode(ShowFailure why) {
    return why == ShowFailure::Busy ? kAlreadyShowing : kShowFailed;
}

bool hasUnit(const detail::Network2State& st, AdUnit u) {
    return std::find(st.units.begin(), st.units.end(), u) != st.units.end();
}

// Raises `fn` at the next frame work: the networks never call back inside the caller's call.
template <typename Fn>
void later(AdServices& s, Fn fn) {
    // `fn` runs after the caller has returned, so the lambdas handed in capture by value, not by
    // reference to locals.
    s.post(std::move(fn));
}
}  // namespace

// Error{kNotReady, "No interstitial ready"} reads "code 520: No interstitial ready".
std::string Error::toString() const {
    return "code " + std::to_string(code) + ": " + description;
}
std::string AdInfo::toString() const {
    return adUnit + " from " + adNetwork + " (" + instanceId + ")";
}

// Created on first use and kept for the whole process, so subscriptions outlive any one
// AdServices.
Events& events() {
    static Events e;
    return e;
}

// ---- set-up ----------------------------------------------------------------------------------

void Agent::init(const std::string& appKey, const std::vector<AdUnit>& units) {
    AdServices* s = services("init");
    if (!s) return;
    auto& st = s->network2();
    // An empty key is only reported; initialisation still goes ahead.
    if (appKey.empty()) log::error("network 2: initialised with an empty application key");
    st.appKey = appKey;
    st.units = units;
    // Read before the flag is set. A repeated init replaces the key and units and raises the
    // completed event again, but starts no rewarded fetch.
    const bool first = !st.initialized;
    st.initialized = true;
    log::info("network 2: initialising with key " + appKey);
    later(*s, [] { events().sdkInitializationCompleted.raise(); });
    if (first && hasUnit(st, AdUnit::RewardedVideo)) detail::network2FetchRewarded(*s);
}

bool Agent::isInitialized() {
    AdServices* s = AdServices::current();
    return s && s->network2().initialized;
}

void Agent::shouldTrackNetworkState(bool on) {
    if (AdServices* s = services("network-state tracking")) s->network2().trackNetworkState = on;
}

// Kept for isPaused(); the load and show calls below do not consult it.
void Agent::onApplicationPause(bool paused) {
    if (AdServices* s = services("pause state")) {
        s->network2().paused = paused;
        log::info(std::string("network 2: application ") + (paused ? "paused" : "resumed"));
    }
}

bool Agent::isPaused() {
    AdServices* s = AdServices::current();
    return s && s->network2().paused;
}

void Agent::validateIntegration() {
    AdServices* s = services("integration check");
    if (!s) return;
    auto& st = s->network2();
    log::info("network 2 integration: sdk simulated, initialised " +
              std::string(st.initialized ? "yes" : "no") + ", key " +
              (st.appKey.empty() ? "missing" : "present") + ", " + std::to_string(st.units.size()) +
              " ad units");
}

// ---- interstitials ---------------------------------------------------------------------------

void Agent::loadInterstitial() {
    AdServices* s = services("interstitial load");
    if (!s) return;
    auto& st = s->network2();
    // Refusal arrives as a load-failed event with code 508, so callers handle it like any other
    // failed load.
    if (!st.initialized || !hasUnit(st, AdUnit::Interstitial)) {
        later(*s, [] {
            events().interstitialLoadFailed.raise(
                Error{kNotInitialised, "Interstitial unit not initialised"});
        });
        return;
    }
    // One request under way or one ad in stock at a time. A repeated call raises no event of its
    // own; the first request reports the outcome.
    if (st.interstitialLoading || st.interstitialReady) {
        log::info("network 2: interstitial already loading or ready");
        return;
    }
    st.interstitialLoading = true;
    // The callback holds a plain pointer to the services and looks the state up again, so it must
    // not run after they are gone.
    s->requestLoad(AdNetwork::Network2, AdFormat::Interstitial,
                   [s](bool filled, int code, const std::string& message) {
                       auto& st = s->network2();
                       // Cleared before the events, so a handler of the failure can call
                       // loadInterstitial() again without being turned away as a duplicate.
                       st.interstitialLoading = false;
                       if (filled) {
                           st.interstitialReady = true;
                           events().interstitialReady.raise(info(*s, "Interstitial"));
                       } else {
                           events().interstitialLoadFailed.raise(Error{code, message});
                       }
                   });
}

bool Agent::isInterstitialReady() {
    AdServices* s = AdServices::current();
    return s && s->network2().interstitialReady;
}

void Agent::showInterstitial() {
    AdServices* s = services("interstitial show");
    if (!s) return;
    auto& st = s->network2();
    // Made once and copied into every callback, so the opened, clicked, closed and failed events
    // of one show carry the same instance id.
    AdInfo ai = info(*s, "Interstitial");
    if (!st.interstitialReady) {
        later(*s, [ai] {
            events().interstitialShowFailed.raise(Error{kNotReady, "No interstitial ready"}, ai);
        });
        return;
    }
    // One load serves one show, even if the show then fails; the next needs a new
    // loadInterstitial().
    st.interstitialReady = false;
    Presentation p;
    p.network = AdNetwork::Network2;
    p.format = AdFormat::Interstitial;
    p.opened = [ai] {
        events().interstitialOpened.raise(ai);
        events().interstitialShowSucceeded.raise(ai);
    };
    p.clicked = [ai] { events().interstitialClicked.raise(ai); };
    p.closed = [ai] { events().interstitialClosed.raise(ai); };
    p.failed = [ai](ShowFailure why, const std::string& message) {
        events().interstitialShowFailed.raise(Error{showErrorCode(why), message}, ai);
    };
    // The result is needed only for rewarded videos, which refill themselves.
    s->present(std::move(p));
}

// ---- rewarded videos -------------------------------------------------------------------------

bool Agent::isRewardedVideoAvailable() {
    AdServices* s = AdServices::current();
    return s && s->network2().rewardedAvailable;
}

void Agent::showRewardedVideo() {
    AdServices* s = services("rewarded show");
    if (!s) return;
    auto& st = s->network2();
    AdInfo ai = info(*s, "RewardedVideo");
    if (!st.rewardedAvailable) {
        later(*s, [ai] {
            events().rewardedVideoShowFailed.raise(Error{kNotReady, "No rewarded video available"},
                                                   ai);
        });
        return;
    }
    // A video is used by its show, whether it opens or not; the next one is fetched after it.
    st.rewardedAvailable = false;
    later(*s, [] { events().rewardedVideoUnavailable.raise(); });
    Presentation p;
    p.network = AdNetwork::Network2;
    p.format = AdFormat::Rewarded;
    p.opened = [ai] { events().rewardedVideoOpened.raise(ai); };
    p.clicked = [ai] { events().rewardedVideoClicked.raise(Placement{}, ai); };
    // The reward is the default Placement: 1 "coins" from "DefaultRewardedVideo".
    p.earned = [ai] { events().rewardedVideoRewarded.raise(Placement{}, ai); };
    // Closed is raised before the fetch starts, so the next video's available event cannot come
    // ahead of it.
    p.closed = [s, ai] {
        events().rewardedVideoClosed.raise(ai);
        detail::network2FetchRewarded(*s);
    };
    p.failed = [ai](ShowFailure why, const std::string& message) {
        events().rewardedVideoShowFailed.raise(Error{showErrorCode(why), message}, ai);
    };
    // A refused show does not rely on the close callback for its refill. A fetch already running
    // makes this call a no-op.
    if (!s->present(std::move(p))) detail::network2FetchRewarded(*s);
}

// ---- banner ----------------------------------------------------------------------------------

void Agent::loadBanner(BannerSize, BannerPosition, bool) {
    AdServices* s = services("banner load");
    if (!s) return;
    auto& st = s->network2();
    if (!st.initialized || !hasUnit(st, AdUnit::Banner)) {
        later(*s, [] {
            events().bannerLoadFailed.raise(Error{kNotInitialised, "Banner unit not initialised"});
        });
        return;
    }
    // Slot 0 means none yet. Later loads reuse the slot and its tap handler until destroyBanner().
    if (st.bannerSlot == 0)
        st.bannerSlot =
            s->addBanner(AdNetwork::Network2, [s] { detail::network2BannerTapped(*s); });
    // A new load replaces the pending one, whereas a repeated interstitial load is dropped.
    s->cancel(st.bannerLoad);
    st.bannerLoad = s->requestLoad(AdNetwork::Network2, AdFormat::Banner,
                                   [s](bool filled, int code, const std::string& message) {
                                       auto& st = s->network2();
                                       st.bannerLoad = 0;
                                       // bannerLoaded is left alone on failure, so a banner filled
                                       // earlier stays as it was.
                                       if (!filled) {
                                           events().bannerLoadFailed.raise(Error{code, message});
                                           return;
                                       }
                                       st.bannerLoaded = true;
                                       // Carries out a displayBanner() made before the ad arrived:
                                       // that call could only record the wish, and the strip
                                       // appears here.
                                       s->setBannerVisible(st.bannerSlot, st.bannerVisible);
                                       events().bannerLoaded.raise(info(*s, "Banner"));
                                   });
}

void Agent::displayBanner() {
    AdServices* s = services("banner display");
    if (!s) return;
    auto& st = s->network2();
    st.bannerVisible = true;
    s->setBannerVisible(st.bannerSlot, st.bannerLoaded);
}

void Agent::hideBanner() {
    AdServices* s = services("banner hide");
    if (!s) return;
    auto& st = s->network2();
    // Forgetting the wish keeps a load that finishes later hidden. The slot and the loaded ad
    // remain, so displayBanner() can bring them back without a new load.
    st.bannerVisible = false;
    s->setBannerVisible(st.bannerSlot, false);
}

void Agent::destroyBanner() {
    AdServices* s = services("banner destroy");
    if (!s) return;
    auto& st = s->network2();
    // Cancelled before the reset, so a pending load does not mark the banner as loaded afterwards.
    s->cancel(st.bannerLoad);
    s->removeBanner(st.bannerSlot);
    st.bannerLoad = 0;
    st.bannerSlot = 0;
    st.bannerLoaded = false;
    st.bannerVisible = false;
}

bool Agent::isBannerLoaded() {
    AdServices* s = AdServices::current();
    return s && s->network2().bannerLoaded;
}

// Asks the services what is on screen; the state's bannerVisible is only the wish and can be true
// with nothing loaded.
bool Agent::isBannerVisible() {
    AdServices* s = AdServices::current();
    return s && s->bannerVisible(AdNetwork::Network2);
}

}  // namespace wf::services::net2

namespace wf::services::detail {

void network2FetchRewarded(AdServices& s) {
    auto& st = s.network2();
    // At most one fetch under way and one video in stock, so callers need not check first.
    if (st.rewardedFetching || st.rewardedAvailable) return;
    st.rewardedFetching = true;
    // rewardedTimer holds the load request and, after a failure, the retry timer. Cancelling it
    // drops a waiting retry when a fetch starts by another path.
    s.cancel(st.rewardedTimer);
    AdServices* sp = &s;
    st.rewardedTimer = s.requestLoad(
        AdNetwork::Network2, AdFormat::Rewarded, [sp](bool filled, int, const std::string&) {
            auto& st = sp->network2();
            st.rewardedFetching = false;
            st.rewardedTimer = 0;
            if (filled) {
                // Set before the event, so a handler can show the video at once.
                st.rewardedAvailable = true;
                net2::AdInfo ai;
                ai.adUnit = "RewardedVideo";
                ai.instanceId = "sim-" + std::to_string(st.nextInstance++);
                net2::events().rewardedVideoAvailable.raise(ai);
                return;
            }
            net2::events().rewardedVideoUnavailable.raise();
            const float retry =
                sp->config().behaviour(AdNetwork::Network2, AdFormat::Rewarded).retryDelay;
            // Retries go on after each failed fetch, with no limit, until one fills.
            // rewardedFetching is already false here, so the retry passes the guard at the top.
            st.rewardedTimer = sp->after(retry, [sp] { network2FetchRewarded(*sp); });
        });
}

void network2BannerTapped(AdServices& s) {
    net2::AdInfo ai;
    ai.adUnit = "Banner";
    ai.instanceId = "sim-" + std::to_string(s.network2().nextInstance++);
    // Raised directly, as this runs from the slot's tap callback and not inside a call by the
    // game. All three events share one instance id.
    net2::events().bannerClicked.raise(ai);
    net2::events().bannerScreenPresented.raise(ai);
    // The landing screen closes again after a moment.
    s.after(1.0, [ai] { net2::events().bannerScreenDismissed.raise(ai); });
}

}  // namespace wf::services::detail
