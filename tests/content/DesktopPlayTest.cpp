// The level scenes played as on a desktop: keys and the pad alone, the pause screen, the stored
// settings at start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ContentBoot.h"
#include "Harness.h"
#include "game/data/C_API.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/data/PrefKeys.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_UIController.h"
#include "game/flow/KeyHint.h"
#include "game/flow/Pausepage.h"
#include "game/flow/Selecttheme.h"
#include "game/flow/Settingspage.h"
#include "game/flow/selectcar.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/detail/ImGuiLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Focus.h"
#include "platform/ui/RectTransform.h"

namespace wf::content {
namespace {

using input::Key;

class DesktopPlay : public ::testing::Test {
protected:
    DesktopPlay() : systems(h.engine()) {
        C_GameManager::Currenthemenumber = -1;
        C_GameManager::Previouscarindex.clear();
        Selecttheme::Temporaryunlockedtheme = -1;
        Pausepage::openGarageAfterLoad = false;
        ui::focus::clear();
        script().setExclusive(true);
    }
    ~DesktopPlay() override {
        input::resetAppState();
        time::setTimeScale(1.0f);
        AudioListener::setVolume(1.0f);
        AudioListener::setPause(false);
    }

    input::ScriptedInput& script() { return *input::scripted(); }

    C_GameManager& load(int theme) {
        scenes::loadScene("Theme" + std::to_string(theme));
        h.seconds(1.5);  // the main menu opens after 1 s
        C_GameManager* gm = C_GameManager::Instance();
        EXPECT_NE(gm, nullptr);
        return *gm;
    }

    // One press of a key, then a few frames for what it opened to settle.
    void press(Key k, double settle = 0.1) {
        script().pressKey(k);
        h.frames(1);
        h.seconds(settle);
    }

    std::string focusedName() {
        GameObject* f = ui::focus::focused();
        return f ? f->name() : "<none>";
    }

    // Moves the focus with `step` until `name` has it (at most `tries` presses).
    bool focusOn(const std::string& name, Key step, int tries = 6) {
        for (int i = 0; i < tries && focusedName() != name; ++i) press(step);
        return focusedName() == name;
    }

    Pausepage& pause() { return *findObjectOfType<Pausepage>(); }

    // Starts a run from the main menu with the keys.
    void startRun(C_GameManager& gm) {
        press(Key::Return);  // shows the focus on the main action
        ASSERT_EQ(focusedName(), "Play");
        press(Key::Return, 0.5);
        ASSERT_TRUE(gm.gameStarted);
        ASSERT_TRUE(gm.gameMenu->activeSelf());
    }

    test::Harness h;
    Systems systems;
};

TEST_F(DesktopPlay, KeysAlonePlayARunToTheResultAndBackToTheGarage) {
    C_GameManager& gm = load(1);
    startRun(gm);

    // Space holds the gas pedal down the ramp and boosts in the air.
    script().keyDown(Key::Space);
    C_CarController& car = *gm.playerVehicle;
    ASSERT_TRUE(h.until([&] { return car.Islaunched; }, 40.0)) << "the vehicle never launched";
    EXPECT_TRUE(C_InputManager::Instance()->gas->pressing) << "the key presses the on-screen pedal";
    EXPECT_GT(gm.launchSpeed, 60.0f);
    h.seconds(0.5);
    EXPECT_LT(car.boostTime, 3.0f) << "the held key boosts";
    ASSERT_TRUE(h.until([&] { return gm.finishMenu->activeSelf(); }, 120.0));
    script().keyUp(Key::Space);
    h.seconds(1.0);

    // On the result screen the arrows reach the choice that goes on; Return takes it.
    GameObject& next = gm.nextSceneButton->gameObject().activeSelf()
                           ? gm.nextSceneButton->gameObject()
                           : gm.restartSceneButton->gameObject();
    press(Key::Left);
    ASSERT_TRUE(focusOn(next.name(), Key::Left) || focusOn(next.name(), Key::Right))
        << "focus on " << focusedName();
    press(Key::Return);
    ASSERT_TRUE(h.until([&] { return C_GameManager::Instance() != &gm; }, 10.0));
    h.seconds(1.5);

    C_GameManager& again = *C_GameManager::Instance();
    ASSERT_TRUE(again.mainMenu->activeSelf());
    press(Key::Down);
    ASSERT_TRUE(focusOn("Garage", Key::Down)) << "focus on " << focusedName();
    press(Key::Return, 1.0);
    EXPECT_TRUE(again.vehicleSelectMenu->activeSelf());
    EXPECT_FALSE(again.mainMenu->activeSelf());

    // Escape leaves the garage and the themes for the main menu, as their back buttons do (and
    // asks nothing of the menu's exit question).
    for (GameObject* menu : {again.vehicleSelectMenu.get(), again.sceneSelectMenu.get()}) {
        SCOPED_TRACE(menu->name());
        again.OpenMenu(menu);
        h.seconds(1.0);
        ASSERT_TRUE(menu->activeSelf());
        press(Key::Escape, 1.0);
        EXPECT_FALSE(menu->activeSelf());
        EXPECT_TRUE(again.mainMenu->activeSelf());
    }
}

TEST_F(DesktopPlay, PauseStopsGameTimeAndResumeRestoresTheScaleItFound) {
    C_GameManager& gm = load(1);
    startRun(gm);
    Pausepage& p = pause();
    time::setTimeScale(0.5f);  // a slow-motion moment of the run

    press(Key::Escape);
    ASSERT_TRUE(p.isPaused());
    EXPECT_TRUE(p.Page->activeSelf());
    EXPECT_EQ(time::timeScale(), 0.0f);
    const double frozen = time::gameTime();
    h.seconds(1.0);
    EXPECT_EQ(time::gameTime(), frozen) << "game time stands while paused";

    // An ad closing behind the pause screen puts the scale back to 1: the screen holds it at 0.
    time::setTimeScale(1.0f);
    h.frames(2);
    EXPECT_EQ(time::timeScale(), 0.0f);

    // Escape again (the back action), then the pad's Start both ways.
    press(Key::Escape);
    EXPECT_FALSE(p.isPaused());
    EXPECT_FALSE(p.Page->activeSelf());
    EXPECT_FLOAT_EQ(time::timeScale(), 0.5f);
    press(Key::PadStart);
    EXPECT_TRUE(p.isPaused());
    press(Key::PadStart);
    EXPECT_FALSE(p.isPaused());
    EXPECT_FLOAT_EQ(time::timeScale(), 0.5f);
    time::setTimeScale(1.0f);

    // The window losing focus opens it by itself.
    input::setWindowFocused(false);
    EXPECT_TRUE(p.isPaused());
    input::setWindowFocused(true);
    EXPECT_TRUE(p.isPaused()) << "coming back leaves the choice to the player";
    Transform* resume = p.Page->transform().find("Box/Resume");
    ASSERT_NE(resume, nullptr);
    ASSERT_TRUE(ui::click(resume->gameObject()));
    EXPECT_FALSE(p.isPaused());
    EXPECT_EQ(time::timeScale(), 1.0f);
}

TEST_F(DesktopPlay, NoPauseOutsideARunOrOverAnAdAndTheBackKeyClosesTheSettings) {
    C_GameManager& gm = load(1);
    Pausepage& p = pause();
    press(Key::Escape);
    EXPECT_FALSE(p.isPaused()) << "no run on the main menu";

    // The settings popup closes on the back key.
    gm.Opensettingspage();
    h.seconds(0.5);
    ASSERT_TRUE(gm.Settingspage->activeSelf());
    press(Key::Escape, 0.5);
    EXPECT_FALSE(gm.Settingspage->activeSelf());

    startRun(gm);
    // A full-screen ad has the pointer: the pause screen stays away from it.
    struct FullScreenAd : ui::PointerLayer {
        bool pointerModal() const override { return true; }
        bool catchesPointer(Vec2) const override { return true; }
        void layerPointerDown(Vec2) override {}
        void layerPointerUp(Vec2) override {}
    } ad;
    ui::addPointerLayer(&ad);
    input::setWindowFocused(false);
    input::setWindowFocused(true);
    press(Key::Escape);
    EXPECT_FALSE(p.isPaused());
    ui::removePointerLayer(&ad);
    press(Key::Escape);
    EXPECT_TRUE(p.isPaused());
}

// A full-screen ad shown as the run starts covers the car: the held gas key must not drive it
// down the ramp, nor spend the boost in the air, out of the player's sight.
TEST_F(DesktopPlay, HeldGasKeysNeitherDriveNorBoostUnderAFullScreenAd) {
    struct FullScreenAd : ui::PointerLayer {
        bool pointerModal() const override { return true; }
        bool catchesPointer(Vec2) const override { return true; }
        void layerPointerDown(Vec2) override {}
        void layerPointerUp(Vec2) override {}
    } ad;
    C_GameManager& gm = load(1);
    startRun(gm);
    C_CarController& car = *gm.playerVehicle;
    const Vec3 start = car.transform().position();
    ui::addPointerLayer(&ad);
    script().keyDown(Key::Space);
    h.seconds(2.0);
    EXPECT_FALSE(C_InputManager::Instance()->gas->pressing);
    EXPECT_LT((car.transform().position() - start).length(), 0.5f) << "it drove behind the ad";
    ui::removePointerLayer(&ad);
    ASSERT_TRUE(h.until([&] { return car.Islaunched; }, 40.0)) << "the vehicle never launched";

    ui::addPointerLayer(&ad);
    const float boost = car.boostTime;
    h.seconds(0.5);
    EXPECT_EQ(car.boostTime, boost) << "it boosted behind the ad";
    ui::removePointerLayer(&ad);
    h.seconds(0.5);
    EXPECT_LT(car.boostTime, boost);
    script().keyUp(Key::Space);
}

TEST_F(DesktopPlay, EverySettingsButtonDoesWhatItSaysAndIsKept) {
    C_GameManager& gm = load(1);
    gm.Opensettingspage();
    h.seconds(0.5);
    Settingspage& page = *gm.Settingspage->getComponent<Settingspage>();
    auto press = [&](const char* name) {
        Transform* t = gm.Settingspage->transform().find(std::string("Box/") + name);
        return t && ui::click(t->gameObject());
    };
    ASSERT_TRUE(press("FullScreen"));
    EXPECT_TRUE(systems.render().fullscreen());
    EXPECT_EQ(prefs::getInt(PrefKeys::FullScreen), 1);
    EXPECT_EQ(page.Fullscreenlabel->text, "FULL SCREEN: ON");
    // F11 while the page is open: the button follows the window.
    systems.render().setFullscreen(false);
    h.frames(1);
    EXPECT_EQ(page.Fullscreenlabel->text, "FULL SCREEN: OFF");

    prefs::setString(PrefKeys::Quality, "auto");
    ASSERT_TRUE(press("Quality"));
    EXPECT_EQ(prefs::getString(PrefKeys::Quality), "low");
    EXPECT_EQ(page.Qualitylabel->text, "QUALITY: LOW");

    ASSERT_TRUE(press("SoundOn"));
    EXPECT_TRUE(Settingspage::muted());
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    ASSERT_TRUE(press("SoundOff"));
    EXPECT_FALSE(Settingspage::muted());
}

TEST_F(DesktopPlay, KeyHintsNameTheLastDeviceAndShowOnlyTheFirstFewTimes) {
    C_GameManager& gm = load(1);
    Transform* back = gm.vehicleSelectMenu->transform().find("Back");
    ASSERT_NE(back, nullptr);
    KeyHint& hint = *back->gameObject().getComponent<KeyHint>();
    auto openGarage = [&] {
        gm.OpenMenu(gm.vehicleSelectMenu.get());
        h.seconds(1.0);
        return hint.Hint->activeSelf();
    };
    ASSERT_TRUE(openGarage());
    EXPECT_EQ(hint.Label->text, "ESC");
    press(Key::PadX);  // a pad button that does nothing here
    EXPECT_EQ(hint.Label->text, "B");
    press(Key::Tab);
    EXPECT_EQ(hint.Label->text, "ESC");

    // The count is kept: two more appearances show it, the fourth does not.
    EXPECT_TRUE(openGarage());
    EXPECT_TRUE(openGarage());
    EXPECT_FALSE(openGarage());
    EXPECT_EQ(prefs::getInt(PrefKeys::keyHint("Back")), 3);

    // The gas pedal names its key in a run.
    gm.OpenMenu(gm.mainMenu.get());
    h.seconds(1.0);
    startRun(gm);
    KeyHint& gas = *C_InputManager::Instance()->gas->getComponent<KeyHint>();
    EXPECT_TRUE(gas.Hint->activeInHierarchy());
    EXPECT_EQ(gas.Label->text, "SPACE");
}

TEST_F(DesktopPlay, RestartAndGarageFromThePauseScreenPayNothing) {
    C_GameManager& gm = load(1);
    startRun(gm);
    const int coins = C_API::GetCurrency();
    press(Key::Escape);
    pause().Garagebuttonclicked();
    EXPECT_EQ(time::timeScale(), 1.0f);
    ASSERT_TRUE(h.until([&] { return C_GameManager::Instance() != &gm; }, 10.0));
    h.seconds(2.5);
    C_GameManager& again = *C_GameManager::Instance();
    EXPECT_TRUE(again.vehicleSelectMenu->activeSelf()) << "the new scene opens on the garage";
    EXPECT_EQ(C_API::GetCurrency(), coins);
}

TEST_F(DesktopPlay, APressSeenAtTheStartOfAFrameDrivesThatFramesMotor) {
    C_GameManager& gm = load(1);
    startRun(gm);
    C_InputManager& in = *C_InputManager::Instance();
    h.seconds(0.5);
    ASSERT_EQ(in.motorInput, 0.0f);
    // Run until a frame with a physics step, pressing just before it.
    const double fixedBefore = time::fixedTime();
    script().keyDown(Key::Space);
    h.frames(1);
    const float oneFrame = 3.0f * time::unscaledDeltaTime();
    EXPECT_NEAR(in.motorInput, oneFrame, 1e-5f);
    if (time::fixedTime() > fixedBefore) {
        EXPECT_NEAR(gm.playerVehicle->motorInput, oneFrame, 1e-5f)
            << "the vehicle's step of the same frame saw the press";
    }
    script().keyUp(Key::Space);
}

TEST_F(DesktopPlay, GarageCardsPricesAndBarsFollowEveryPurchase) {
    C_GameManager& gm = load(1);
    ASSERT_TRUE(ui::click(*wiredButton("C_GameManager", "Upgradeclicked")));
    h.seconds(1.0);
    ASSERT_TRUE(gm.vehicleSelectMenu->activeSelf());
    selectcar& garage = *gm._selectcar;
    ASSERT_GE(garage.Allvehicledetails.size(), 3u);
    auto cardShown = [&](size_t i) {
        return garage.Allvehicledetails[i].Cardimg->color == garage.shownColor;
    };
    EXPECT_TRUE(cardShown(0));

    // A press on a card shows its vehicle and moves the highlight.
    GameObject& card2 = garage.Allvehicledetails[2].Cardimg->gameObject();
    ASSERT_TRUE(ui::click(card2));
    EXPECT_EQ(gm.selectedVehicle, 2);
    EXPECT_EQ(gm.PlaneName->text, "Plane 3");
    EXPECT_TRUE(cardShown(2));
    EXPECT_FALSE(cardShown(0));

    // Buying it turns its card to owned at once.
    C_API::AddCurrency(100000);
    if (gm.buyVehicleButton->gameObject().activeSelf()) {
        ASSERT_TRUE(ui::click(gm.buyVehicleButton->gameObject()));
    } else {
        // A vehicle won by videos: owned the same way.
        C_API::SetBool(C_PlayerVehicles::Instance()->vehicles[2].carController->name(), true);
        gm.SpawnVehicle();
    }
    EXPECT_TRUE(garage.Allvehicledetails[2].Selectset->activeSelf());
    EXPECT_FALSE(garage.Allvehicledetails[2].Lockset->activeSelf());

    // Leaving on vehicle 0: the price labels are those of the vehicle the upgrade charges.
    ASSERT_TRUE(ui::click(*wiredButton("C_GameManager", "PreviousVehicle")));
    ASSERT_TRUE(ui::click(*wiredButton("C_GameManager", "PreviousVehicle")));
    ASSERT_TRUE(ui::click(*wiredButton("C_GameManager", "SelectVehicle")));
    gm.selectedVehicle = 2;  // browsed away, closed without choosing it
    gm.Closeupgrade();
    const int labelled = std::atoi(gm.upgradeEngineLevelPrice->text.c_str());
    EXPECT_EQ(labelled, gm.playerVehicle->nextPriceForEngineUpgrade());
    const int before = C_API::GetCurrency();
    const float barBefore = garage.Speedimg->fillAmount;
    gm.UpgradeEngine();
    EXPECT_EQ(before - C_API::GetCurrency(), labelled) << "the upgrade charges what it said";
    EXPECT_GT(garage.Speedimg->fillAmount, barBefore) << "the bar shows the upgraded speed";
}

TEST_F(DesktopPlay, EveryPriceLabelSaysWhatTheNextPressCharges) {
    C_GameManager& gm = load(1);
    ASSERT_TRUE(ui::click(*wiredButton("C_GameManager", "Upgradeclicked")));
    h.seconds(1.0);
    selectcar& garage = *gm._selectcar;
    C_PlayerVehicles& catalogue = *C_PlayerVehicles::Instance();
    C_API::AddCurrency(10000000);
    struct Track {
        Ref<ui::Text>* label;
        void (C_GameManager::*upgrade)();
    } tracks[] = {{&gm.upgradeEngineLevelPrice, &C_GameManager::UpgradeEngine},
                  {&gm.upgradeBoostLevelPrice, &C_GameManager::UpgradeBoost},
                  {&gm.upgradeBonusLevelPrice, &C_GameManager::UpgradeBonus}};
    // Browse every vehicle and buy on each: what the labels say is what is charged, at once.
    for (int v = 0; v < int(gm.allPlayerVehicles.size()); ++v) {
        SCOPED_TRACE("vehicle " + std::to_string(v));
        if (v > 0) ASSERT_TRUE(ui::click(*wiredButton("C_GameManager", "NextVehicle")));
        ASSERT_EQ(gm.selectedVehicle, v);
        for (const Track& t : tracks) {
            for (int purchase = 0; purchase < 2; ++purchase) {
                const int said = std::atoi((*t.label)->text.c_str());
                const int before = C_API::GetCurrency();
                (gm.*t.upgrade)();
                EXPECT_EQ(before - C_API::GetCurrency(), said);
            }
        }
        // The buy button says the shown vehicle's price, and the vehicle costs that.
        if (gm.buyVehicleButton->gameObject().activeSelf()) {
            auto* price = gm.buyVehicleButton->getComponentInChildren<ui::Text>(true);
            EXPECT_EQ(std::atoi(price->text.c_str()), catalogue.vehicles[v].price);
            // The price, drawn from its right edge, starts clear of the coin before it.
            h.seconds(1.0);  // the button's pop-in
            Transform* coin = gm.buyVehicleButton->transform().find("Coin");
            Transform* priceAt = gm.buyVehicleButton->transform().find("Price");
            ASSERT_TRUE(coin && priceAt);
            auto* pr = priceAt->gameObject().getComponent<ui::RectTransform>();
            auto* label = priceAt->gameObject().getComponent<ui::Text>();
            const float scale = pr->screenRect().width / pr->rect().width;
            const float start = pr->screenRect().xMax() - label->measure(0).x * scale;
            EXPECT_GE(start,
                      coin->gameObject().getComponent<ui::RectTransform>()->screenRect().xMax())
                << label->text;
        }
    }
    // Each locked card says what its vehicle takes: the coins, or the videos still to watch.
    for (size_t i = 0; i < garage.Allvehicledetails.size(); ++i) {
        const auto& card = garage.Allvehicledetails[i];
        if (!card.Lockset->activeSelf()) continue;
        const int videos = gm.WatchVideoCount[i];
        const std::string expected = videos > 0
                                         ? std::to_string(prefs::getInt(PrefKeys::watch(videos))) +
                                               "/" + std::to_string(videos) + " VIDEOS"
                                         : std::to_string(catalogue.vehicles[i].price);
        EXPECT_EQ(card.vehicleprice->text, expected) << "card " << i;
    }
    // A track at its top sells nothing more.
    prefs::setInt(PrefKeys::EngineLevel, 100);
    gm.CheckAllUpgrades();
    EXPECT_EQ(gm.upgradeEngineLevelPrice->text, "MAX");
    const int before = C_API::GetCurrency();
    gm.UpgradeEngine();
    EXPECT_EQ(C_API::GetCurrency(), before);
}

TEST_F(DesktopPlay, ALockedThemeCardStillShowsItsNameAndLength) {
    C_GameManager& gm = load(1);
    gm.sceneSelectMenu->setActive(true);
    h.seconds(2.0);
    int locked = 0;
    for (int n = 1; n <= 5; ++n) {
        Transform* card = gm.sceneSelectMenu->transform().find("Theme" + std::to_string(n));
        ASSERT_NE(card, nullptr);
        Transform* lock = card->find("Lock");
        if (!lock || !lock->gameObject().activeInHierarchy()) continue;
        ++locked;
        for (const char* mark : {"Icon", "Text"}) {
            const ui::Rect m =
                lock->find(mark)->gameObject().getComponent<ui::RectTransform>()->screenRect();
            for (const char* info : {"Number", "Name", "Length"}) {
                const ui::Rect r =
                    card->find(info)->gameObject().getComponent<ui::RectTransform>()->screenRect();
                EXPECT_FALSE(m.yMin() < r.yMax() && r.yMin() < m.yMax())
                    << "theme " << n << ": the lock's " << mark << " covers its " << info;
            }
        }
    }
    EXPECT_GT(locked, 0) << "a first start has locked themes";
}

TEST_F(DesktopPlay, EveryGarageCardNameFitsItsCardAtEveryWindowSize) {
    C_GameManager& gm = load(1);
    ASSERT_TRUE(ui::click(*wiredButton("C_GameManager", "Upgradeclicked")));
    h.seconds(2.0);
    for (Vec2 size : {Vec2{800, 600}, Vec2{1024, 768}, Vec2{1920, 1080}, Vec2{2560, 1080}}) {
        render::detail::setScreenSize(int(size.x), int(size.y));
        h.frames(1);
        for (const auto& card : gm._selectcar->Allvehicledetails) {
            Transform* t = card.Cardimg->transform().find("Name");
            ASSERT_NE(t, nullptr);
            auto* name = t->gameObject().getComponent<ui::Text>();
            auto* rect = t->gameObject().getComponent<ui::RectTransform>();
            const ui::Rect cardRect =
                card.Cardimg->gameObject().getComponent<ui::RectTransform>()->screenRect();
            // Canvas units to pixels at this size.
            const float scale = rect->screenRect().width / rect->rect().width;
            // As much room on the right of the name as on its left.
            const float margin = rect->screenRect().xMin() - cardRect.xMin();
            const float right = rect->screenRect().xMin() + name->measure(0).x * scale;
            EXPECT_LE(right, cardRect.xMax() - margin)
                << name->text << " at " << size.x << "x" << size.y;
        }
    }
    render::detail::setScreenSize(1920, 1080);
}

TEST_F(DesktopPlay, EveryButtonStaysOnScreenAndPressableAtEveryWindowSize) {
    C_GameManager& gm = load(1);
    // The panels a player meets, each on its own.
    GameObject* panels[] = {gm.mainMenu.get(),        gm.vehicleSelectMenu.get(),
                            gm.sceneSelectMenu.get(), gm.Settingspage.get(),
                            gm.finishMenu.get(),      pause().Page.get()};
    const Vec2 sizes[] = {{1280, 720},  {1920, 1080}, {1024, 768},
                          {1280, 1024}, {2560, 1080}, {800, 600}};
    for (GameObject* panel : panels) {
        for (GameObject* other : panels) other->setActive(other == panel);
        h.seconds(2.0);  // the panel's slide-in and its buttons popping in
        for (Vec2 size : sizes) {
            render::detail::setScreenSize(int(size.x), int(size.y));
            h.frames(1);
            for (ui::Button* b : findObjectsOfType<ui::Button>()) {
                GameObject& go = b->gameObject();
                auto* rect = go.getComponent<ui::RectTransform>();
                if (!rect || !b->isInteractable() || !go.activeInHierarchy()) continue;
                bool onPanel = false;
                for (Transform* t = &go.transform(); t; t = t->parent())
                    onPanel = onPanel || &t->gameObject() == panel;
                if (!onPanel) continue;
                SCOPED_TRACE(panel->name() + "/" + go.name() + " at " +
                             std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
                const ui::Rect r = rect->screenRect();
                EXPECT_GE(r.xMin(), -1.0f);
                EXPECT_GE(r.yMin(), -1.0f);
                EXPECT_LE(r.xMax(), size.x + 1.0f);
                EXPECT_LE(r.yMax(), size.y + 1.0f);
                // Whatever is on top at its centre is the button itself or a part of it.
                GameObject* hit = ui::raycast(rect->screenCenter());
                bool own = false;
                for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
                    own = own || &t->gameObject() == &go;
                EXPECT_TRUE(own) << "covered by " << (hit ? hit->name() : "nothing");
                // No other button of the panel overlaps it (one inside another is its part).
                for (ui::Button* o : findObjectsOfType<ui::Button>()) {
                    GameObject& og = o->gameObject();
                    if (&og == &go || !og.activeInHierarchy() || !o->isInteractable()) continue;
                    bool related = false;
                    for (Transform* t = og.transform().parent(); t; t = t->parent())
                        related = related || &t->gameObject() == &go;
                    for (Transform* t = go.transform().parent(); t; t = t->parent())
                        related = related || &t->gameObject() == &og;
                    auto* orect = og.getComponent<ui::RectTransform>();
                    if (related || !orect) continue;
                    const ui::Rect q = orect->screenRect();
                    const bool overlap = q.xMin() < r.xMax() - 1 && r.xMin() < q.xMax() - 1 &&
                                         q.yMin() < r.yMax() - 1 && r.yMin() < q.yMax() - 1;
                    EXPECT_FALSE(overlap) << "overlaps " << og.name();
                }
            }
        }
    }
    render::detail::setScreenSize(1920, 1080);
}

TEST(DesktopStart, AMutedPlayerStartsMuted) {
    test::Harness h;
    Systems systems(h.engine());
    prefs::setString("Mutestatus", "false");
    AudioListener::setVolume(1.0f);
    Settingspage::applyStoredSettings();
    scenes::loadScene("Theme1");
    h.seconds(1.5);
    EXPECT_EQ(AudioListener::volume(), 0.0f) << "the menu music must not be heard";
    prefs::setString("Mutestatus", "true");
    Settingspage::applyStoredSettings();
    EXPECT_EQ(AudioListener::volume(), 1.0f);
}

}  // namespace
}  // namespace wf::content
