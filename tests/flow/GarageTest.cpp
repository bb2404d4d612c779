// The garage: offers per vehicle state, browsing, buying, video unlocks, trials and upgrades.
#include "FlowFixture.h"
#include "ads/AdPrefKeys.h"
#include "game/data/C_API.h"
#include "game/flow/Lightcontroller.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSettings.h"

using namespace wf;
using flowtest::FlowTest;

namespace {
// Visibility of the three garage buttons at one moment. The test below expects exactly one of them
// for each vehicle.
struct Offer {
    bool select, tryVideo, buy;
};
}  // namespace

TEST_F(FlowTest, EachVehicleStateHasItsOffer) {
    // Car1 needs no videos (buy), Car2 two (videos); Car0 is free.
    useCatalogue({0, 1500, 3000}, {0, 0, 2});
    loadTheme(1);
    // Reads the buttons anew on each call, so it has to be repeated after every browse step.
    auto offer = [&] {
        return Offer{shown(gm().selectVehicleButton), shown(gm().Watchvideotrybutton),
                     shown(gm().buyVehicleButton)};
    };
    Offer o = offer();
    EXPECT_TRUE(o.select && !o.tryVideo && !o.buy) << "a free vehicle is owned when shown";
    // Merely showing the free vehicle stores it as owned; nothing was pressed.
    EXPECT_EQ(prefs::getInt("Car0"), 1);

    gm().NextVehicle();
    o = offer();
    EXPECT_TRUE(!o.select && !o.tryVideo && o.buy);
    // A fresh save holds 1000 coins, less than the price of 1500, yet the button can be pressed.
    // The shortage is reported on the press, as the buying test shows.
    EXPECT_TRUE(gm().buyVehicleButton->interactable);
    EXPECT_EQ(level.buyLabel->text, "1500");

    gm().NextVehicle();
    o = offer();
    EXPECT_TRUE(!o.select && o.tryVideo && !o.buy) << "no buy button while videos are needed";
    EXPECT_EQ(label(gm().WatchVideoText), "0/2");
    // Browsing past two vehicles that are not owned leaves the last usable index on Car0.
    EXPECT_EQ(C_GameManager::Lastunlockedindexvalue, 0);

    // Closing the garage brings back the last usable vehicle without changing the browse index.
    gm().Closeupgrade();
    EXPECT_EQ(gm().playerVehicle.get(), gm().allPlayerVehicles[0].get());
    EXPECT_TRUE(gm().allPlayerVehicles[0]->gameObject().activeSelf());
    EXPECT_FALSE(gm().allPlayerVehicles[2]->gameObject().activeSelf());
    EXPECT_EQ(gm().selectedVehicle, 2);
    // Unlike closing the garage, the back button does move the browse index, from 2 to the last
    // usable vehicle 0.
    gm().Levelselectionbackbuttonpressed();
    EXPECT_EQ(gm().selectedVehicle, 0);
}

// A win is stored under its own key, apart from the "Car2" flag and the video counter. It must be
// enough by itself, although Car2 still asks for two videos in this catalogue.
TEST_F(FlowTest, AVehicleWonByWatchingToUnlockIsOwnedInTheGarage) {
    useCatalogue({0, 1500, 3000}, {0, 0, 2});
    prefs::setInt(ads::AdPrefKeys::sportbike(2), 1);  // won: the catalogue index
    loadTheme(1);
    gm().NextVehicle();
    EXPECT_TRUE(shown(gm().buyVehicleButton)) << "a vehicle not won is still for sale";
    gm().NextVehicle();
    EXPECT_TRUE(shown(gm().selectVehicleButton));
    EXPECT_FALSE(shown(gm().Watchvideotrybutton)) << "no videos asked for a won vehicle";
    EXPECT_FALSE(shown(gm().buyVehicleButton));
    gm().SelectVehicle();
    EXPECT_EQ(prefs::getInt("SelectedVehicle"), 2);
    // The cards are refreshed by an explicit call because the garage panel is not opened here.
    level.cards->Checkcarstatus();
    EXPECT_TRUE(level.cards->Allvehicledetails[2].Selectset->activeSelf());
    EXPECT_TRUE(level.cards->Allvehicledetails[1].Lockset->activeSelf());
}

// With three vehicles, stepping back from 0 gives 2 and stepping forward from 2 gives 0. The label
// counts from 1, so index 2 reads "Plane 3", and its card fills to 0.2 + 0.1 * 2 = 0.4.
TEST_F(FlowTest, BrowsingWrapsAroundTheCatalogue) {
    loadTheme(1);
    gm().PreviousVehicle();
    EXPECT_EQ(gm().selectedVehicle, 2);
    EXPECT_EQ(label(gm().PlaneName), "Plane 3");
    EXPECT_FLOAT_EQ(level.cards->Speedimg->fillAmount, 0.4f);
    gm().NextVehicle();
    EXPECT_EQ(gm().selectedVehicle, 0);
    EXPECT_EQ(gm().playerVehicle.get(), gm().allPlayerVehicles[0].get());
}

// The counter's key is built from the number of videos needed, not from the vehicle, so Car1 and
// Car2 both use "Watch_3".
TEST_F(FlowTest, VideosCountTowardsOwningAndVehiclesWithTheSameNeedShareTheCounter) {
    useCatalogue({0, 1500, 3000}, {0, 3, 3});
    loadTheme(1);
    gm().NextVehicle();
    gm().WatchVideoToGetCarClicked();
    // A video that was not watched to the end must leave the counter at 0.
    ads.finishVideo(false);
    EXPECT_EQ(prefs::getInt("Watch_3"), 0);
    for (int i = 0; i < 3; ++i) {
        gm().WatchVideoToGetCarClicked();
        ads.finishVideo(true);
    }
    // No frame has run since the last video: the count and the ownership are both expected as soon
    // as the callback returns.
    EXPECT_EQ(prefs::getInt("Watch_3"), 3);
    EXPECT_EQ(prefs::getInt("Car1"), 1);
    EXPECT_TRUE(shown(gm().selectVehicleButton));
    EXPECT_EQ(C_GameManager::Lastunlockedindexvalue, 1);

    // Car2 finds the counter at 3 of 3, so no videos are asked for. It was not the vehicle being
    // unlocked, though, so it is offered for 3000 coins and not owned.
    gm().NextVehicle();
    EXPECT_TRUE(shown(gm().buyVehicleButton)) << "the shared counter is full for Car2 as well";
    EXPECT_EQ(level.buyLabel->text, "3000");
}

// The first try fails with 1000 coins against a price of 1500. After 1000 more are added, the
// purchase leaves 2000 - 1500 = 500.
TEST_F(FlowTest, BuyingNeedsTheCoinsAndDoesNotSelect) {
    useCatalogue({0, 1500}, {0, 0});
    loadTheme(1);
    gm().NextVehicle();
    gm().BuyVehicle();
    EXPECT_EQ(ads.toasts, std::vector<std::string>{"You have insufficient coins"});
    EXPECT_EQ(C_API::GetCurrency(), 1000);
    EXPECT_NE(prefs::getInt("Car1"), 1);

    C_API::AddCurrency(1000);
    gm().BuyVehicle();
    EXPECT_EQ(C_API::GetCurrency(), 500);
    EXPECT_EQ(prefs::getInt("Car1"), 1);
    EXPECT_TRUE(shown(gm().selectVehicleButton));
    EXPECT_FALSE(prefs::hasKey("SelectedVehicle"));
    gm().SelectVehicle();
    EXPECT_EQ(prefs::getInt("SelectedVehicle"), 1);

    // Loading again shows that the saved selection, and not just the state of the old scene,
    // decides the starting vehicle.
    loadTheme(1);
    EXPECT_EQ(gm().selectedVehicle, 1);
    EXPECT_EQ(gm().playerVehicle.get(), gm().allPlayerVehicles[1].get());
}

TEST_F(FlowTest, ATrialDrivesOneSceneAndIsNotSaved) {
    loadTheme(1);
    gm().NextVehicle();  // Car1 needs two videos
    gm().Watchadtrycar();
    ads.finishVideo(true);
    EXPECT_FALSE(shown(gm().selectVehicleButton)) << "the trial starts on the next frame";
    h.frames(1);
    EXPECT_TRUE(shown(gm().selectVehicleButton));
    EXPECT_EQ(C_GameManager::Previouscarindex, std::vector<int>{1});
    gm().SelectVehicle();
    // Selecting a vehicle on trial puts it in use for this scene but writes no preference, so the
    // trial cannot outlive it.
    EXPECT_FALSE(prefs::hasKey("SelectedVehicle"));
    EXPECT_EQ(gm().playerVehicle.get(), gm().allPlayerVehicles[1].get());

    // The next load clears the trial list and falls back to vehicle 0, as no selection was saved.
    loadTheme(1);
    EXPECT_TRUE(C_GameManager::Previouscarindex.empty());
    EXPECT_EQ(gm().selectedVehicle, 0);
}

TEST_F(FlowTest, UpgradePricesLevelsAndBadges) {
    loadTheme(1);
    // Disabled on purpose, so the later check proves that CheckAllUpgrades enables the button
    // again.
    gm().upgradeBoost->interactable = false;
    gm().CheckAllUpgrades();
    for (auto* t : {&gm().upgradeEngineLevel, &gm().upgradeBoostLevel, &gm().upgradeBonusLevel})
        EXPECT_EQ(label(*t), "Level: 0");
    for (auto* t : {&gm().upgradeEngineLevelPrice, &gm().upgradeBoostLevelPrice,
                    &gm().upgradeBonusLevelPrice})
        EXPECT_EQ(label(*t), "1000");
    EXPECT_TRUE(gm().upgradeBoost->interactable);
    EXPECT_FALSE(gm().upgradeEnginewatchvideobutton->activeSelf());

    // The 1000 starting coins pay for exactly one upgrade. With 0 left, none of the three tracks
    // is affordable, so all three badges must appear, including those of the tracks that were not
    // upgraded.
    gm().UpgradeEngine();
    EXPECT_EQ(C_API::GetCurrency(), 0);
    EXPECT_EQ(label(gm().upgradeEngineLevel), "Level: 1");
    EXPECT_EQ(label(gm().upgradeEngineLevelPrice), "1090");
    EXPECT_TRUE(gm().upgradeEnginewatchvideobutton->activeSelf());
    EXPECT_TRUE(gm().upgradeBoostwatchvideobutton->activeSelf());
    EXPECT_TRUE(gm().upgradeBonuswatchvideobutton->activeSelf());

    // Without coins the badge turns the upgrade into a video.
    gm().UpgradeBonus();
    EXPECT_EQ(C_API::GetCurrency(), 0);
    EXPECT_EQ(prefs::getInt("_BonusLevel"), 0);
    ads.finishVideo(true);
    // The upgrade earned by the video is checked after one more frame, not straight after the
    // callback.
    h.frames(1);
    EXPECT_EQ(prefs::getInt("_BonusLevel"), 1);
    EXPECT_EQ(label(gm().upgradeBonusLevel), "Level: 1");

    // Prices follow 1000 + 90 per level, but levels 8 and 33 come out one lower than that sum:
    // 1719 instead of 1720 and 3969 instead of 3970. Plain integer arithmetic would fail these two
    // rows.
    const std::pair<int, const char*> prices[] = {
        {8, "1719"}, {33, "3969"}, {50, "5500"}, {99, "9910"}};
    for (auto [lvl, price] : prices) {
        prefs::setInt("_EngineLevel", lvl);
        gm().CheckAllUpgrades();
        EXPECT_EQ(label(gm().upgradeEngineLevelPrice), price) << "level " << lvl;
    }
}

// The large balance rules out a lack of coins as the reason for the badge; the engine badge stays
// hidden for that reason. At level 100 a press must neither spend coins, raise the level nor open
// a video.
TEST_F(FlowTest, ATrackAtLevelHundredShowsItsBadgeAndDoesNothing) {
    prefs::setInt("_BoostLevel", 100);
    C_API::AddCurrency(100000);
    loadTheme(1);
    EXPECT_TRUE(gm().upgradeBoostwatchvideobutton->activeSelf());
    EXPECT_FALSE(gm().upgradeEnginewatchvideobutton->activeSelf());
    int coins = C_API::GetCurrency();
    gm().UpgradeBoost();
    EXPECT_EQ(C_API::GetCurrency(), coins);
    EXPECT_EQ(prefs::getInt("_BoostLevel"), 100);
    EXPECT_TRUE(ads.videos.empty());
}

TEST_F(FlowTest, GarageCardsAndLighting) {
    loadTheme(1);
    GameObject* normal = h.make("NormalLights");
    GameObject* garageLights = h.make("GarageLights");
    garageLights->setActive(false);
    auto* lights = h.make("Lights")->addComponent<Lightcontroller>();
    lights->Nomrallights = normal;
    lights->Upgradelights = garageLights;
    // Set before the light controller's first frame, this colour is the one that must come back
    // once the garage is closed.
    render::RenderSettings::setAmbientSkyColor(Color(0.2f, 0.3f, 0.4f, 1));
    h.frames(1);

    gm().OpenMenu(level.garage);
    // A panel appears about 0.26 s after OpenMenu, so 0.3 s is just enough to see it.
    h.seconds(0.3);
    ASSERT_TRUE(level.garage->activeSelf());
    EXPECT_TRUE(level.cards->Allvehicledetails[0].Selectset->activeSelf());
    EXPECT_FALSE(level.cards->Allvehicledetails[0].Lockset->activeSelf());
    EXPECT_TRUE(level.cards->Allvehicledetails[1].Lockset->activeSelf());
    EXPECT_TRUE(garageLights->activeSelf());
    EXPECT_FALSE(normal->activeSelf());
    EXPECT_EQ(render::RenderSettings::ambientSkyColor(), Color::white());

    gm().Upgradeclicked();
    EXPECT_TRUE(level.camera->Cameraanimator->isTriggerSet("Upgrade"));
    // Opening the garage and then clicking upgrade must together report the page once, not twice.
    EXPECT_EQ(ads.count("page Upgrade 1 0"), 1);

    gm().OpenMenu(level.mainMenu);
    // Leaving is reported within the OpenMenu call, before the panel has slid out. The lights are
    // checked only after the wait.
    EXPECT_EQ(ads.count("action Upgrade_Play 1 0"), 1) << "leaving the garage";
    h.seconds(0.3);
    EXPECT_FALSE(garageLights->activeSelf());
    EXPECT_TRUE(normal->activeSelf());
    EXPECT_EQ(render::RenderSettings::ambientSkyColor(), Color(0.2f, 0.3f, 0.4f, 1));
}
