// What moves in the level scenes: every theme has looping traffic, spinning scenery and a
// steering zone; some have a rival car; and the aircraft flies through the zone in a real run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentBoot.h"
#include "Harness.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_UIController.h"
#include "game/flow/Selecttheme.h"
#include "game/props/AIcarontrack.h"
#include "game/props/AeroWings.h"
#include "game/props/Movecar.h"
#include "game/props/Rotateobject.h"
#include "game/props/SteeringManager.h"
#include "game/props/VehicleTrun.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/C_Obstable.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/Image.h"

namespace wf::content {
namespace {

// Loads real theme scenes and checks what moves in them, from parked props to a whole flight. The
// fixture first resets the static choices that outlive a scene, then load() opens a theme, lets it
// run and hands back its game manager. One test walks five themes and inspects what it finds in
// each; the other stores a vehicle choice, loads a theme and follows the plane from launch to
// crash. Stored choices must be set before load(), since the scene is expected to come up with
// them.
class Movers : public ::testing::Test {
protected:
    Movers() : systems(h.engine()) {
        C_GameManager::Currenthemenumber = -1;
        C_GameManager::Previouscarindex.clear();
        Selecttheme::Temporaryunlockedtheme = -1;
    }
    C_GameManager& load(int theme) {
        scenes::loadScene("Theme" + std::to_string(theme));
        // Gives the new scene 1.5 seconds to come up before its manager is looked up.
        h.seconds(1.5);
        C_GameManager* gm = C_GameManager::Instance();
        EXPECT_NE(gm, nullptr);
        return *gm;
    }
    // Must stay above systems: members are built in declaration order, and systems takes its
    // engine from h.
    test::Harness h;
    Systems systems;
};

TEST_F(Movers, EveryThemeHasTrafficSpinningSceneryAndASteeringZone) {
    // The rival's rule stops it on layers 9 and 10: the obstacles' and the player's wheels'.
    EXPECT_EQ(layers::layerToName(AIcarontrack::kStopLayerA), "Obstacle");
    EXPECT_EQ(layers::layerToName(AIcarontrack::kStopLayerB), "WheelCollider");
    int themesWithRival = 0;
    for (int theme = 1; theme <= 5; ++theme) {
        SCOPED_TRACE("Theme" + std::to_string(theme));
        C_GameManager& gm = load(theme);

        std::vector<Movecar*> traffic = findObjectsOfType<Movecar>();
        EXPECT_GE(traffic.size(), 8u);
        // Left and Right count as across; every other direction counts as along. Both counts must
        // end above zero, so a theme with all its traffic going one way fails.
        int across = 0, along = 0;
        for (Movecar* m : traffic) {
            const bool lateral = m->Currentdirection == Movecar::Direction::Left ||
                                 m->Currentdirection == Movecar::Direction::Right;
            (lateral ? across : along) += 1;
        }
        EXPECT_GT(across, 0);
        EXPECT_GT(along, 0);
        EXPECT_GE(findObjectsOfType<Rotateobject>().size(), 4u);

        // Traffic keeps moving on its loops while the menu is up.
        const Vec3 before = traffic.front()->transform().position();
        // More than 1 unit between the two positions after half a second means a net speed above 2
        // units per second, so mere jitter does not pass.
        h.seconds(0.5);
        EXPECT_GT(distance(traffic.front()->transform().position(), before), 1.0f);

        // The steering zone lies past the launch trigger, and it is a trigger.
        std::vector<SteeringManager*> zones = findObjectsOfType<SteeringManager>();
        // Fatal, because the lines below index zones[0]. The exact count also catches a second
        // zone left in a scene.
        ASSERT_EQ(zones.size(), 1u);
        auto* zoneCollider = zones[0]->getComponent<Collider>();
        ASSERT_TRUE(zoneCollider && zoneCollider->isTrigger());
        std::vector<C_Launcher*> launchers = findObjectsOfType<C_Launcher>();
        ASSERT_EQ(launchers.size(), 1u);
        EXPECT_GT(zones[0]->transform().position().z, launchers[0]->transform().position().z);
        Transform* stick = gm.gameMenu->transform().find("Gas/Brake");
        EXPECT_TRUE(stick && stick->gameObject().getComponent<ui::FloatingJoystick>());
        ASSERT_TRUE(gm.Steering);
        EXPECT_EQ(gm.Steering->gameObject().name(), "Steering");

        // Runs zero times in a theme without a rival, which is allowed here; the total is checked
        // after the last theme.
        for (AIcarontrack* rival : findObjectsOfType<AIcarontrack>()) {
            ++themesWithRival;
            EXPECT_FALSE(rival->isStartnow);
            ASSERT_TRUE(rival->rigidbodyobj);
            // The rival's limit has to lie beyond the finish line in z, so that it is not reached
            // before the finish.
            EXPECT_GT(rival->Limitvalue, gm.finishPoint->transform().position().z);
            // A rival on one of its own stop layers would itself be something that its rule stops
            // at.
            const int layer = rival->gameObject().layer();
            EXPECT_NE(layer, AIcarontrack::kStopLayerA);
            EXPECT_NE(layer, AIcarontrack::kStopLayerB);
        }
        // What the rival should stop at is on layer 9.
        int onStopLayer = 0;
        // Disabled obstacles are left out, so the total covers just those that are in use on the
        // layer.
        for (C_Obstable* o : findObjectsOfType<C_Obstable>())
            if (o->enabled() && o->gameObject().layer() == AIcarontrack::kStopLayerA) ++onStopLayer;
        EXPECT_GT(onStopLayer, 100);
    }
    EXPECT_GE(themesWithRival, 2);
}

TEST_F(Movers, TheAircraftFliesThroughItsSteeringZoneAndBanksUnderTheStick) {
    C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    ASSERT_NE(catalogue, nullptr);
    // Stays -1 when no entry matches, which the assertion after the loop turns into a clear
    // message. Entries without a car controller are skipped before their name is read.
    int plane = -1;
    for (size_t i = 0; i < catalogue->vehicles.size(); ++i)
        if (catalogue->vehicles[i].carController &&
            catalogue->vehicles[i].carController->name() == "Stuntplane")
            plane = static_cast<int>(i);
    ASSERT_GE(plane, 0) << "no aircraft in the catalogue";
    // Both values are stored before load(), so that the scene starts with this vehicle; the name
    // check after loading confirms it.
    prefs::setInt("SelectedVehicle", plane);
    prefs::setInt("Stuntplane", 1);

    C_GameManager& gm = load(1);
    ASSERT_TRUE(gm.playerVehicle);
    C_CarController& car = *gm.playerVehicle;
    ASSERT_EQ(car.gameObject().name(), "Stuntplane");
    auto* wings = car.getComponent<AeroWings>();
    auto* trun = car.getComponent<VehicleTrun>();
    auto* hull = car.getComponent<Collider>();
    ASSERT_TRUE(wings && trun && hull);
    ASSERT_FALSE(wings->Wings.empty());
    // Steering in the air is off at the start. The same component is expected to be on once the
    // zone has taken the plane.
    EXPECT_FALSE(trun->enabled());
    h.seconds(0.2);
    // Over 10 degrees in a tenth of a second shows the propeller already turning before the run
    // starts.
    const Quat propeller = wings->Wings[0]->transform().localRotation();
    h.seconds(0.1);
    EXPECT_GT(angleBetween(wings->Wings[0]->transform().localRotation(), propeller), 10.0f);

    gm.StartGame();
    h.seconds(0.5);
    C_InputManager* input = C_InputManager::Instance();
    ASSERT_TRUE(input && input->gas);
    GameObject& pedal = input->gas->gameObject();
    // The pedal is pressed through the UI and stays down until after the banking checks, so launch
    // and flight both happen with it held.
    ASSERT_TRUE(ui::pointerDown(pedal));
    ASSERT_TRUE(h.until([&] { return car.Islaunched; }, 40.0)) << "the plane never launched";
    EXPECT_GT(gm.launchSpeed, 60.0f);

    // The pilot keeps the pedal held in the air (the same press holds the screen, which spends
    // the boost); the propeller speeds up.
    input::scripted()->pointerDown({960, 600});
    std::vector<SteeringManager*> zones = findObjectsOfType<SteeringManager>();
    ASSERT_EQ(zones.size(), 1u);
    // The zone's player pointer is the sign of entry: it must refer to this very car. The checks
    // that follow depend on that moment, when turning is on, the hull collider is off and the
    // joystick and wheel are in use.
    ASSERT_TRUE(h.until([&] { return zones[0]->player.get() == &car.gameObject(); }, 5.0))
        << "the plane missed its steering zone";
    EXPECT_TRUE(trun->enabled());
    EXPECT_FALSE(hull->enabled());
    EXPECT_TRUE(pedal.getComponent<ui::FloatingJoystick>()->enabled());
    ASSERT_TRUE(gm.Steering);
    EXPECT_TRUE(gm.Steering->gameObject().activeInHierarchy());
    EXPECT_GT(wings->speed, AeroWings::kStartSpeed);

    // Stick right: the plane banks right (negative roll) and the wheel turns with it.
    input::scripted()->setAxis("Horizontal", 1.0f);
    h.seconds(0.5);
    // Angles above 180 are folded to negative ones before comparing: 340 becomes -20 and passes as
    // a right bank, while 5 stays 5 and fails. Without the fold, a right bank would read as a
    // large positive angle.
    float roll = car.transform().eulerAngles().z;
    if (roll > 180.0f) roll -= 360.0f;
    EXPECT_LT(roll, -10.0f);
    // Folded the same way, but read locally, so that only the wheel's own turn counts: 330 becomes
    // -30 and passes.
    float wheel = gm.Steering->transform().localEulerAngles().z;
    if (wheel > 180.0f) wheel -= 360.0f;
    EXPECT_LT(wheel, -20.0f);
    // Stick, screen and pedal are all released here, so the plane finishes its run without input.
    input::scripted()->clearAxis("Horizontal");
    input::scripted()->pointerUp();
    ui::pointerUp(pedal);

    ASSERT_TRUE(h.until([&] { return gm.finishMenu->activeSelf(); }, 120.0))
        << "the run never ended; distance " << gm.distance;
    EXPECT_GT(gm.distance, 100.0f);
    // Crashed, the propeller runs down to a stop.
    EXPECT_TRUE(car.isCrashed);
    // Compared exactly: the speed has to reach zero, not just come close to it.
    EXPECT_EQ(wings->speed, 0.0f);
}

}  // namespace
}  // namespace wf::content
