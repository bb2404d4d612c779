/*
 * Pins down the ad configuration asset: its enum numbers, the values of a new object, what a reset
 * keeps or discards, and how a network is picked from the rotation and priority lists. Some tests
 * build the object directly and call OnEnable themselves when they want the reset; others go
 * through Instance, which loads an authored JSON file if there is one and returns it already
 * reset. Table positions equal enum values throughout, which is why flags can be compared as plain
 * lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "ads/AdManager.h"
#include "ads/Ad_Configs.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"

using namespace wf;

using AF = Ad_Configs::AdFormat;
using Action = AdManager::Actiontype;
using Page = AdManager::PageType;

namespace {
// Flattens the table in its stored order, so one comparison covers both the entries that must be
// on and those that must be off.
std::vector<bool> actionFlags(const Ad_Configs& c) {
    std::vector<bool> v;
    for (auto& e : c.M_Ad_ButtonAction) v.push_back(e.IsActive);
    return v;
}
std::vector<bool> pageFlags(const Ad_Configs& c) {
    std::vector<bool> v;
    for (auto& e : c.M_Ad_BannerAtPage) v.push_back(e.IsActive);
    return v;
}
}  // namespace

TEST(Ad_ConfigsTest, EnumerationValuesAreFixed) {
    // These numbers are also table positions and are written as plain integers in JSON assets and
    // scene files, so reordering an enum would silently change the meaning of existing data.
    EXPECT_EQ(static_cast<int>(Page::Loading), 9);
    EXPECT_EQ(static_cast<int>(Page::LCPage), 4);
    EXPECT_EQ(static_cast<int>(Action::LC_Next), 8);
    EXPECT_EQ(static_cast<int>(Action::Lvl_Fail), 5);
    EXPECT_EQ(static_cast<int>(AdManager::RewardType::Gift), 5);
    EXPECT_EQ(static_cast<int>(AdManager::RewardDescType::Other), 6);
    EXPECT_EQ(static_cast<int>(AdManager::GameCategory::Match3), 6);
    EXPECT_EQ(static_cast<int>(AdManager::e_publisher::Tessaway), 3);
    EXPECT_EQ(static_cast<int>(AdControllerEnums::AdType::Admob), 1);
    EXPECT_EQ(static_cast<int>(AdControllerEnums::AdType::IronSource), 2);
    EXPECT_STREQ(AdManager::GameCategoryName(AdManager::GameCategory::Racing), "Racing");
    // Value 8 has no name and yields an empty string; a null pointer would fail this check.
    EXPECT_STREQ(AdManager::GameCategoryName(static_cast<AdManager::GameCategory>(8)), "");
}

TEST(Ad_ConfigsTest, NewAssetAndResetValues) {
    wf::test::Harness h;
    Ad_Configs c;
    // A fresh asset: tables with one labelled entry per value, everything off.
    ASSERT_EQ(c.M_Ad_ButtonAction.size(), 9u);
    ASSERT_EQ(c.M_Ad_BannerAtPage.size(), 10u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(static_cast<size_t>(c.M_Ad_ButtonAction[i].CurrentAction), i);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<size_t>(c.M_Ad_BannerAtPage[i].CurrentPage), i);
    // The initial 90 differs from the 20 set by the reset, so the two states can be told apart.
    EXPECT_EQ(c.AdDelay, 90);
    EXPECT_EQ(c.IsAdsOn, 0);
    EXPECT_EQ(c.LiveVersion, "");
    EXPECT_EQ(actionFlags(c), std::vector<bool>(9, false));

    // Designer values that the reset must keep, and remote values it must discard.
    c.SharePopDesign = 1;
    c.GiftBoxPopDesign = 0.5f;
    c.GiftBoxCoinsList = {600, 700};
    c.AdPriorityList = {0};
    c.RatingPopInLevels = {7};
    c.MgImgLinkList = {"a"};
    c.MenuAdUrl = "https://x.example/PromotionXmls/Racing.xml";
    c.RotationAdsList = {2, 2, 1};
    // Switching every entry on first shows that the reset also turns entries off, beyond setting
    // its own two.
    for (auto& e : c.M_Ad_ButtonAction) e.IsActive = true;
    // Called by hand because the object was built directly and not obtained through Instance.
    c.OnEnable();

    EXPECT_EQ(c.LocalVersion, wf::project().version);
    EXPECT_EQ(c.AdDelay, 20);
    // Minus the delay: at time 0 the difference is already 20, so a full delay counts as elapsed
    // from the start.
    EXPECT_EQ(c.LastAdShownTime, -20.0f);
    EXPECT_EQ(c.IsDebugOn, 1);
    EXPECT_EQ(c.IsAdsOn, 1);
    EXPECT_EQ(c.IsMenuAdOn, 1);
    EXPECT_EQ(c.IsNativeAdOn, 0);
    EXPECT_EQ(c.AdStartFromlvl, 0);
    EXPECT_EQ(c.IsRwdAdBreakEnabled, 0);
    // A live version of "-1" gives no update prompt, which makes it a neutral value until a
    // document has been read.
    EXPECT_EQ(c.LiveVersion, "-1");
    EXPECT_EQ(c.RatingPopInLevels, (std::vector<int>{2, 5}));
    EXPECT_EQ(c.SharingPopInLevels, (std::vector<int>{500}));
    EXPECT_TRUE(c.GiftPopInLevels.empty());
    EXPECT_TRUE(c.WatchToUnlockPopList_LC.empty());
    EXPECT_TRUE(c.MgImgLinkList.empty());
    EXPECT_TRUE(c.MenuAdUrl.empty());
    EXPECT_EQ(c.RotationAdsList, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.RotationVideoAdsList, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.RotationBannerAdsList, (std::vector<int>{1, 2}));
    std::vector<bool> actions(9, false);
    // Position 5 is Lvl_Fail and position 4 is Lvl_Win, the two actions that are on after a reset.
    actions[4] = actions[5] = true;
    EXPECT_EQ(actionFlags(c), actions);
    std::vector<bool> pages(10, false);
    pages[6] = true;
    EXPECT_EQ(pageFlags(c), pages);
    EXPECT_TRUE(c.IsActionActive(Action::Lvl_Win));
    // One past the last action, and -1 for the pages below, must answer false without indexing the
    // table.
    EXPECT_FALSE(c.IsActionActive(static_cast<Action>(9)));
    EXPECT_TRUE(c.IsBannerPage(Page::Pause));
    EXPECT_FALSE(c.IsBannerPage(static_cast<Page>(-1)));

    EXPECT_EQ(c.SharePopDesign, 1.0f);
    EXPECT_EQ(c.GiftBoxPopDesign, 0.5f);
    EXPECT_EQ(c.GiftBoxCoinsList, (std::vector<int>{600, 700}));
    EXPECT_EQ(c.AdPriorityList, (std::vector<int>{0}));
    EXPECT_TRUE(Ad_Configs::SwitchOn(c.SharePopDesign));
    // The switch is not a test for nonzero: 1 is on, while 0.5 and 2 count as off.
    for (float off : {0.0f, 0.5f, 2.0f}) EXPECT_FALSE(Ad_Configs::SwitchOn(off));
}

// Priority mode always starts at the first entry; rotation mode walks the list.
TEST(Ad_ConfigsTest, RotationAndPriorityContract) {
    Ad_Configs c;
    c.RotationAdsList = {2, 2, 1};
    // The flags are read by position, videos first, then interstitials, then banners; 1 means
    // priority and 0 rotation.
    c.AdPriorityList = {1, 0, 1};  // videos priority, interstitials rotate, banners priority
    std::vector<int> walk;
    // -1 stands before the first entry, so the walk visits positions 0, 1, 2, 0, 1 and reads 2, 2,
    // 1, 2, 2. The repeated 2 gives that network two turns in three.
    int pos = -1;
    for (int i = 0; i < 5; ++i) {
        pos = c.NextRotationIndex(AF::Interstitial, pos);
        walk.push_back(c.NetworkAt(AF::Interstitial, pos));
    }
    EXPECT_EQ(walk, (std::vector<int>{2, 2, 1, 2, 2}));
    c.AdPriorityList = {1, 1, 1};
    EXPECT_EQ(c.NextRotationIndex(AF::Interstitial, 0), 0);
    // Rotation would also wrap from 2 to 0; the call above is the telling one, since it stays at 0
    // where rotation would move to 1.
    EXPECT_EQ(c.NextRotationIndex(AF::Interstitial, 2), 0);
    EXPECT_EQ(c.NetworkAt(AF::Interstitial, 0), 2);
    // Repeated codes are kept in the preference order, as they are in the list.
    EXPECT_EQ(Ad_Configs::PreferenceOrder(c.RotationAdsList), (std::vector<int>{2, 2, 1}));

    // A priority list of length 1: videos follow it, the missing flags count as priority.
    c.AdPriorityList = {0};
    EXPECT_FALSE(c.IsPriorityMode(AF::RewardedVideo));
    EXPECT_TRUE(c.IsPriorityMode(AF::Interstitial));
    EXPECT_TRUE(c.IsPriorityMode(AF::Banner));
    // The video list was not set in this test; stepping 0 to 1 and back to 0 shows that it starts
    // with two entries.
    EXPECT_EQ(c.NextRotationIndex(AF::RewardedVideo, 0), 1);
    EXPECT_EQ(c.NextRotationIndex(AF::RewardedVideo, 1), 0);

    // A code that names no network stays in the list but serves nothing and never falls back.
    c.RotationBannerAdsList = {1, 3, 2};
    EXPECT_EQ(c.NetworkAt(AF::Banner, 1), 0);
    // Code 3 answers 0 at its own position but is left out of the preference order, so the
    // remaining codes close up.
    EXPECT_EQ(Ad_Configs::PreferenceOrder(c.RotationBannerAdsList), (std::vector<int>{1, 2}));

    // An empty list (only a data file can make one) never divides by zero.
    c.RotationVideoAdsList.clear();
    // Videos are in rotation mode here, so the old position 3 has to be wrapped against a length
    // of zero; the result is position 0, where the lookup finds no network.
    EXPECT_EQ(c.NextRotationIndex(AF::RewardedVideo, 3), 0);
    EXPECT_EQ(c.NetworkAt(AF::RewardedVideo, 0), 0);
}

TEST(Ad_ConfigsTest, AuthoredAssetLoadsAndIsResetOnFirstUse) {
    wf::test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "resources/ScriptableObjects");
    std::ofstream(dir.path() / "resources/ScriptableObjects/Ad_Configs.json") << R"({
        "type": "Ad_Configs",
        "fields": {
            "DailyGiftsPopDesign": 1, "GiftBoxCoinsList": [800, 900], "AdPriorityList": [0, 1],
            "LiveVersion": "9.9", "AdDelay": 45,
            "M_Ad_ButtonAction": [{"CurrentAction": 0, "IsActive": true}]
        }})";
    // The asset directory must hold the file before Instance is first called, and dir is declared
    // before the harness so that it is destroyed after it.
    wf::test::Harness h(wf::test::HarnessOptions{.assetsDir = dir.str()});
    auto c = Ad_Configs::Instance();
    ASSERT_TRUE(c);
    // Both calls give the same object, so a change made through one is seen through the other.
    EXPECT_EQ(c, Ad_Configs::Instance());
    EXPECT_EQ(c->DailyGiftsPopDesign, 1.0f);
    EXPECT_EQ(c->GiftBoxCoinsList, (std::vector<int>{800, 900}));
    EXPECT_EQ(c->AdPriorityList, (std::vector<int>{0, 1}));
    // The file said "9.9" and 45; the reset after loading replaces both, while the three designer
    // fields above keep the file's values.
    EXPECT_EQ(c->LiveVersion, "-1");
    EXPECT_EQ(c->AdDelay, 20);
    // A short table is padded so every value has its entry.
    ASSERT_EQ(c->M_Ad_ButtonAction.size(), 9u);
    EXPECT_TRUE(c->IsActionActive(Action::Lvl_Fail));
    EXPECT_FALSE(c->IsActionActive(Action::Launch_Ad));
    // Entries added by the padding carry their own action label, not a default one.
    EXPECT_EQ(c->M_Ad_ButtonAction[8].CurrentAction, Action::LC_Next);
}

TEST(Ad_ConfigsTest, EachEngineStartsFromAFreshAsset) {
    {
        // The inner scope ends this harness before the next is built; the list changed here must
        // not reach the second one.
        wf::test::Harness h;
        Ad_Configs::Instance()->RatingPopInLevels = {42};
    }
    wf::test::Harness h;
    EXPECT_EQ(Ad_Configs::Instance()->RatingPopInLevels, (std::vector<int>{2, 5}));
}
