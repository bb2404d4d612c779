/*
 * Reports menu and level pages to the ad manager and checks which popups open, in what order, and
 * when none do; two further tests cover full-screen switching and toast timing. One recorder
 * object sits behind both page ports, so openings from either port land in a single list in call
 * order. The page tests set switches, level lists or hours, call RunActions with a page and a
 * level, and compare the list, clearing it where older entries would get in the way.
 */
#include "AdLayerFixture.h"
#include "ads/FullScreenController.h"
#include "ads/PromoPort.h"
#include "ads/RetentionPort.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"

using namespace wf;
using namespace wf::test;

namespace {

// Stand-ins for the retention and promotion pages: they count the pages opened.
struct ScriptedPages : ads::RetentionPort, ads::PromoPort {
    std::vector<std::string> opened;
    double giftHours = 0, offlineHours = 0;
    void openMenuAd() override { opened.push_back("menuAd"); }
    void openDailyGift() override { opened.push_back("dailyGift"); }
    // The cast cuts the fraction off, so 5.5 hours are recorded as "offline 5".
    void openOfflineEarnings(double hours) override {
        opened.push_back("offline " + std::to_string(int(hours)));
    }
    void openGiftBox() override { opened.push_back("giftBox"); }
    void openWatchToUnlock() override { opened.push_back("watchToUnlock"); }
    void openRate() override { opened.push_back("rate"); }
    void openShare() override { opened.push_back("share"); }
    // Holds a value even at the default 0, so the manager sees zero hours here, not an absent
    // answer.
    std::optional<double> dailyGiftHours() override { return giftHours; }
    std::optional<double> offlineEarningsHours() override { return offlineHours; }
};

struct Pages : AdLayer {
    net::HttpClient http{h.engine()};
    ScriptedPages pages;
    // These references alias fields of pages, which must therefore be declared before them.
    std::vector<std::string>& opened = pages.opened;
    double& giftHours = pages.giftHours;
    double& offlineHours = pages.offlineHours;
    // Both registrations point at pages and are declared after it, so they are destroyed first and
    // do not outlive their target.
    Port<ads::RetentionPort>::Scoped retention{&pages};
    Port<ads::PromoPort>::Scoped promo{&pages};

    Pages() {
        // A fixed answer keeps the tests independent of the machine's own network; setOffline is
        // what simulates a lost connection.
        http.setInterfaceProbe([] { return true; });
    }
};

}  // namespace

TEST_F(Pages, MenuAdOpensOnceWithTheBannerHiddenThenTheReopenPopupsFollow) {
    startLayer();
    cfg().DailyGiftsPopDesign = 1;
    cfg().OfflineEarningsPopDesign = 1;
    giftHours = 30;
    offlineHours = 5.5;
    am->MenuAdTexture = std::make_shared<net::Image>();
    am->RunActions(AdManager::PageType::Menu, 1, 0);
    EXPECT_EQ(opened, std::vector<std::string>{"menuAd"});
    EXPECT_TRUE(am->IsForceHideBannerAd);
    EXPECT_TRUE(am->IsMenuAdShown);
    // Closing the menu ad reports the menu again: the second path, daily gift first.
    am->RunActions(AdManager::PageType::Menu, 1, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"menuAd", "dailyGift"}));
    EXPECT_FALSE(am->IsForceHideBannerAd);
    // 30 hours were enough for the daily gift and 2 are not, so the same report now moves on to
    // offline earnings.
    giftHours = 2;
    am->RunActions(AdManager::PageType::Menu, 1, 0);
    EXPECT_EQ(opened.back(), "offline 5");
    // A switch of 2 is off like 0.
    cfg().OfflineEarningsPopDesign = 2;
    opened.clear();
    am->RunActions(AdManager::PageType::Menu, 1, 0);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Pages, LaunchAppOpenAdSkipsTheMenuAdOnce) {
    // Enabled before startLayer because the launch ad is already loaded and opened during the
    // first moments after it.
    ads->config().behaviour(AdNetwork::Network1, AdFormat::AppOpen).enabled = true;
    startLayer();
    h.seconds(1.2);  // the launch app-open ad loaded and opened at once
    ASSERT_TRUE(ads->openAd().open);
    EXPECT_EQ(ads->openAd().format, AdFormat::AppOpen);
    EXPECT_TRUE(am->IsShownAppOpenAdFirstTime);
    EXPECT_FALSE(am->IsShowLaunchAppOpenAdFirstTime);
    am->MenuAdTexture = std::make_shared<net::Image>();
    // The texture is ready, so only the launch ad's flag holds the menu ad back; this report also
    // clears the flag, which lets the next one open it.
    am->RunActions(AdManager::PageType::Menu, 1, 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(am->IsShownAppOpenAdFirstTime);
    am->RunActions(AdManager::PageType::Menu, 1, 0);
    EXPECT_EQ(opened, std::vector<std::string>{"menuAd"});
}

TEST_F(Pages, LevelPopupsFollowTheListsTheRatedFlagAndTheNetwork) {
    startLayer();
    cfg().RatingPopInLevels = {2, 5};
    cfg().SharingPopInLevels = {5};
    cfg().GiftPopInLevels = {2};
    cfg().GiftBoxPopDesign = 1;
    cfg().WatchToUnlockPopDesign = 1;
    cfg().WatchToUnlockPopList_LC = {3};
    cfg().WatchToUnlockPopList_LF = {4};
    // Level 2 is in both the rating and the gift list: both pages open, rating first.
    am->RunActions(AdManager::PageType::LCPage, 2, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"rate", "giftBox"}));
    prefs::setString("IsRated", "true");
    opened.clear();
    // Level 5 is in the rating and sharing lists, but with IsRated stored only sharing is left.
    am->RunActions(AdManager::PageType::LCPage, 5, 0);
    EXPECT_EQ(opened, std::vector<std::string>{"share"});
    opened.clear();
    am->RunActions(AdManager::PageType::LCPage, 3, 0);
    am->RunActions(AdManager::PageType::LFPage, 4, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"watchToUnlock", "watchToUnlock"}));
    // A stored 1 switches off the watch-to-unlock popup that the same failed-level report opened
    // just before.
    prefs::setInt("UpgradeSingleItemWatch", 1);
    opened.clear();
    am->RunActions(AdManager::PageType::LFPage, 4, 0);
    EXPECT_TRUE(opened.empty());
    // Offline: no level popup at all.
    prefs::setInt("UpgradeSingleItemWatch", 0);
    // With the stored value back at 0, being offline is the only reason left for level 4 to open
    // nothing.
    http.setOffline(true);
    am->RunActions(AdManager::PageType::LCPage, 2, 0);
    am->RunActions(AdManager::PageType::LFPage, 4, 0);
    EXPECT_TRUE(opened.empty());
    // Without the retention module the pages are skipped.
    Port<ads::RetentionPort>::install(nullptr);
    http.setOffline(false);
    // Level 2 would open the gift box here, so the empty list comes from the removed port.
    am->RunActions(AdManager::PageType::LCPage, 2, 0);
    EXPECT_TRUE(opened.empty());
}

TEST(FullScreenControllerTest, LeavesAndReentersFullScreenOnTheFirstStartOnly) {
    Harness h;
    services::host::reset();
    std::vector<bool> switches;
    services::host::setFullScreenHandler([&](bool on) { switches.push_back(on); });
    h.make("FS")->addComponent<FullScreenController>();
    // The switch to windowed mode happens while the component is added, before a frame has run.
    EXPECT_EQ(switches, std::vector<bool>{false});
    h.seconds(0.9);
    EXPECT_EQ(prefs::getInt("EnableFullScreen"), 0);
    // 1.1 seconds have now passed: the return to full screen and the stored flag both come between
    // 0.9 and 1.1 seconds.
    h.seconds(0.2);
    EXPECT_EQ(switches, (std::vector<bool>{false, true}));
    EXPECT_EQ(prefs::getInt("EnableFullScreen"), 1);
    h.make("FS2")->addComponent<FullScreenController>();  // a later start
    h.seconds(1.5);
    EXPECT_EQ(switches.size(), 2u);
    // The handler captures the local vector by reference, so it must be gone before the vector is.
    services::host::reset();
}

TEST(ToastHandlerTest, ANewToastReplacesTheTextAndHidesAfterItsTimeEvenWhenPaused) {
    Harness h;
    GameObject* o = h.make("Toast");
    auto* t = o->addComponent<ToastHandler>();
    EXPECT_FALSE(o->activeSelf());
    t->ShowToast("You have insufficient coins");
    EXPECT_TRUE(o->activeSelf());
    // Scaled time stands still from here on, so the toast can only hide if it counts unscaled
    // time.
    time::setTimeScale(0.0f);
    h.seconds(1.5);
    t->ShowToast("Reward Ad not available at this time");
    h.seconds(1.5);
    EXPECT_TRUE(o->activeSelf());  // the second toast restarted the time
    EXPECT_EQ(t->LastToast(), "Reward Ad not available at this time");
    // 3.6 seconds after the first toast but 2.1 after the second, which was still visible at 1.5.
    h.seconds(0.6);
    EXPECT_FALSE(o->activeSelf());
    time::setTimeScale(1.0f);
}
