/*
 * Checks the saved player state behind C_API, coins and theme flags, and the two data assets that
 * are loaded on first use and then kept. The fixture drops the kept assets before each test and
 * records every coin change it hears, so tests can compare the stored balance with the events.
 * Flags are also written straight to the preferences to see how odd values are read back. The
 * asset tests move the asset root to make a load fail and then succeed.
 */
#include <gtest/gtest.h>

#include <set>

#include "Harness.h"
#include "game/data/C_API.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/data/C_Settings.h"
#include "game/data/GameData.h"
#include "platform/data/Assets.h"
#include "platform/prefs/Prefs.h"

using namespace wf;

namespace {
struct GameData : ::testing::Test {
    test::Harness h;
    std::vector<int> changes;
    int owner = 0;
    GameData() {
        registerGameDataTypes();
        // The instances are shared statics; forgetting them makes each test load its assets under
        // its own harness.
        C_Settings::ForgetInstance();
        C_PlayerVehicles::ForgetInstance();
        C_API::OnPlayerCoinsChanged.subscribe(&owner, [this](int d) { changes.push_back(d); });
    }
    // The event outlives the fixture and the handler captures this, so it must be removed here.
    ~GameData() override { C_API::OnPlayerCoinsChanged.unsubscribe(&owner); }
};
}  // namespace

// Theme 1 counts as the highest unlocked although its own flag is not set.
TEST_F(GameData, FreshInstallHasAThousandCoinsAndOnlyTheFirstThemeCounts) {
    EXPECT_EQ(C_API::GetCurrency(), 1000);
    EXPECT_FALSE(C_API::CheckLevel(1));
    EXPECT_EQ(C_API::Gethighestthemeunlocked(), 1);
    EXPECT_EQ(C_API::SoundStatus(), 1);
}

TEST_F(GameData, CoinChangesAreWrittenBeforeTheEventAndAreNotSignChecked) {
    int seenBalance = 0;
    int o2 = 0;
    // Reads the balance from inside the event: 1000 - 1500 must already show as -500 there.
    C_API::OnPlayerCoinsChanged.subscribe(&o2, [&](int) { seenBalance = C_API::GetCurrency(); });
    C_API::ConsumeCurrency(1500);
    EXPECT_EQ(C_API::GetCurrency(), -500);
    EXPECT_EQ(seenBalance, -500);
    // A change of 0 raises the event too, so the list below has three entries; -500 + 0 + 700
    // leaves 200.
    C_API::AddCurrency(0);
    C_API::AddCurrency(700);
    C_API::OnPlayerCoinsChanged.unsubscribe(&o2);
    EXPECT_EQ(changes, (std::vector<int>{-1500, 0, 700}));
    EXPECT_EQ(C_API::GetCurrency(), 200);
    // Sums beyond the int range saturate rather than wrap.
    C_API::AddCurrency(2147483647);
    EXPECT_EQ(C_API::GetCurrency(), 2147483647);
}

TEST_F(GameData, ThemeFlagsUnlockWithinTheBuildAndTheHighestScanSkipsGaps) {
    ASSERT_EQ(scenes::sceneCountInBuildSettings(), 6);
    C_API::UnlockLevel(1);
    C_API::UnlockLevel(3);
    EXPECT_FALSE(C_API::CheckLevel(2));
    // Theme 2 is still locked, so a scan that stopped at the first gap would answer 1.
    EXPECT_EQ(C_API::Gethighestthemeunlocked(), 3);
    C_API::UnlockLevel(6);  // six scenes in the build: index 6 is out of range
    EXPECT_FALSE(prefs::hasKey("Theme6"));
    C_API::UnlockLevel(5);
    EXPECT_EQ(prefs::getInt("Theme5"), 1);
    // Booleans read true only for exactly 1.
    prefs::setInt("Theme4", 2);
    EXPECT_FALSE(C_API::CheckLevel(4));
    EXPECT_EQ(C_API::Gethighestthemeunlocked(), 5);
}

TEST_F(GameData, SettingsAssetHasItsDefaultsAndLoadsOnce) {
    C_Settings fresh;
    EXPECT_EQ(fresh.targetFrameRate, 60);
    EXPECT_EQ(fresh.playerTag, "Player");
    EXPECT_EQ(fresh.playerLayer, "PlayerVehicle");
    EXPECT_EQ(fresh.obstacleLayer, "Obstacle");
    EXPECT_EQ(fresh.wheelColliderLayer, "WheelCollider");
    C_Settings* a = C_Settings::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(C_Settings::Instance(), a);
}

TEST_F(GameData, AMissingAssetYieldsNothingAndIsTriedAgain) {
    assets::setRoot(h.dataDir());  // a folder without the asset
    C_Settings::ForgetInstance();
    EXPECT_EQ(C_Settings::Instance(), nullptr);
    // No ForgetInstance here: the failed load must not have been remembered, or this call would
    // still return null.
    assets::setRoot(h.assetsDir());
    EXPECT_NE(C_Settings::Instance(), nullptr);
}

TEST_F(GameData, TheAuthoredCatalogueHasUniqueNamesAndAFreeFirstVehicle) {
    C_PlayerVehicles* c = C_PlayerVehicles::Instance();
    ASSERT_NE(c, nullptr);
    ASSERT_GE(c->vehicles.size(), 5u);
    EXPECT_LE(c->vehicles[0].price, 0);
    std::set<std::string> names;
    for (auto& v : c->vehicles) {
        ASSERT_TRUE(v.carController);
        names.insert(v.carController->name());
    }
    // The set drops repeated names, so equal sizes mean that no two vehicles share one.
    EXPECT_EQ(names.size(), c->vehicles.size());
}
