/*
 * Simulates an ad network on top of the running AdServices, which supplies the queue, the load
 * answers and the presentations. Each ad or banner keeps its state in a shared block; callbacks
 * hold it weakly and check live() before raising an event, so an answer that arrives after the
 * object is gone does nothing. A full-screen ad is created by a filled load and used up by its
 * first show, while a banner can be reloaded and is drawn only when both loaded and visible. The
 * app-open manager chains these steps: load, show, then load again after the close or failure.
 */
#include "platform/services/Network1.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/services/AdServices.h"
#include "platform/services/Consent.h"
#include "platform/services/detail/NetworkState.h"

namespace wf::services::net1 {

namespace detail {
struct AdObjectState {
    std::string unitId;
    AdFormat format = AdFormat::Interstitial;
    // A raw back pointer, cleared by the ad's destructor. It must be reached only after live() has
    // passed, since this block can outlast the ad while a callback holds it locked.
    FullScreenAd* owner = nullptr;  // null once the object is gone
    bool shown = false;
    bool destroyed = false;
    int responseId = 0;
    // Live: events may still be raised for it.
    bool live() const { return owner && !destroyed; }
};
}  // namespace detail

namespace {
// Shared by full-screen ads and banners, so response numbers are unique across both. Only a
// created ad object or a filled banner load takes one.
int g_responseCounter = 0;

// For calls that change something: a missing service is logged with the name of the ignored
// operation. Plain queries ask AdServices::current() themselves and quietly fall back to a
// default.
AdServices* services(const char* what) {
    AdServices* s = AdServices::current();
    if (!s) log::error(std::string("network 1: ad services are not running; ") + what + " ignored");
    return s;
}

template <typename Ad>
void loadFullScreen(AdFormat format, const std::string& unitId,
                    std::function<void(std::unique_ptr<Ad>, std::optional<AdError>)> done) {
    if (!done) return;
    AdServices* s = AdServices::current();
    // Without services there is no queue to post to, so the failure is delivered before load
    // returns. Callers must have their own state ready before they call.
    if (!s) {
        log::error("network 1: ad services are not running; load of " + unitId + " fails");
        done(nullptr, AdError{kNoServices, "net1.sim", "Ad services are not running."});
        return;
    }
    if (unitId.empty()) {
        s->post([done] {
            done(nullptr,
                 AdError{kInvalidRequest, "net1.sim", "Invalid request: empty ad unit id."});
        });
        return;
    }
    // The consent service applies the player's answer to every request by itself.
    log::info(std::string("network 1: ") + adFormatName(format) + " request for " + unitId + ", " +
              personalisationName(ConsentInformation::personalisation()) + " ads");
    // The id and callback are captured by value because the answer can come after the caller's
    // arguments are gone. The ad object is made only on a fill, and ownership passes to the
    // callback; otherwise it gets a null pointer and the error.
    s->requestLoad(AdNetwork::Network1, format,
                   [unitId, done](bool filled, int code, const std::string& message) {
                       if (filled)
                           done(std::make_unique<Ad>(unitId), std::nullopt);
                       else
                           done(nullptr, AdError{code, "net1.sim", message});
                   });
}
}  // namespace

std::string AdError::toString() const {
    return "code " + std::to_string(code) + " (" + domain + "): " + message;
}

AdRequest& AdRequest::addKeyword(std::string keyword) {
    keywords_.push_back(std::move(keyword));
    return *this;
}

// ---- global switches -------------------------------------------------------------------------

void MobileAds::setRaiseAdEventsOnMainThread(bool on) {
    if (AdServices* s = services("main-thread event switch")) s->network1().mainThreadEvents = on;
}

bool MobileAds::raisesAdEventsOnMainThread() {
    AdServices* s = AdServices::current();
    return s && s->network1().mainThreadEvents;
}

void MobileAds::setRequestConfiguration(const RequestConfiguration& config) {
    if (AdServices* s = services("request configuration")) {
        s->network1().requestConfig = config;
        log::info("network 1: " + std::to_string(config.testDeviceIds.size()) +
                  " test device ids set");
    }
}

RequestConfiguration MobileAds::requestConfiguration() {
    AdServices* s = AdServices::current();
    return s ? s->network1().requestConfig : RequestConfiguration{};
}

void MobileAds::initialize(std::function<void()> onComplete) {
    AdServices* s = services("initialise");
    if (!s) return;
    auto& st = s->network1();
    st.initializing = true;
    // The initialised flag is set before onComplete runs, so isInitialized() is already true
    // inside the callback. Until the posted work runs, the network counts only as initializing.
    s->post([s, onComplete = std::move(onComplete)] {
        s->network1().initializing = false;
        s->network1().initialized = true;
        log::info("network 1: initialised");
        if (onComplete) onComplete();
    });
}

bool MobileAds::isInitialized() {
    AdServices* s = AdServices::current();
    return s && s->network1().initialized;
}

// ---- full-screen ads -------------------------------------------------------------------------

FullScreenAd::FullScreenAd(std::string unitId, int kind)
    : state_(std::make_shared<detail::AdObjectState>()) {
    state_->unitId = std::move(unitId);
    // The format travels as an int because the header declares the constructor without the
    // AdFormat type; the derived constructors cast it the other way.
    state_->format = static_cast<AdFormat>(kind);
    state_->owner = this;
    state_->responseId = ++g_responseCounter;
}

// Pending callbacks may still lock the state for a moment, so both marks are set to make live()
// false for them.
FullScreenAd::~FullScreenAd() {
    state_->owner = nullptr;
    state_->destroyed = true;
}

bool FullScreenAd::canShowAd() const {
    return !state_->destroyed && !state_->shown;
}
bool FullScreenAd::isDestroyed() const {
    return state_->destroyed;
}
void FullScreenAd::destroy() {
    state_->destroyed = true;
}
const std::string& FullScreenAd::adUnitId() const {
    return state_->unitId;
}

std::string FullScreenAd::responseInfo() const {
    return "unit " + state_->unitId + ", response sim-" + std::to_string(state_->responseId);
}

// Uses up the ad and hands AdServices a set of callbacks. A repeated show is answered by a posted
// failure event, while a destroyed ad only gets a log line, since live() would suppress its event
// anyway.
void FullScreenAd::present(std::function<void()> earned) {
    AdServices* s = services("show");
    if (!s) return;
    std::weak_ptr<detail::AdObjectState> weak = state_;
    auto fail = [s, weak](int code, std::string message) {
        s->post([weak, code, message] {
            auto st = weak.lock();
            if (st && st->live())
                st->owner->onAdFullScreenContentFailed.raise(AdError{code, "net1.sim", message});
        });
    };
    if (state_->destroyed) {
        log::error("network 1: show of a destroyed ad (" + state_->unitId + ")");
        return;
    }
    if (state_->shown) {
        fail(kAlreadyUsed, "The ad has already been shown.");
        return;
    }
    // Set before the presentation starts, so a second show is refused even while the first is
    // still opening. It is not undone on failure: an ad whose presentation failed needs a new
    // load.
    state_->shown = true;

    Presentation p;
    p.network = AdNetwork::Network1;
    p.format = state_->format;
    p.opened = [weak] {
        if (auto st = weak.lock(); st && st->live()) st->owner->onAdFullScreenContentOpened.raise();
    };
    p.impression = [weak] {
        auto st = weak.lock();
        if (!st || !st->live()) return;
        st->owner->onAdImpressionRecorded.raise();
        // Checked again because an impression handler may have destroyed the ad. The locked state
        // remains valid for this test. The simulated revenue of 100 to 5000 micros is 0.0001 to
        // 0.005 dollars.
        if (st->live()) st->owner->onAdPaid.raise(AdValue{random::range(100, 5000), "USD"});
    };
    p.clicked = [weak] {
        if (auto st = weak.lock(); st && st->live()) st->owner->onAdClicked.raise();
    };
    // The reward passes through the same check as the events, so destroying the ad before this
    // point also cancels the reward.
    p.earned = [weak, earned = std::move(earned)] {
        if (auto st = weak.lock(); st && st->live() && earned) earned();
    };
    p.closed = [weak] {
        if (auto st = weak.lock(); st && st->live()) st->owner->onAdFullScreenContentClosed.raise();
    };
    // The failure kind is dropped: each failed presentation is reported as kInternalError, and
    // only the message tells them apart.
    p.failed = [weak](ShowFailure, const std::string& message) {
        if (auto st = weak.lock(); st && st->live())
            st->owner->onAdFullScreenContentFailed.raise(
                AdError{kInternalError, "net1.sim", message});
    };
    s->present(std::move(p));
}

InterstitialAd::InterstitialAd(std::string unitId)
    : FullScreenAd(std::move(unitId), static_cast<int>(AdFormat::Interstitial)) {}

void InterstitialAd::load(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
    loadFullScreen<InterstitialAd>(AdFormat::Interstitial, adUnitId, std::move(done));
}

void InterstitialAd::show() {
    present(nullptr);
}

RewardedAd::RewardedAd(std::string unitId)
    : FullScreenAd(std::move(unitId), static_cast<int>(AdFormat::Rewarded)) {}

void RewardedAd::load(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
    loadFullScreen<RewardedAd>(AdFormat::Rewarded, adUnitId, std::move(done));
}

void RewardedAd::show(std::function<void(const Reward&)> onUserEarnedReward) {
    // The reward is copied into the callback, so paying it out does not need to reach back into
    // the ad object.
    Reward r = reward();
    present([cb = std::move(onUserEarnedReward), r] {
        if (cb) cb(r);
    });
}

AppOpenAd::AppOpenAd(std::string unitId)
    : FullScreenAd(std::move(unitId), static_cast<int>(AdFormat::AppOpen)) {}

void AppOpenAd::load(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
    loadFullScreen<AppOpenAd>(AdFormat::AppOpen, adUnitId, std::move(done));
}

void AppOpenAd::show() {
    present(nullptr);
}

// ---- banner view -----------------------------------------------------------------------------

struct BannerView::State {
    BannerView* owner = nullptr;
    std::string unitId;
    // Handle of the banner registered with AdServices; 0 means none, either because no services
    // ran at construction or because the view was destroyed.
    uint64_t slot = 0;
    uint64_t load = 0;
    bool loaded = false;
    bool visible = false;
    bool destroyed = false;
    // Whether the present content has already counted its impression; cleared by each filled load.
    bool impressed = false;
    int responseId = 0;
    bool live() const { return owner && !destroyed; }
};

BannerView::BannerView(std::string adUnitId, AdSize, AdPosition position)
    : state_(std::make_shared<State>()), position_(position) {
    state_->owner = this;
    state_->unitId = std::move(adUnitId);
    if (AdServices* s = services("banner view")) {
        std::weak_ptr<State> weak = state_;
        state_->slot = s->addBanner(AdNetwork::Network1, [weak] {
            if (auto st = weak.lock(); st && st->live()) st->owner->onAdClicked.raise();
        });
    }
}

BannerView::~BannerView() {
    destroy();
    state_->owner = nullptr;
}

void BannerView::loadAd(const AdRequest&) {
    if (state_->destroyed) {
        log::error("network 1: load on a destroyed banner view");
        return;
    }
    AdServices* s = services("banner load");
    if (!s) return;
    std::weak_ptr<State> weak = state_;
    // The earlier request is cancelled before the id is checked, so its answer cannot arrive after
    // the new one. Content already loaded stays up while the new request runs, and also if it
    // fails.
    s->cancel(state_->load);
    if (state_->unitId.empty()) {
        s->post([weak] {
            if (auto st = weak.lock(); st && st->live())
                st->owner->onBannerAdLoadFailed.raise(
                    AdError{kInvalidRequest, "net1.sim", "Invalid request: empty ad unit id."});
        });
        return;
    }
    log::info("network 1: banner request for " + state_->unitId + ", " +
              std::string(personalisationName(ConsentInformation::personalisation())) + " ads");
    state_->load = s->requestLoad(
        AdNetwork::Network1, AdFormat::Banner,
        [weak](bool filled, int code, const std::string& message) {
            auto st = weak.lock();
            if (!st || !st->live()) return;
            st->load = 0;
            if (!filled) {
                st->owner->onBannerAdLoadFailed.raise(AdError{code, "net1.sim", message});
                return;
            }
            st->loaded = true;
            st->responseId = ++g_responseCounter;
            // New content earns its own impression, even if the banner has been visible all along.
            st->impressed = false;
            // Drawing is brought up to date before the loaded event, so a handler sees the final
            // state. The impression is only posted here, not raised.
            st->owner->sync();
            st->owner->onBannerAdLoaded.raise();
        });
}

// Turns the loaded, visible and destroyed flags into one drawn state, and posts an impression the
// first time content is drawn. Loading while hidden posts none; the first show() posts one; hiding
// and showing again adds none until another load fills.
void BannerView::sync() {
    AdServices* s = AdServices::current();
    if (!s || state_->slot == 0) return;
    const bool drawn = state_->loaded && state_->visible && !state_->destroyed;
    s->setBannerVisible(state_->slot, drawn);
    if (drawn && !state_->impressed) {
        state_->impressed = true;
        std::weak_ptr<State> weak = state_;
        s->post([weak] {
            if (auto st = weak.lock(); st && st->live()) {
                st->owner->onAdImpressionRecorded.raise();
                if (st->live()) st->owner->onAdPaid.raise(AdValue{random::range(10, 500), "USD"});
            }
        });
    }
}

void BannerView::show() {
    state_->visible = true;
    sync();
}

void BannerView::hide() {
    state_->visible = false;
    sync();
}

// Safe to repeat, as the destructor calls it too. The load and slot handles are released before
// being zeroed, and the zero slot makes a later show() or hide() return early from sync().
void BannerView::destroy() {
    if (state_->destroyed) return;
    state_->destroyed = true;
    if (AdServices* s = AdServices::current()) {
        s->cancel(state_->load);
        s->removeBanner(state_->slot);
    }
    state_->load = 0;
    state_->slot = 0;
    state_->loaded = false;
    state_->visible = false;
}

bool BannerView::isLoaded() const {
    return state_->loaded && !state_->destroyed;
}
bool BannerView::isVisible() const {
    return isLoaded() && state_->visible;
}

std::string BannerView::responseInfo() const {
    return "unit " + state_->unitId + ", response sim-" + std::to_string(state_->responseId);
}

// ---- app state -------------------------------------------------------------------------------

const char* appStateName(AppState s) {
    return s == AppState::Foreground ? "Foreground" : "Background";
}

// Created on first use, so subscribers in other files do not depend on the order in which static
// objects are initialised.
Event<AppState>& AppStateEventNotifier::appStateChanged() {
    static Event<AppState> e;
    return e;
}

void AppStateEventNotifier::notify(AppState state) {
    appStateChanged().raise(state);
}

// ---- app-open ads ----------------------------------------------------------------------------

AppOpenAdManager::~AppOpenAdManager() {
    *alive_ = false;
}

void AppOpenAdManager::loadAd() {
    // A load while the ad is on screen would replace it and its close would never come back.
    if (loading_ || showing_ || isAdAvailable()) return;
    // Must be set before the load call: without ad services the callback runs inside it, and
    // setting the flag afterwards would leave the manager loading for good.
    loading_ = true;
    std::weak_ptr<bool> alive = alive_;
    AppOpenAd::load(
        adUnitId, AdRequest{},
        [this, alive](std::unique_ptr<AppOpenAd> ad, std::optional<AdError> error) {
            auto a = alive.lock();
            // The request is not cancelled when the manager goes away, so this test must come
            // before any use of this.
            if (!a || !*a) return;
            loading_ = false;
            if (error || !ad) {
                log::info("app-open ad failed to load: " + (error ? error->toString() : "no ad"));
                return;
            }
            // Replaces and destroys the previous ad, which was used up or too old, since an
            // available one would have stopped this load.
            ad_ = std::move(ad);
            loadedAt_ = time::realtimeSinceStartup();
            ad_->onAdFullScreenContentOpened.subscribe(this, [this] {
                showing_ = true;
                if (opened) opened();
            });
            // showing_ has to be cleared first, because loadAd() returns at once while it is set.
            // The closed ad no longer counts as available, so the next request goes out.
            ad_->onAdFullScreenContentClosed.subscribe(this, [this] {
                showing_ = false;
                loadAd();
            });
            ad_->onAdFullScreenContentFailed.subscribe(this, [this](AdError e) {
                showing_ = false;
                log::info("app-open ad failed to show: " + e.toString());
                loadAd();
            });
            // Asked only after the subscriptions are in place, so the opened, closed and failed
            // events of an immediate show all reach the manager.
            if (showWhenLoaded && showWhenLoaded()) showAdIfAvailable();
        });
}

// The limit is exclusive: an ad loaded at second 100 is available just before second 14500 and too
// old at 14500, even if it was never shown.
bool AppOpenAdManager::isAdAvailable() const {
    return ad_ && ad_->canShowAd() && time::realtimeSinceStartup() - loadedAt_ < kFreshSeconds;
}

// When nothing is available this only starts a load; that ad is shown on arrival only if
// showWhenLoaded agrees. Otherwise the caller has to ask again.
void AppOpenAdManager::showAdIfAvailable() {
    if (showing_) return;
    if (!isAdAvailable()) {
        loadAd();
        return;
    }
    // Returning here keeps the loaded ad for a later request, whereas calling show() would use it
    // up.
    if (AdServices* s = AdServices::current(); s && s->openAd().open) return;
    // Showing from the show call on: the opened event only comes a frame later.
    showing_ = true;
    ad_->show();
}

}  // namespace wf::services::net1
