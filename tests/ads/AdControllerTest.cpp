#include "AdLayerFixture.h"

using namespace wf;
using namespace wf::test;

namespace {

// Every network 1 and network 2 load of a format fails from now on.
void failAll(services::AdServices& ads, AdFormat f) {
    ads.config().behaviour(AdNetwork::Network1, f).fillRate = 0;
    ads.config().behaviour(AdNetwork::Network2, f).fillRate = 0;
}

}  // namespace

TEST_F(AdLayer, InterstitialFallbackMakesOneAttemptPerPreferenceEntry) {
    startLayer();
    failAll(*ads, AdFormat::Interstitial);

    // [Admob]: exactly one attempt, then the cycle ends quietly.
    ac->Interstital_Pref_Order = {AdType::Admob};
    ac->possibleInterstitialRequestTypeCount = 1;
    ac->RequestInterstitialLoopCheckCount = 0;
    ac->RequestAdmobInterstitial();
    EXPECT_TRUE(ac->IsInterstitialAdRequested);
    h.seconds(3.0);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Interstitial), 1);
    EXPECT_EQ(ac->RequestInterstitialLoopCheckCount, 1);
    EXPECT_FALSE(ac->IsInterstitialAdRequested);
    EXPECT_EQ(count("Admob_INT_Request"), 1);
    EXPECT_EQ(count("Admob_INT_Failed"), 1);

    // [Admob, IronSource], started on network 2: network 2, then network 1, then the end.
    ac->Interstital_Pref_Order = {AdType::Admob, AdType::IronSource};
    ac->possibleInterstitialRequestTypeCount = 2;
    ac->RequestInterstitialLoopCheckCount = 0;
    ac->RequestIronSourceInterstitialAd();
    h.seconds(4.0);
    EXPECT_EQ(loads(AdNetwork::Network2, AdFormat::Interstitial), 1);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Interstitial), 2);
    EXPECT_EQ(ac->RequestInterstitialLoopCheckCount, 2);
    EXPECT_EQ(count("Ironsource_INT_Request"), 1);
    EXPECT_EQ(count("Ironsource_INT_Failed"), 1);
    EXPECT_FALSE(ac->IsInterstitialAdRequested);

    // A repeated entry is walked by the successor of its first occurrence.
    ac->Interstital_Pref_Order = {AdType::Admob, AdType::IronSource, AdType::Admob};
    ac->possibleInterstitialRequestTypeCount = 3;
    ac->RequestInterstitialLoopCheckCount = 0;
    ac->RequestAdmobInterstitial();
    h.seconds(5.0);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Interstitial), 4);
    EXPECT_EQ(loads(AdNetwork::Network2, AdFormat::Interstitial), 2);
    EXPECT_EQ(ac->RequestInterstitialLoopCheckCount, 3);
}

TEST_F(AdLayer, EmptyPreferenceListsEndAtOnceAndLoopTestSkipsCountBeforeStart) {
    // Not started yet: the loop-test flags are set, so an attempt loads nothing and counts.
    ac->possibleInterstitialRequestTypeCount = 2;
    ac->RequestAdmobInterstitial();
    EXPECT_EQ(ac->RequestInterstitialLoopCheckCount, 2);  // attempt + one fallback skip
    EXPECT_FALSE(ac->IsInterstitialAdRequested);
    startLayer();
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Interstitial), 0);

    // Empty lists (count 0): every fallback ends at once and every show walk finds nothing.
    ac->Interstital_Pref_Order.clear();
    ac->Rewarded_Pref_Order.clear();
    ac->Banner_Pref_Order.clear();
    ac->possibleInterstitialRequestTypeCount = 0;
    ac->possibleRewardedRequestTypeCount = 0;
    ac->possibleBannerRequestTypeCount = 0;
    ac->RequestInterstitialLoopCheckCount = 0;
    ac->Request_NextPossible_InterstitialAd();
    ac->Request_NextPossible_BannerAd();
    ac->IsRewardAdRequested = true;
    ac->Request_NextPossible_RewardedAd();
    EXPECT_FALSE(ac->IsRewardAdRequested);  // exhausted outside ad-break mode
    ac->Show_NextPossible_InterstitialAd();
    ac->Show_NextPossible_BannerAd();
    h.frames(2);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Interstitial), 0);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Banner), 0);
    EXPECT_FALSE(ads->openAd().open);
    ac->Show_NextPossible_RewardAd();
    EXPECT_EQ(toast->LastToast(), "Reward Ad not available at this time");
}

TEST_F(AdLayer, RequestReturnsAtOnceWhileTheOtherNetworksAdIsLoaded) {
    startLayer();
    ac->Interstital_Pref_Order = {AdType::Admob, AdType::IronSource};
    ac->RequestInterstitialLoopCheckCount = 0;
    ac->RequestIronSourceInterstitialAd();
    h.seconds(1.2);
    ASSERT_TRUE(services::net2::Agent::isInterstitialReady());
    ASSERT_TRUE(ac->IsInterstitialAdRequested);
    const int before = ac->RequestInterstitialLoopCheckCount;
    ac->RequestAdmobInterstitial();
    EXPECT_EQ(ac->RequestInterstitialLoopCheckCount, before);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Interstitial), 0);
    EXPECT_EQ(count("Admob_INT_Request"), 0);

    // The network 1 show falls back to the ready network 2 ad through the walk.
    ac->ShowAdmobInterstitial();
    EXPECT_FALSE(ac->IsInterstitialAdRequested);
    h.frames(1);
    EXPECT_TRUE(ads->openAd().open);
    EXPECT_EQ(ads->openAd().network, AdNetwork::Network2);
    EXPECT_EQ(count("Ironsource_INT_ShowPossible"), 1);
}

TEST_F(AdLayer, Network1InterstitialCycleLogsEachStepAndFreesTheAdAfterItCloses) {
    startLayer();
    ac->RequestInterstitialLoopCheckCount = 0;
    ac->RequestAdmobInterstitial();
    h.seconds(1.2);
    ASSERT_TRUE(ac->IsAdmoInterstitalAvailable());
    ac->ShowAdmobInterstitial();
    h.frames(1);
    ASSERT_TRUE(ads->openAd().open);
    ads->pressClose();
    EXPECT_FALSE(ac->AdmobInterstitialAd);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"Admob_INT_Request", "Admob_INT_Loaded",
                                        "Admob_INT_ShowCall", "Admob_INT_ImpressionSuccuss"}));
}

TEST_F(AdLayer, RewardedOutcomeArrivesOnTheFrameAfterTheCloseWithTimeStopped) {
    startLayer();
    ac->Rewarded_Pref_Order = {AdType::Admob};
    ac->RequestRewardedLoopCheckCount = 0;
    ac->RequestAdmobRewardedAd();
    h.seconds(1.2);
    std::vector<bool> results;
    am->RewardSuccessEvent = [&](bool r) { results.push_back(r); };
    ac->ShowAdmobRewardedAd();
    h.frames(1);
    ASSERT_TRUE(ads->openAd().open);
    EXPECT_FLOAT_EQ(time::timeScale(), 0.0f);
    const double gameTime = time::gameTime();
    h.seconds(2.0);
    EXPECT_DOUBLE_EQ(time::gameTime(), gameTime);

    // Closed early from inside the frame: nothing reaches the game in the handler.
    ads->pressClose();
    EXPECT_FLOAT_EQ(time::timeScale(), 1.0f);
    EXPECT_TRUE(ac->IsRewardedAdFinished);
    EXPECT_TRUE(results.empty());
    h.frames(1);
    EXPECT_EQ(results, std::vector<bool>{false});
    h.frames(3);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(count("Admob_RWD_NotRewarded"), 1);
    EXPECT_EQ(count("Admob_RWD_Rewarded"), 0);
    // The close preloads the next video (outside ad-break mode).
    EXPECT_TRUE(ac->IsRewardAdRequested);
}

TEST_F(AdLayer, Network2VideoWatchedToTheEndRewardsOnce) {
    startLayer();
    h.seconds(1.2);  // network 2 fetched its first video by itself
    ASSERT_TRUE(ac->IsIronSourceRewardedVideoAvailable());
    int trues = 0, falses = 0;
    am->RewardSuccessEvent = [&](bool r) { (r ? trues : falses)++; };
    ac->ShowIronSourceRewardedVideo();
    h.frames(1);
    EXPECT_FLOAT_EQ(time::timeScale(), 0.0f);
    h.seconds(10.5);
    EXPECT_FLOAT_EQ(time::timeScale(), 1.0f);
    EXPECT_EQ(trues, 1);
    EXPECT_EQ(falses, 0);
    EXPECT_EQ(count("Ironsource_RWD_Show"), 1);
    EXPECT_EQ(count("Admob_RWD_Rewarded"), 1);
}

TEST_F(AdLayer, RewardedFallbackStopsAtAnAvailableNetwork2VideoUnlessInAdBreakMode) {
    startLayer();
    h.seconds(1.2);
    ASSERT_TRUE(ac->IsIronSourceRewardedVideoAvailable());
    failAll(*ads, AdFormat::Rewarded);
    ac->Rewarded_Pref_Order = {AdType::Admob, AdType::IronSource};
    ac->possibleRewardedRequestTypeCount = 2;
    ac->RequestRewardedLoopCheckCount = 0;
    ac->RequestAdmobRewardedAd();
    h.seconds(1.2);  // network 1 failed: the fallback finds network 2 ready and waits
    EXPECT_EQ(ac->RequestRewardedLoopCheckCount, 1);
    EXPECT_FALSE(ads->openAd().open);

    cfg().IsRwdAdBreakEnabled = 1;
    ac->RequestRewardedLoopCheckCount = 0;
    ac->RequestAdmobRewardedAd();
    EXPECT_TRUE(popup->IsOpened);
    h.seconds(1.2);  // failed again: in ad-break mode the ready video is shown
    h.frames(1);
    ASSERT_TRUE(ads->openAd().open);
    EXPECT_EQ(ads->openAd().network, AdNetwork::Network2);
    EXPECT_TRUE(popup->IsOpened);  // stays up behind the video
    ads->closeOpenAd(true);
    EXPECT_FALSE(popup->IsOpened);

    // Nothing anywhere in ad-break mode: popup closed and the toast shown.
    ads->config().behaviour(AdNetwork::Network2, AdFormat::Rewarded).fillRate = 0;
    h.seconds(1.2);
    ASSERT_FALSE(ac->IsIronSourceRewardedVideoAvailable());
    ac->RequestRewardedLoopCheckCount = 0;
    ac->RequestAdmobRewardedAd();
    EXPECT_TRUE(popup->IsOpened);
    h.seconds(1.2);
    EXPECT_FALSE(popup->IsOpened);
    EXPECT_EQ(toast->LastToast(), "Reward Ad not available at this time");
}

TEST_F(AdLayer, BannerShowsHidesAndReloadsByTheRules) {
    startLayer();
    ac->Banner_Pref_Order = {AdType::Admob, AdType::IronSource};
    ac->possibleBannerRequestTypeCount = 2;
    ac->RequestBannerLoopCheckCount = 0;
    ac->RequestIronsourceBannerAd();
    h.seconds(1.2);
    ASSERT_TRUE(ac->IsIronsourceBannerAdLoaded);
    EXPECT_EQ(count("Ironsource_BAN_Loaded"), 1);
    // A network 1 request while network 2's banner is loaded returns at once.
    ac->RequestBannerLoopCheckCount = 0;
    ac->RequestAdmobBanner();
    EXPECT_EQ(ac->RequestBannerLoopCheckCount, 0);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Banner), 0);

    ac->ShowIronsourceBannerAd();
    EXPECT_TRUE(ads->bannerVisible(AdNetwork::Network2));
    ac->ShowAdmobBannerAd();  // one banner at a time: nothing changes
    EXPECT_TRUE(ac->IsShowingIronsourceBannerAd);
    EXPECT_FALSE(ac->IsShowingAdmobBannerAd);
    ac->HideAllBannerAds();
    EXPECT_FALSE(ads->bannerVisible(AdNetwork::Network2));
    ac->ShowIronsourceBannerAd();  // the loaded banner again, without a new load
    EXPECT_TRUE(ads->bannerVisible(AdNetwork::Network2));
    EXPECT_EQ(loads(AdNetwork::Network2, AdFormat::Banner), 1);
    EXPECT_EQ(count("Ironsource_BAN_Show"), 2);

    // The landing screen of a tap is dismissed: the banner counts as not loaded.
    ads->clickBanner(AdNetwork::Network2);
    h.seconds(1.2);
    EXPECT_FALSE(ac->IsIronsourceBannerAdLoaded);
    EXPECT_FALSE(ac->IsShowingIronsourceBannerAd);
    EXPECT_FALSE(ac->IsBannerAdAvailable());

    // A failing network 1 load falls back to network 2 once, then ends.
    ads->config().behaviour(AdNetwork::Network1, AdFormat::Banner).fillRate = 0;
    ads->config().behaviour(AdNetwork::Network2, AdFormat::Banner).fillRate = 0;
    ac->RequestBannerLoopCheckCount = 0;
    ac->RequestAdmobBanner();
    h.seconds(2.5);
    EXPECT_EQ(count("Admob_BAN_Failed"), 1);
    EXPECT_EQ(count("Ironsource_BAN_Failed"), 1);
    EXPECT_EQ(ac->RequestBannerLoopCheckCount, 2);
    EXPECT_FALSE(ac->IsBannerAdRequested);
}

// The play button shows an interstitial and the in-game page preloads the next one in the same
// frame; a page change right after a video's show preloads the next video the same way. The ad
// on screen must survive that preload: its impression, its close and (for a video) the reward
// still reach the controller and the game.
TEST_F(AdLayer, AnAdShownInTheFrameOfTheNextPreloadKeepsItsEvents) {
    startLayer();
    cfg().AdDelay = 0;
    cfg().IsAdsOn = 1;
    cfg().RotationAdsList = {1};
    cfg().RotationVideoAdsList = {1};
    am->SetInitialAdIndex();

    am->RequestAd();
    h.seconds(1.2);
    ASSERT_TRUE(ac->IsAdmoInterstitalAvailable());
    am->ShowAd();
    am->RunActions(AdManager::PageType::InGame, 1, 0);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Interstitial), 2) << "the preload went out";
    h.frames(1);
    ASSERT_TRUE(ads->openAd().open);
    EXPECT_EQ(count("Admob_INT_ShowCall"), 1);
    EXPECT_EQ(count("Admob_INT_ImpressionSuccuss"), 1);
    ads->pressClose();
    EXPECT_TRUE(h.log().containsInfo("interstitial closed"));
    h.seconds(1.2);
    EXPECT_TRUE(ac->IsAdmoInterstitalAvailable()) << "the preloaded one waits for the next show";

    am->RequestRewardVideo();
    h.seconds(1.2);
    ASSERT_TRUE(ac->AdmobRewardedAd && ac->AdmobRewardedAd->canShowAd());
    std::vector<bool> results;
    am->ShowRewardVideoWithCallback([&](bool r) { results.push_back(r); });
    am->RequestRewardVideo();
    h.frames(1);
    ASSERT_TRUE(ads->openAd().open);
    EXPECT_FLOAT_EQ(time::timeScale(), 0.0f);
    EXPECT_EQ(count("Admob_RWD_ImpressionSuccuss"), 1);
    ads->closeOpenAd(true);
    EXPECT_FLOAT_EQ(time::timeScale(), 1.0f);
    h.frames(1);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(count("Admob_RWD_Rewarded"), 1);
}

// Shows that fail: a network 1 interstitial that fails to open only clears the request; a video
// that fails to open goes to the next ready one in preference order, and when none is left the
// player is told and the game's callback waits for a later video.
TEST_F(AdLayer, ShowsThatFailToOpenFollowTheFallbackOfTheirFormat) {
    startLayer();
    ac->Interstital_Pref_Order = {AdType::Admob, AdType::IronSource};
    ac->RequestInterstitialLoopCheckCount = 0;
    ac->RequestAdmobInterstitial();
    h.seconds(1.2);
    ASSERT_TRUE(ac->IsAdmoInterstitalAvailable());
    ads->scriptNextShows(AdNetwork::Network1, AdFormat::Interstitial, {false});
    ac->ShowAdmobInterstitial();
    h.frames(2);
    EXPECT_FALSE(ads->openAd().open);
    EXPECT_FALSE(ac->IsInterstitialAdRequested);
    EXPECT_EQ(count("Admob_INT_FailedToOpen"), 1);
    EXPECT_EQ(loads(AdNetwork::Network2, AdFormat::Interstitial), 0) << "no fallback";
    ac->RequestInterstitialLoopCheckCount = 0;
    ac->RequestAdmobInterstitial();
    h.seconds(1.2);
    EXPECT_TRUE(ac->IsAdmoInterstitalAvailable()) << "the next request loads afresh";

    // Network 1's video fails to open: network 2's ready video is shown in its place.
    ac->Rewarded_Pref_Order = {AdType::Admob, AdType::IronSource};
    ac->possibleRewardedRequestTypeCount = 2;
    ac->RequestRewardedLoopCheckCount = 0;
    ac->RequestAdmobRewardedAd();
    h.seconds(1.2);
    ASSERT_TRUE(ac->IsIronSourceRewardedVideoAvailable());
    std::vector<bool> results;
    am->RewardSuccessEvent = [&](bool r) { results.push_back(r); };
    ads->scriptNextShows(AdNetwork::Network1, AdFormat::Rewarded, {false});
    ac->ShowAdmobRewardedAd();
    h.frames(2);
    EXPECT_EQ(count("Admob_RWD_FailedToShow"), 1);
    EXPECT_EQ(count("Ironsource_RWD_Show"), 1);
    ASSERT_TRUE(ads->openAd().open);
    EXPECT_EQ(ads->openAd().network, AdNetwork::Network2);
    ads->closeOpenAd(true);
    h.frames(1);
    EXPECT_EQ(results, std::vector<bool>{true});

    // Network 2's video fails to open with nothing else ready: the toast, no callback yet.
    ads->config().behaviour(AdNetwork::Network1, AdFormat::Rewarded).fillRate = 0;
    h.seconds(2.5);
    ASSERT_TRUE(ac->IsIronSourceRewardedVideoAvailable());
    ASSERT_FALSE(ac->AdmobRewardedAd && ac->AdmobRewardedAd->canShowAd());
    ads->scriptNextShows(AdNetwork::Network2, AdFormat::Rewarded, {false});
    am->RewardSuccessEvent = [&](bool r) { results.push_back(r); };
    ac->ShowIronSourceRewardedVideo();
    h.frames(2);
    EXPECT_EQ(count("Ironsource_RWD_FailedToShow"), 1);
    EXPECT_EQ(toast->LastToast(), "Reward Ad not available at this time");
    EXPECT_FALSE(ads->openAd().open);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(am->RewardSuccessEvent) << "still pending";
}
