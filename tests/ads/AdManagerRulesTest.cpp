/*
 * Checks the rules AdManager adds on top of the mediation: which list entry comes next, when an
 * interstitial is due, which pages carry a banner, who receives a reward result, and how the start
 * scene hands over to the first theme. The AdLayer tests write the configuration, call
 * SetInitialAdIndex to derive indexes and orders from it, drive the manager, then read back
 * indexes, load counts and analytics names. Simulated loads finish within the 1.2 seconds these
 * tests step. The StartScene tests load scene 0 itself, which brings its own ad layer.
 */
#include <filesystem>

#include "AdLayerFixture.h"
#include "ads/AdComponents.h"
#include "ads/CoinPort.h"
#include "ads/XMLReader.h"
#include "platform/core/Scene.h"
#include "platform/data/Assets.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderTypes.h"
#include "platform/services/Host.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

using namespace wf;
using namespace wf::test;

namespace {

// One row of the rotation table; the test gives the same rotation to all three formats. In each
// row networks is longer than rotation, so the return to the start is covered as well.
struct RotationCase {
    const char* name;
    std::vector<int> rotation;
    std::vector<int> priority;
    std::vector<AdType> preference;
    // Interstitial network named by each successive show attempt (0: none).
    std::vector<int> networks;
};

// Lets the table write a preference order with the same numeric codes as the rotation lists.
std::vector<AdType> types(std::initializer_list<int> codes) {
    std::vector<AdType> out;
    for (int c : codes) out.push_back(static_cast<AdType>(c));
    return out;
}

}  // namespace

TEST_F(AdLayer, RotationListsWalkOrRestartByModeAndBuildThePreferenceOrders) {
    startLayer();
    // Flag 0 walks the list and flag 1 restarts at its first entry: [2,2,1] names 2, 2, 1, 2 in
    // the first mode and 2 each time in the second. Code 3 keeps its turn in the walk, where it
    // names network 0, but is left out of the preference order.
    const RotationCase cases[] = {
        {"[1,2] rotation", {1, 2}, {0, 0, 0}, types({1, 2}), {1, 2, 1, 2}},
        {"[1,2] priority", {1, 2}, {1, 1, 1}, types({1, 2}), {1, 1, 1, 1}},
        {"[2,2,1] rotation", {2, 2, 1}, {0, 0, 0}, types({2, 2, 1}), {2, 2, 1, 2}},
        {"[2,2,1] priority", {2, 2, 1}, {1, 1, 1}, types({2, 2, 1}), {2, 2, 2, 2}},
        {"entry 3 names no network", {1, 3, 2}, {0, 0, 0}, types({1, 2}), {1, 0, 2, 1}},
        // One flag only: rewarded videos rotate, interstitials use priority mode.
        {"priority list of length 1", {2, 1}, {0}, types({2, 1}), {2, 2, 2}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        cfg().RotationAdsList = c.rotation;
        cfg().RotationVideoAdsList = c.rotation;
        cfg().RotationBannerAdsList = c.rotation;
        cfg().AdPriorityList = c.priority;
        // Without a delay the shows below can follow one another in the same instant.
        cfg().AdDelay = 0;
        // Has to come after the writes above, since the orders checked next are built from them.
        // It also puts the index back to the start for each case.
        am->SetInitialAdIndex();
        EXPECT_EQ(ac->Interstital_Pref_Order, c.preference);
        EXPECT_EQ(ac->Rewarded_Pref_Order, c.preference);
        EXPECT_EQ(ac->Banner_Pref_Order, c.preference);
        EXPECT_EQ(ac->possibleInterstitialRequestTypeCount, static_cast<int>(c.preference.size()));
        EXPECT_TRUE(am->IsForceHideBannerAd);
        std::vector<int> seen;
        for (size_t i = 0; i < c.networks.size(); ++i) {
            // Read before ShowAd, which moves the index. No time passes in this loop and nothing
            // was requested, so the index moves per attempt, not per ad seen.
            seen.push_back(
                am->Configs().NetworkAt(Ad_Configs::AdFormat::Interstitial, am->AdIndexAtRAdsList));
            am->ShowAd();
        }
        EXPECT_EQ(seen, c.networks);
    }
    // With the single flag, rewarded requests walk their list.
    cfg().RotationVideoAdsList = {1, 1};
    // AdPriorityList still holds the last case's {0}. Both entries name network 1, so the index is
    // what shows the walk: 0 to 1, then back to 0.
    am->SetInitialAdIndex();
    am->RequestRewardVideo();
    EXPECT_EQ(am->AdIndexAtVideoRAdsList, 1);
    am->RequestRewardVideo();
    EXPECT_EQ(am->AdIndexAtVideoRAdsList, 0);
}

TEST_F(AdLayer, InterstitialsKeepTheirSpacingAndStartLevel) {
    startLayer();
    cfg().AdDelay = 20;
    cfg().RotationAdsList = {1, 2};
    cfg().AdPriorityList = {0, 0, 0};
    am->SetInitialAdIndex();  // the first show may come at once
    am->ShowAd();
    EXPECT_EQ(am->AdIndexAtRAdsList, 1);
    h.seconds(5.0);
    // Cleared so that the message found below can come from the next show alone.
    h.log().clear();
    // Five seconds into a delay of 20, so the show is refused and must not use up a list entry.
    am->ShowAd();
    EXPECT_TRUE(h.log().containsError("------- Wait for addelay or Ads Not Activated"));
    EXPECT_EQ(am->AdIndexAtRAdsList, 1);
    // 5.0 + 15.1 = 20.1 seconds since the first show, just past the delay.
    h.seconds(15.1);
    am->ShowAd();
    EXPECT_EQ(am->AdIndexAtRAdsList, 0);

    // Start level 3: a win on level 2 shows nothing, one on level 3 may.
    cfg().AdStartFromlvl = 3;
    // With no delay left, the start level is the one reason for the refusal below, which logs the
    // same message.
    cfg().AdDelay = 0;
    h.log().clear();
    am->RunActions(AdManager::Actiontype::Lvl_Win, 2, 0);
    EXPECT_TRUE(h.log().containsError("Wait for addelay"));
    EXPECT_EQ(am->AdIndexAtRAdsList, 0);
    am->RunActions(AdManager::Actiontype::Lvl_Win, 3, 0);
    EXPECT_EQ(am->AdIndexAtRAdsList, 1);

    // Launch_Ad is offered once per reset.
    cfg().M_Ad_ButtonAction[0].IsActive = true;
    am->RunActions(AdManager::Actiontype::Launch_Ad, 3, 0);
    EXPECT_FALSE(cfg().M_Ad_ButtonAction[0].IsActive);
    EXPECT_EQ(am->AdIndexAtRAdsList, 0);
    am->RunActions(AdManager::Actiontype::Launch_Ad, 3, 0);
    // The list has two entries, so a second launch show would have moved the index on to 1.
    EXPECT_EQ(am->AdIndexAtRAdsList, 0);
}

TEST_F(AdLayer, OnlyTheLatestRewardCallbackIsCalledOnce) {
    startLayer();
    cfg().RotationVideoAdsList = {1};
    am->SetInitialAdIndex();
    am->RequestRewardVideo();
    h.seconds(1.2);
    ASSERT_TRUE(ac->AdmobRewardedAd && ac->AdmobRewardedAd->canShowAd());
    int first = 0;
    std::vector<bool> second;
    am->ShowRewardVideoWithCallback([&](bool) { ++first; });
    h.frames(1);
    ASSERT_TRUE(ads->openAd().open);
    // Called while the first video is still open: it changes who gets the result and starts no
    // second video, hence the single reward counted at the end.
    am->ShowRewardVideoWithCallback([&](bool r) { second.push_back(r); });  // replaces it
    // Long enough for the video to play to its end and for the result, which comes on the frame
    // after the close.
    h.seconds(10.2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, std::vector<bool>{true});
    EXPECT_FALSE(am->RewardSuccessEvent);
    EXPECT_EQ(count("Admob_RWD_Rewarded"), 1);
}

TEST_F(AdLayer, NoVideoAnywhereShowsTheToastAndKeepsTheCallbackPending) {
    // Set before startLayer because network 2 fetches its first video by itself once the layer
    // runs.
    ads->config().behaviour(AdNetwork::Network1, AdFormat::Rewarded).fillRate = 0;
    ads->config().behaviour(AdNetwork::Network2, AdFormat::Rewarded).fillRate = 0;
    startLayer();
    h.seconds(1.2);
    int calls = 0;
    am->ShowRewardVideoWithCallback([&](bool) { ++calls; });
    EXPECT_EQ(toast->LastToast(), "Reward Ad not available at this time");
    h.seconds(1.5);
    EXPECT_EQ(calls, 0);
    // The callback stays set, so a later video can still answer it.
    EXPECT_TRUE(am->RewardSuccessEvent);
}

TEST_F(AdLayer, RewardedPreloadMovesOffANetwork2EntryWithoutAVideo) {
    ads->config().behaviour(AdNetwork::Network2, AdFormat::Rewarded).fillRate = 0;
    startLayer();
    cfg().RotationVideoAdsList = {2, 1};
    cfg().AdPriorityList = {1, 1, 1};
    am->SetInitialAdIndex();
    // Index 0 names network 2, which has no video, so this one call has to go on to entry 1 and
    // load from network 1.
    am->RequestRewardVideo();
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Rewarded), 1);
    EXPECT_EQ(am->AdIndexAtVideoRAdsList, 0);  // priority: back to the first entry
    EXPECT_EQ(count("Admob_RWD_Request"), 1);
}

TEST_F(AdLayer, PagesDecideTheBanner) {
    startLayer();
    cfg().RotationBannerAdsList = {1};
    // Leaves the forced hide on, which is what the InGame page is then seen to clear.
    am->SetInitialAdIndex();
    // InGame clears the forced hide; its banner entry is off, so banners stay hidden.
    am->RunActions(AdManager::PageType::InGame, 1, 0);
    EXPECT_FALSE(am->IsForceHideBannerAd);
    EXPECT_FALSE(am->IsShowBannerAd);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Banner), 0);
    // Pause allows one: none loaded, so one is requested and displayed when it arrives.
    am->RunActions(AdManager::PageType::Pause, 1, 0);
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Banner), 1);
    h.seconds(1.2);
    EXPECT_TRUE(ads->bannerVisible(AdNetwork::Network1));
    EXPECT_EQ(count("Admob_BAN_Show"), 1);
    // Back to a page without a banner: hidden; again to Pause: shown without a new load.
    am->RunActions(AdManager::PageType::LFPage, 1, 0);
    EXPECT_FALSE(ads->bannerVisible(AdNetwork::Network1));
    am->RunActions(AdManager::PageType::Pause, 1, 0);
    EXPECT_TRUE(ads->bannerVisible(AdNetwork::Network1));
    EXPECT_EQ(loads(AdNetwork::Network1, AdFormat::Banner), 1);
}

TEST_F(AdLayer, CoinsWithDelayAreCreditedAfterTheWait) {
    struct Purse : ads::CoinPort {
        int coins = 0;
        void addCoins(int n) override { coins += n; }
    } purse;
    // Declared after purse and so destroyed before it, which keeps the port from pointing at a
    // dead purse.
    Port<ads::CoinPort>::Scoped installed(&purse);
    startLayer();
    am->startRoutine(am->AddCoinsWithDelay(2.0f, 150, AdManager::RewardDescType::Sharing));
    // 1.9 and then 2.1 seconds bracket the two-second wait.
    h.seconds(1.9);
    EXPECT_EQ(purse.coins, 0);
    h.seconds(0.2);
    EXPECT_EQ(purse.coins, 150);
}

TEST_F(AdLayer, ARewardWithNoPurseInstalledIsLoggedNotLost) {
    startLayer();
    // No CoinPort is installed here, so the amount must turn up in the error once the wait is
    // over.
    am->startRoutine(am->AddCoinsWithDelay(0.5f, 80, AdManager::RewardDescType::Sharing));
    h.seconds(0.6);
    EXPECT_TRUE(h.log().containsError("a reward of 80 coins is not paid"));
}

// ---- the start scene -------------------------------------------------------------------------

namespace {
// Does not build on AdLayer, whose ad manager would stand beside the one scene 0 creates. The
// component types are registered before a scene is loaded, and builders left by other tests are
// cleared first.
struct StartScene : ::testing::Test {
    Harness h;
    StartScene() {
        services::analytics::setDependencyCheckLatency(0.0);
        scenes::clearBuilders();
        ui::registerComponents();
        render::registerTypes();
        registerAdComponents();
    }
    ~StartScene() override {
        // Kept objects outlive scene changes, so they are destroyed by hand. The overrides,
        // builders, latency and time scale reset below are process-wide and would otherwise reach
        // the next test.
        for (GameObject* g : h.engine().keepAliveScene().rootObjects())
            GameObject::destroyImmediate(g);
        h.frames(1);
        AdManager::ClearUrlOverrides();
        scenes::clearBuilders();
        services::analytics::setDependencyCheckLatency(0.2);
        time::setTimeScale(1.0f);
    }
};
}  // namespace

TEST_F(StartScene, LoadsTheFirstThemeAfterThreeSecondsBehindTheLoadingOverlay) {
    // Stands in for the real first level, so the test depends on the switch to Theme1 and not on
    // that level's content.
    scenes::registerBuilder("Theme1", [](Scene&) {
        GameObject::create("MainMenu");
        return true;
    });
    // The manager takes the stored 4 as this session's count and writes 5 for the next start.
    prefs::setInt("SessionCount", 4);
    // Both configuration addresses point at the local machine, so the outcome does not hang on an
    // outside server.
    AdManager::SetCommonConfigUrlOverride("http://127.0.0.1:9/common.xml");
    AdManager::SetPromoUrlOverride("http://127.0.0.1:9/promo.xml");
    scenes::loadScene(0);
    h.frames(2);
    ASSERT_TRUE(AdManager::instance);
    ASSERT_TRUE(AdController::Instance);
    ASSERT_TRUE(XMLReader::Instance);
    ASSERT_TRUE(FirebaseController::Instance);
    ASSERT_TRUE(ToastHandler::Instance);
    ASSERT_TRUE(AdBreakPopHandler::Instance);
    EXPECT_FALSE(AdBreakPopHandler::Instance->IsOpened);
    AdManager* am = AdManager::instance;
    ASSERT_TRUE(am->Loading);
    EXPECT_TRUE(am->Loading->activeSelf());
    EXPECT_EQ(am->SessionCount, 4);
    EXPECT_EQ(prefs::getInt("SessionCount"), 5);
    EXPECT_TRUE(services::host::keepAwake());
    EXPECT_EQ(scenes::activeScene().name(), "Start");
    h.seconds(1.1);
    // The launch app-open ad opened as soon as it loaded.
    ASSERT_TRUE(services::AdServices::current());
    EXPECT_EQ(services::AdServices::current()->openAd().format, AdFormat::AppOpen);
    EXPECT_TRUE(am->IsShownAppOpenAdFirstTime);
    // The simulated progress creeps by 0.001 per frame towards its random target.
    EXPECT_GT(am->DummyLoadingPercentage, 0.05f);
    EXPECT_LE(am->DummyLoadingPercentage, am->DummyLoadingvalue);
    EXPECT_GE(am->DummyLoadingvalue, 0.3f);
    EXPECT_LE(am->DummyLoadingvalue, 0.7f);
    ASSERT_TRUE(am->LoadingTxt);
    // The cast cuts and does not round: 0.069 reads "Loading 6%".
    EXPECT_EQ(
        am->LoadingTxt->text,
        "Loading " + std::to_string(static_cast<int>(am->DummyLoadingPercentage * 100)) + "%");
    EXPECT_EQ(scenes::activeScene().name(), "Start");
    h.seconds(1.7);
    // 1.1 + 1.7 = 2.8 seconds, still short of the three-second switch. The wait below allows two
    // more seconds instead of relying on an exact frame.
    EXPECT_EQ(scenes::activeScene().name(), "Start");
    ASSERT_TRUE(h.until([] { return scenes::activeScene().name() == "Theme1"; }, 2.0));
    h.frames(2);
    // The kept layer survived; the overlay and the start scene's event object are off.
    EXPECT_EQ(AdManager::instance, am);
    EXPECT_FALSE(am->Loading->activeSelf());
    EXPECT_FALSE(am->IsShowLaunchAppOpenAdFirstTime);
}

TEST_F(StartScene, AMissingFirstThemeLogsAnErrorAndTheStartSceneStays) {
    // A copy of the game's data without the level scenes.
    test::TempDir assetsCopy("wf-assets-nolevels");
    std::filesystem::copy(h.assetsDir(), assetsCopy.path(),
                          std::filesystem::copy_options::recursive);
    // The fixture has cleared the builders too, so neither a file nor a builder can supply Theme1.
    for (int n = 1; n <= 5; ++n)
        std::filesystem::remove(assetsCopy.path() / "scenes" /
                                ("Theme" + std::to_string(n) + ".json"));
    // Must be set before loadScene, so that the start scene and the later Theme1 lookup both use
    // the copy.
    assets::setRoot(assetsCopy.str());
    AdManager::SetCommonConfigUrlOverride("http://127.0.0.1:9/common.xml");
    AdManager::SetPromoUrlOverride("http://127.0.0.1:9/promo.xml");
    scenes::loadScene(0);
    // Goes past the three-second switch, so the failed load has already happened when the checks
    // run.
    h.seconds(4.0);
    EXPECT_EQ(scenes::activeScene().name(), "Start");
    EXPECT_TRUE(h.log().containsError("Theme1"));
    EXPECT_TRUE(AdManager::instance);
    // The root is shared by later tests and the copy belongs to this scope. The checks above are
    // EXPECTs, which do not leave the test, so this line is reached even when one fails.
    assets::setRoot(h.assetsDir());
}
