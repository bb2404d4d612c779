/*
 * Simulates two ad networks in step with the engine's frames. Loads and delays wait as timers and
 * other work waits in a posted list; frameUpdate runs due timers first, then posted work, then
 * closes an ad whose time is up. present takes the single full-screen slot at once and reports the
 * opening from posted work, while finishOpen frees the slot and raises the closing events. Queued
 * work and a closing ad leave the shared state before their callbacks run, because those callbacks
 * may call back in.
 */
#include "platform/services/AdServices.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/services/Consent.h"
#include "platform/services/detail/AdOverlay.h"
#include "platform/services/detail/NetworkState.h"

namespace wf::services {

namespace {
AdServices* g_current = nullptr;
int netIndex(AdNetwork n) {
    return n == AdNetwork::Network1 ? 0 : 1;
}
}  // namespace

AdServices::AdServices() : AdServices(AdSimConfig::loadFile(adSimFile())) {}

AdServices::AdServices(AdSimConfig config)
    : config_(std::move(config)),
      net1_(std::make_unique<detail::Network1State>()),
      net2_(std::make_unique<detail::Network2State>()) {
    Engine* e = Engine::instance();
    autoClose_ = !e || e->headless();
    timers_.reserve(16);
    dueScratch_.reserve(16);
    posted_.reserve(16);
    postedScratch_.reserve(16);
    banners_.reserve(4);
    g_current = this;
    // Built last, so the overlay receives a system whose members are ready and which current()
    // already returns. The result may be null.
    overlay_ = detail::makeAdOverlay(*this);
}

AdServices::~AdServices() {
    overlay_.reset();
    net1::detail::resetConsentMemory();
    // A system made later may have taken over g_current; destroying an older one must not clear
    // it.
    if (g_current == this) g_current = nullptr;
}

AdServices* AdServices::current() {
    return g_current;
}

void AdServices::frameUpdate() {
    const double now = time::unscaledTime();

    if (!timers_.empty()) {
        dueScratch_.clear();
        const bool all = completeAll_;
        completeAll_ = false;
        // completeLoadsNextFrame hurries loads only: a delay started with after() has format -1
        // and still waits for its due time.
        auto due = [&](const Timer& t) { return t.due <= now || (all && t.format >= 0); };
        for (auto& t : timers_)
            if (t.fn && due(t)) {
                dueScratch_.push_back(std::move(t));
                t.fn = nullptr;
            }
        std::erase_if(timers_, [](const Timer& t) { return !t.fn; });
        // Callbacks run by due time, with ties in the order they were started. Hurried loads keep
        // this order too: due times 12.0, 11.5 and 12.0 run as second, first, third.
        std::stable_sort(dueScratch_.begin(), dueScratch_.end(),
                         [](const Timer& a, const Timer& b) { return a.due < b.due; });
        // Completions may start new loads; those go to timers_ and wait for their own time.
        for (size_t i = 0; i < dueScratch_.size(); ++i)
            if (auto fn = std::move(dueScratch_[i].fn)) fn();
        dueScratch_.clear();
    }

    if (!posted_.empty()) {
        // After the swap, callbacks can post again without disturbing this loop; what they post
        // waits for the next frame. Work posted by a timer above still runs in this one.
        postedScratch_.swap(posted_);
        for (auto& fn : postedScratch_)
            if (fn) fn();
        postedScratch_.clear();
    }

    if (isOpen_ && onScreen_ && autoClose_) {
        const double elapsed = now - openedAt_;
        const bool rewarded = open_.format == AdFormat::Rewarded;
        const bool watches = config_.behaviour(open_.network, AdFormat::Rewarded).watchToEnd;
        // With watchToEnd off a rewarded ad closes half-way without reward: a length of 10 closes
        // at 5 seconds. Otherwise the full length must pass, and only the rewarded format earns.
        if (rewarded && !watches) {
            if (elapsed >= openLength_ * 0.5) finishOpen(false);
        } else if (elapsed >= openLength_) {
            finishOpen(rewarded);
        }
    }
}

// ---- loads and timers ------------------------------------------------------------------------

bool AdServices::decideFill(AdNetwork n, AdFormat f) {
    // Scripted outcomes win even for a disabled format, and each is used up by one load. After
    // {true, false} the third load goes by the settings.
    auto& script = scripted_[netIndex(n)][static_cast<int>(f)];
    if (!script.empty()) {
        bool fill = script.front();
        script.erase(script.begin());
        return fill;
    }
    const FormatBehaviour& b = config_.behaviour(n, f);
    if (!b.enabled || b.fillRate <= 0.0f) return false;
    if (b.fillRate >= 1.0f) return true;
    return random::value() < b.fillRate;
}

bool AdServices::decideShowOpens(AdNetwork n, AdFormat f) {
    auto& script = scriptedShows_[netIndex(n)][static_cast<int>(f)];
    if (!script.empty()) {
        bool opens = script.front();
        script.erase(script.begin());
        return opens;
    }
    const float rate = config_.behaviour(n, f).showFailRate;
    if (rate <= 0.0f) return true;
    if (rate >= 1.0f) return false;
    // The rate is a chance of failing, so the comparison is the reverse of decideFill: at 0.3 a
    // draw of 0.2 fails and 0.7 opens.
    return random::value() >= rate;
}

void AdServices::scriptNextShows(AdNetwork n, AdFormat f, std::initializer_list<bool> opens) {
    auto& script = scriptedShows_[netIndex(n)][static_cast<int>(f)];
    script.insert(script.end(), opens.begin(), opens.end());
}

void AdServices::scriptNextLoads(AdNetwork n, AdFormat f, std::initializer_list<bool> fills) {
    auto& script = scripted_[netIndex(n)][static_cast<int>(f)];
    script.insert(script.end(), fills.begin(), fills.end());
}

// A load leaves timers_ before its callback runs, so inside that callback it is no longer counted.
int AdServices::pendingLoads(AdNetwork n, AdFormat f) const {
    int count = 0;
    for (const auto& t : timers_)
        if (t.fn && t.network == n && t.format == static_cast<int>(f)) ++count;
    return count;
}

int AdServices::loadsStarted(AdNetwork n, AdFormat f) const {
    return loadsStarted_[netIndex(n)][static_cast<int>(f)];
}

void AdServices::completeLoadsNextFrame() {
    completeAll_ = true;
}

uint64_t AdServices::requestLoad(AdNetwork n, AdFormat f, LoadDone done) {
    ++loadsStarted_[netIndex(n)][static_cast<int>(f)];
    const FormatBehaviour& b = config_.behaviour(n, f);
    Timer t;
    t.id = nextId_++;
    t.due = time::unscaledTime() + b.loadLatency;
    t.network = n;
    t.format = static_cast<int>(f);
    // Only the due time is fixed at the request. The fill, the failure code and the text are
    // decided when the timer runs, so scripts and settings changed in the meantime apply.
    t.fn = [this, n, f, done = std::move(done)] {
        const bool fill = decideFill(n, f);
        const FormatBehaviour& fb = config_.behaviour(n, f);
        int code = 0;
        if (!fill)
            code =
                fb.failureCodes.empty()
                    ? 3
                    : fb.failureCodes[random::range(0, static_cast<int>(fb.failureCodes.size()))];
        if (done) done(fill, code, fill ? std::string() : fb.failureMessage);
    };
    timers_.push_back(std::move(t));
    return timers_.back().id;
}

uint64_t AdServices::after(double seconds, std::function<void()> fn) {
    Timer t;
    t.id = nextId_++;
    t.due = time::unscaledTime() + std::max(0.0, seconds);
    t.fn = std::move(fn);
    timers_.push_back(std::move(t));
    return timers_.back().id;
}

void AdServices::cancel(uint64_t id) {
    if (id == 0) return;
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
    // A completion may cancel another one due in the same frame, which has already moved to
    // dueScratch_. Emptying its function instead of erasing the entry keeps the running loop's
    // indexes right.
    for (auto& t : dueScratch_)
        if (t.id == id) t.fn = nullptr;
}

void AdServices::post(std::function<void()> fn) {
    posted_.push_back(std::move(fn));
}

// ---- full-screen ads -------------------------------------------------------------------------

bool AdServices::present(Presentation p) {
    // The failure is posted, not called, so the caller gets false back before its failed callback
    // runs.
    auto refuse = [this](Presentation& p, ShowFailure why, std::string message) {
        if (p.failed)
            post([failed = std::move(p.failed), why, message = std::move(message)] {
                failed(why, message);
            });
        return false;
    };
    if (isOpen_) {
        log::info(std::string("ad services: a ") + adFormatName(p.format) + " of " +
                  adNetworkName(p.network) + " cannot open over the ad on screen");
        return refuse(p, ShowFailure::Busy, "Another ad is on screen.");
    }
    // Decided after the busy check, so a busy refusal does not use up a scripted outcome.
    if (!decideShowOpens(p.network, p.format)) {
        log::info(std::string("ad services: a ") + adFormatName(p.format) + " of " +
                  adNetworkName(p.network) + " fails to open");
        return refuse(p, ShowFailure::Failed,
                      config_.behaviour(p.network, p.format).showFailureMessage);
    }
    // The slot counts as taken before the opening is reported, so a second present in the same
    // frame is refused as busy.
    isOpen_ = true;
    onScreen_ = false;
    open_ = std::move(p);
    openLength_ = config_.behaviour(open_.network, open_.format).length;
    // Ties the posted opening to this ad. If the ad closes first, finishOpen raises the number and
    // the stale call returns without touching a newer ad.
    const uint64_t generation = ++openGeneration_;
    post([this, generation] {
        if (!isOpen_ || onScreen_ || generation != openGeneration_) return;
        onScreen_ = true;
        openedAt_ = time::unscaledTime();
        if (open_.opened) open_.opened();
        // The opened callback may have closed the ad or started another, so the state is checked
        // again.
        if (isOpen_ && generation == openGeneration_ && open_.impression) open_.impression();
    });
    return true;
}

void AdServices::finishOpen(bool earned) {
    if (!isOpen_) return;
    // The ad is moved out and the state cleared before any callback, so a closed handler can
    // present the next ad at once.
    Presentation p = std::move(open_);
    open_ = Presentation{};
    const bool wasOnScreen = onScreen_;
    isOpen_ = false;
    onScreen_ = false;
    ++openGeneration_;
    // An ad closed before its opening was reported still reports it first.
    if (!wasOnScreen && p.opened) p.opened();
    if (earned && p.earned) p.earned();
    if (p.closed) p.closed();
}

AdServices::OpenAd AdServices::openAd() const {
    OpenAd o;
    o.open = isOpen_;
    if (!isOpen_) return o;
    o.onScreen = onScreen_;
    o.id = openGeneration_;
    o.network = open_.network;
    o.format = open_.format;
    o.length = openLength_;
    o.elapsed = onScreen_ ? time::unscaledTime() - openedAt_ : 0.0;
    return o;
}

void AdServices::closeOpenAd(bool watchedToEnd) {
    if (!isOpen_) return;
    finishOpen(watchedToEnd && open_.format == AdFormat::Rewarded);
}

void AdServices::pressClose() {
    if (!isOpen_) return;
    const OpenAd o = openAd();
    closeOpenAd(o.onScreen && o.elapsed >= o.length);
}

void AdServices::clickOpenAd() {
    if (isOpen_ && onScreen_ && open_.clicked) open_.clicked();
}

// ---- banners ---------------------------------------------------------------------------------

uint64_t AdServices::addBanner(AdNetwork n, std::function<void()> clicked) {
    Banner b;
    b.id = nextId_++;
    b.network = n;
    b.clicked = std::move(clicked);
    banners_.push_back(std::move(b));
    return banners_.back().id;
}

void AdServices::setBannerVisible(uint64_t id, bool visible) {
    for (auto& b : banners_)
        if (b.id == id) b.visible = visible;
}

void AdServices::removeBanner(uint64_t id) {
    std::erase_if(banners_, [id](const Banner& b) { return b.id == id; });
}

bool AdServices::bannerVisible(AdNetwork n) const {
    for (const auto& b : banners_)
        if (b.network == n && b.visible) return true;
    return false;
}

void AdServices::clickBanner(AdNetwork n) {
    for (const auto& b : banners_)
        if (b.network == n && b.visible) {
            auto fn = b.clicked;  // the handler may remove the banner
            if (fn) fn();
            // The loop must end here: the handler may have changed banners_ and invalidated the
            // iterators. One click therefore reaches only the first visible banner of the network.
            return;
        }
}

}  // namespace wf::services

namespace wf::services {

void AdServices::configure(const std::string& file) {
    setAdSimFile(file);
    // Loads already waiting keep their due times and an open ad keeps its length; later decisions
    // use the new settings.
    if (AdServices* s = current()) s->config() = AdSimConfig::loadFile(file);
}

}  // namespace wf::services
