/*
 * Drives simulated ad services through the two network interfaces, net1 and net2, with time moved
 * on by a test harness instead of by waiting. Most tests attach an `AdServices` system to the
 * harness engine, shape its answers through live settings or scripted outcomes, then load, show
 * and close ads while counting callbacks or logging them as strings. Callbacks arrive as frames
 * are stepped, so a test has to advance the harness between a request and the check of its result.
 * Two tests do without that setup: one parses settings text alone, the other calls the networks
 * with no services running.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "platform/core/Time.h"
#include "platform/services/AdServices.h"
#include "platform/services/Network1.h"
#include "platform/services/Network2.h"

using namespace wf;
using namespace wf::services;

namespace {

// `h` is declared before `ads`, so the services object is destroyed first and the engine it was
// registered with is still alive at that moment.
struct AdSim : ::testing::Test {
    test::Harness h;
    std::unique_ptr<AdServices> ads;
    std::vector<std::string> events;

    AdSim() { start(AdSimConfig{}); }
    // Swaps in services with other settings. The engine is handed a plain pointer while `ads` owns
    // the object, so the old system is removed before the assignment destroys it.
    void start(AdSimConfig cfg) {
        if (ads) h.engine().removeSystem(ads.get());
        ads = std::make_unique<AdServices>(std::move(cfg));
        h.engine().addSystem(ads.get());
    }
    ~AdSim() override {
        // The engine must let go of the pointer here, because `ads` is destroyed right after this
        // body.
        h.engine().removeSystem(ads.get());
        // The time scale is global and one test sets it to zero; left that way, it would carry
        // over into later tests.
        time::setTimeScale(1.0f);
        // The net2 events outlive a single test, while the handlers subscribed to them capture
        // that test's local counters by reference. Clearing them keeps a later test from calling
        // into variables that are gone. A test that subscribes to a further net2 event needs a
        // matching line here.
        net2::events().interstitialReady.clear();
        net2::events().rewardedVideoAvailable.clear();
        net2::events().rewardedVideoUnavailable.clear();
        net2::events().rewardedVideoRewarded.clear();
        net2::events().rewardedVideoClosed.clear();
        net2::events().bannerScreenDismissed.clear();
        net2::events().bannerLoaded.clear();
        net2::events().rewardedVideoShowFailed.clear();
        net2::events().rewardedVideoOpened.clear();
    }
    // Writes callbacks into `events` in order of arrival, so comparing the whole vector checks
    // order and count together. A failure carries its code in the text, for example "failed 19".
    void record(net1::FullScreenAd& ad) {
        ad.onAdFullScreenContentOpened.subscribe(this, [this] { events.push_back("opened"); });
        ad.onAdImpressionRecorded.subscribe(this, [this] { events.push_back("impression"); });
        ad.onAdFullScreenContentClosed.subscribe(this, [this] { events.push_back("closed"); });
        ad.onAdFullScreenContentFailed.subscribe(this, [this](net1::AdError e) {
            events.push_back("failed " + std::to_string(e.code));
        });
    }
    // Turns the callback style load into a plain call by stepping the harness until the callback
    // has run. The result is null when the load failed, so callers check it before use.
    template <typename Ad>
    std::unique_ptr<Ad> loadNow(const std::string& unit = "unit") {
        std::unique_ptr<Ad> got;
        bool done = false;
        Ad::load(unit, net1::AdRequest{},
                 [&](std::unique_ptr<Ad> ad, std::optional<net1::AdError>) {
                     got = std::move(ad);
                     done = true;
                 });
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(h.until([&] { return done; }, 5.0));
        return got;
    }
};

}  // namespace

TEST(AdSimConfigTest, ReadsOverridesAndKeepsDefaultsForBadValues) {
    // Must exist before the parse, whose complaints are checked further down.
    log::Capture cap;
    AdSimConfig cfg = AdSimConfig::parse(R"({
        "network1": { "rewarded": { "watchToEnd": false, "fillRate": 0.25, "length": 6 },
                      "appOpen": { "enabled": false },
                      "banner": { "fillRate": "high", "loadLatency": -3, "colour": 1 } },
        "network2": { "interstitial": { "failureCodes": [509, 520], "showFailRate": 2 },
                      "rewarded": { "showFailRate": 0.5, "showFailureMessage": "Player gone" } },
        "network3": {} })",
                                         "sim.json");
    const FormatBehaviour& rw = cfg.behaviour(AdNetwork::Network1, AdFormat::Rewarded);
    EXPECT_FALSE(rw.watchToEnd);
    EXPECT_FLOAT_EQ(rw.fillRate, 0.25f);
    EXPECT_FLOAT_EQ(rw.length, 6.0f);
    EXPECT_FALSE(cfg.behaviour(AdNetwork::Network1, AdFormat::AppOpen).enabled);
    const FormatBehaviour& ban = cfg.behaviour(AdNetwork::Network1, AdFormat::Banner);
    EXPECT_FLOAT_EQ(ban.fillRate, 1.0f);     // wrong type: default kept
    EXPECT_FLOAT_EQ(ban.loadLatency, 0.0f);  // out of range: clamped
    EXPECT_EQ(cfg.behaviour(AdNetwork::Network2, AdFormat::Interstitial).failureCodes,
              (std::vector<int>{509, 520}));
    // The 2 given above lies beyond the upper limit and is clamped to 1.
    EXPECT_FLOAT_EQ(cfg.behaviour(AdNetwork::Network2, AdFormat::Interstitial).showFailRate, 1.0f);
    EXPECT_TRUE(cap.containsError("showFailRate is outside"));
    // Untouched formats keep the defaults: fill after about a second, videos watched.
    const FormatBehaviour& n2rw = cfg.behaviour(AdNetwork::Network2, AdFormat::Rewarded);
    EXPECT_FLOAT_EQ(n2rw.showFailRate, 0.5f);
    EXPECT_EQ(n2rw.showFailureMessage, "Player gone");
    // Only network2 was given a rate of 0.5; the same format on network1 stays at 0, so settings
    // do not leak between networks.
    EXPECT_FLOAT_EQ(cfg.behaviour(AdNetwork::Network1, AdFormat::Rewarded).showFailRate, 0.0f);
    EXPECT_FLOAT_EQ(n2rw.fillRate, 1.0f);
    EXPECT_FLOAT_EQ(n2rw.loadLatency, 1.0f);
    EXPECT_TRUE(n2rw.watchToEnd);
    EXPECT_TRUE(cap.containsError("fillRate is not a number"));
    EXPECT_TRUE(cap.containsError("unknown key \"colour\""));
    EXPECT_TRUE(cap.containsError("unknown key \"network3\""));

    // Unreadable text still yields a usable configuration of defaults, and the name passed as
    // second argument appears in the logged error.
    AdSimConfig broken = AdSimConfig::parse("{not json", "bad.json");
    EXPECT_TRUE(broken.behaviour(AdNetwork::Network1, AdFormat::Interstitial).enabled);
    EXPECT_TRUE(cap.containsError("bad.json are not a JSON object"));
    AdSimConfig missing = AdSimConfig::loadFile("/nonexistent/sim.json");
    EXPECT_FLOAT_EQ(missing.behaviour(AdNetwork::Network2, AdFormat::Banner).fillRate, 1.0f);
    EXPECT_TRUE(cap.containsError("cannot read the ad simulation settings"));
}

TEST_F(AdSim, LoadsCompleteOnLaterFramesAfterTheirLatency) {
    bool done = false;
    std::optional<net1::AdError> err;
    std::unique_ptr<net1::InterstitialAd> ad;
    net1::InterstitialAd::load(
        "unit", net1::AdRequest{},
        [&](std::unique_ptr<net1::InterstitialAd> a, std::optional<net1::AdError> e) {
            ad = std::move(a);
            err = e;
            done = true;
        });
    EXPECT_FALSE(done);  // never inside the call
    EXPECT_EQ(ads->pendingLoads(AdNetwork::Network1, AdFormat::Interstitial), 1);
    // The default latency is one second: 0.9 is just short of it, and the further 0.2 makes 1.1,
    // just past it.
    h.seconds(0.9);
    EXPECT_FALSE(done);
    h.seconds(0.2);
    ASSERT_TRUE(done);
    ASSERT_TRUE(ad);
    EXPECT_FALSE(err);
    EXPECT_TRUE(ad->canShowAd());

    // Scripted failure, and an empty unit that is refused.
    ads->scriptNextLoads(AdNetwork::Network1, AdFormat::Interstitial, {false});
    // Still true from the load before; without the reset the wait below would end at once and
    // check stale results.
    done = false;
    net1::InterstitialAd::load("unit", net1::AdRequest{}, [&](auto a, auto e) {
        ad = std::move(a);
        err = e;
        done = true;
    });
    ASSERT_TRUE(h.until([&] { return done; }));
    EXPECT_FALSE(ad);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, net1::kNoFill);
    done = false;
    net1::InterstitialAd::load("", net1::AdRequest{}, [&](auto a, auto e) {
        ad = std::move(a);
        err = e;
        done = true;
    });
    // Even a refusal is not delivered inside the call. It comes with the next frame, without the
    // one second latency of a real load.
    EXPECT_FALSE(done);
    h.frames(1);
    ASSERT_TRUE(done);
    EXPECT_EQ(err->code, net1::kInvalidRequest);
}

TEST_F(AdSim, RewardedVideoEarnsOnlyWhenWatchedToTheEnd) {
    auto ad = loadNow<net1::RewardedAd>();
    ASSERT_TRUE(ad);
    record(*ad);
    int rewards = 0;
    ad->show([&](const net1::Reward&) {
        ++rewards;
        events.push_back("reward");
    });
    EXPECT_TRUE(events.empty());
    // The ad counts as used from the call to show, a frame before it reports being opened.
    EXPECT_FALSE(ad->canShowAd());
    h.frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression"}));
    // The ad runs on unscaled time: a paused game still sees it close.
    time::setTimeScale(0.0f);
    // The reward is due after ten seconds: 9.5 is too early, and 0.6 more makes 10.1. The scale
    // stays zero for the rest of the test, so the later loads have to complete without scaled time
    // too.
    h.seconds(9.5);
    EXPECT_EQ(rewards, 0);
    h.seconds(0.6);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "reward", "closed"}));
    EXPECT_FALSE(ads->openAd().open);

    // The close button before the end forfeits the reward.
    auto second = loadNow<net1::RewardedAd>();
    events.clear();
    record(*second);
    second->show([&](const net1::Reward&) { ++rewards; });
    h.seconds(3.0);
    ads->pressClose();
    // The counter runs across all three ads, so 1 is still the reward of the first.
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(events.back(), "closed");

    // Settings that stop watching half-way: closed without a reward.
    ads->config().behaviour(AdNetwork::Network1, AdFormat::Rewarded).watchToEnd = false;
    auto third = loadNow<net1::RewardedAd>();
    events.clear();
    record(*third);
    third->show([&](const net1::Reward&) { ++rewards; });
    // Just past half of the ten second video, where watching stops under this setting.
    h.seconds(5.1);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(events.back(), "closed");
}

TEST_F(AdSim, AdObjectsAreOneShotAndSilentOnceDestroyed) {
    auto first = loadNow<net1::InterstitialAd>();
    auto second = loadNow<net1::InterstitialAd>();
    record(*first);
    first->show();
    h.frames(1);
    ASSERT_TRUE(ads->openAd().open);
    first->show();   // already used
    second->show();  // another ad is on screen
    // Subscribing after the show call is early enough, because the failure is reported on the next
    // frame.
    record(*second);
    h.frames(1);
    // Counted and not compared as a sequence: the first ad's opened and impression entries are in
    // the list too, and the order of the two failures is left open.
    EXPECT_EQ(std::count(events.begin(), events.end(), "failed 19"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "failed 0"), 1);
    events.clear();
    first.reset();  // gone while on screen: its close reaches nobody
    ads->pressClose();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ads->openAd().open);
}

// A show that fails reports it on the next frame, on each network's own event, and uses the
// ad up: nothing opens, nothing closes.
TEST_F(AdSim, ScriptedShowFailuresReachEachNetworksFailureEvent) {
    ads->config().behaviour(AdNetwork::Network1, AdFormat::Interstitial).showFailRate = 1;
    // The rate set above governs shows only, so this load still succeeds.
    auto ad = loadNow<net1::InterstitialAd>();
    record(*ad);
    ad->show();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ads->openAd().open);
    h.frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"failed 0"}));
    EXPECT_FALSE(ad->canShowAd());
    // Long enough for a late open or close to turn up; the count must stay at one.
    h.seconds(6);
    EXPECT_EQ(events.size(), 1u);

    std::vector<int> codes;
    int opened = 0;
    net2::events().rewardedVideoShowFailed.subscribe(
        this, [&](net2::Error e, net2::AdInfo) { codes.push_back(e.code); });
    net2::events().rewardedVideoOpened.subscribe(this, [&](net2::AdInfo) { ++opened; });
    // Starts fetching a video by itself; no load call is needed before the availability check.
    net2::Agent::init("key", {net2::AdUnit::RewardedVideo});
    h.seconds(1.1);
    ASSERT_TRUE(net2::Agent::isRewardedVideoAvailable());
    // Outcomes are used up one per show: the first show below fails, the second opens.
    ads->scriptNextShows(AdNetwork::Network2, AdFormat::Rewarded, {false, true});
    net2::Agent::showRewardedVideo();
    h.frames(1);
    EXPECT_EQ(codes, std::vector<int>{net2::kShowFailed});
    EXPECT_FALSE(net2::Agent::isRewardedVideoAvailable());
    h.seconds(1.1);  // the next video is fetched, and the script lets it open
    ASSERT_TRUE(net2::Agent::isRewardedVideoAvailable());
    net2::Agent::showRewardedVideo();
    h.frames(1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(codes.size(), 1u);
}

// A second request in the frame between the show and the opened event (a foreground event
// right after the launch ad) must not load a replacement that destroys the ad on screen.
TEST_F(AdSim, AppOpenAdIsShowingFromItsShowCall) {
    net1::AppOpenAdManager m;
    m.adUnitId = "app-open";
    int opened = 0;
    m.opened = [&] { ++opened; };
    m.loadAd();
    h.seconds(1.1);
    ASSERT_TRUE(m.isAdAvailable());
    m.showAdIfAvailable();
    EXPECT_TRUE(m.isShowingAd());
    m.showAdIfAvailable();
    // Had the second call asked for a replacement, the manager would be loading now.
    EXPECT_FALSE(m.isLoading());
    h.seconds(1.1);
    EXPECT_EQ(opened, 1);
    ads->pressClose();
    EXPECT_FALSE(m.isShowingAd()) << "the close reached the manager";
    EXPECT_TRUE(m.isLoading()) << "the next one is loaded after the close";
}

TEST_F(AdSim, BannersStayHiddenUntilShownAndNetwork2FetchesVideosByItself) {
    net1::BannerView view("banner", net1::AdSize::Banner, net1::AdPosition::Bottom);
    int loaded = 0;
    view.onBannerAdLoaded.subscribe(this, [&] { ++loaded; });
    // Loading and showing are separate steps: the loaded event fires while the banner is still
    // invisible.
    view.loadAd(net1::AdRequest{});
    h.seconds(1.1);
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(ads->bannerVisible(AdNetwork::Network1));
    view.show();
    EXPECT_TRUE(ads->bannerVisible(AdNetwork::Network1));
    view.hide();
    EXPECT_FALSE(ads->bannerVisible(AdNetwork::Network1));
    view.destroy();
    EXPECT_TRUE(ads->banners().empty());

    int available = 0, unavailable = 0;
    net2::events().rewardedVideoAvailable.subscribe(this, [&](net2::AdInfo) { ++available; });
    net2::events().rewardedVideoUnavailable.subscribe(this, [&] { ++unavailable; });
    ads->scriptNextLoads(AdNetwork::Network2, AdFormat::Rewarded, {false});
    // With the scripted failure the timeline is: failed at about 1 second, retried at 3, loaded at
    // 4. The checks below fall at 1.1, 3.1 and 4.2. Both settings have to be in place before init,
    // which starts the first load.
    ads->config().behaviour(AdNetwork::Network2, AdFormat::Rewarded).retryDelay = 2.0f;
    net2::Agent::init("key", {net2::AdUnit::RewardedVideo, net2::AdUnit::Banner});
    h.seconds(1.1);
    EXPECT_EQ(unavailable, 1);
    EXPECT_FALSE(net2::Agent::isRewardedVideoAvailable());
    h.seconds(2.0);  // retry after the delay, one more second to load
    EXPECT_FALSE(net2::Agent::isRewardedVideoAvailable());
    h.seconds(1.1);
    EXPECT_TRUE(net2::Agent::isRewardedVideoAvailable());
    EXPECT_EQ(available, 1);

    int rewarded = 0, closed = 0;
    net2::events().rewardedVideoRewarded.subscribe(
        this, [&](net2::Placement, net2::AdInfo) { ++rewarded; });
    net2::events().rewardedVideoClosed.subscribe(this, [&](net2::AdInfo) { ++closed; });
    net2::Agent::showRewardedVideo();
    // The video is used up by the show call itself, before any frame has run.
    EXPECT_FALSE(net2::Agent::isRewardedVideoAvailable());
    h.seconds(10.2);
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(closed, 1);
    h.seconds(1.1);  // the next one is fetched after the close
    EXPECT_TRUE(net2::Agent::isRewardedVideoAvailable());

    // The banner's landing screen is dismissed a second after a tap.
    int dismissed = 0;
    net2::events().bannerScreenDismissed.subscribe(this, [&](net2::AdInfo) { ++dismissed; });
    net2::Agent::loadBanner(net2::BannerSize::Smart, net2::BannerPosition::Bottom, true);
    h.seconds(1.1);
    ASSERT_TRUE(net2::Agent::isBannerLoaded());
    net2::Agent::displayBanner();
    ads->clickBanner(AdNetwork::Network2);
    h.seconds(1.1);
    EXPECT_EQ(dismissed, 1);
}

TEST(AdServicesAbsent, NetworkCallsAreLoggedAndFailWithoutCrashing) {
    test::Harness h;
    // Precondition: services left registered by an earlier test would answer the calls below and
    // defeat the purpose.
    ASSERT_EQ(AdServices::current(), nullptr);
    bool failed = false;
    net1::RewardedAd::load("unit", net1::AdRequest{}, [&](auto ad, auto err) {
        failed = !ad && err && err->code == net1::kNoServices;
    });
    // No frame is stepped here: without services the callback runs inside the load call, unlike
    // the deferred answers in the tests above.
    EXPECT_TRUE(failed);
    // Takes no callback, so the log is where its failure can be seen.
    net2::Agent::loadInterstitial();
    EXPECT_FALSE(net2::Agent::isRewardedVideoAvailable());
    EXPECT_TRUE(h.log().containsError("ad services are not running"));
}
