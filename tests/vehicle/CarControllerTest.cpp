// The vehicle controller: creation (layers and tag), drive and brake torques, upgrade prices,
// launch, boost, the contact handler and the drag counter.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "game/data/C_Settings.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/C_Obstable.h"
#include "game/vehicle/SessionPort.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/ParticleSystem.h"
#include "presentation/C_AudioSource.h"

namespace wf::test {
namespace {

using CarController = VehicleTest;

// One set of layer and tag names written into the settings before a vehicle is created, with the
// log line and the layers and tag expected afterwards. The tests of this file build a vehicle,
// call its methods or handlers directly and read its public fields, so most need no full
// simulation.
struct LayerCase {
    const char* name;
    const char* playerLayer;
    const char* playerTag;
    const char* wheelLayer;
    const char* error;  // expected error line, empty for none
    // The test authors layer 5 before creation, so an expected 5 means creation left the object
    // alone.
    int hullLayer;
    int wheelObjectLayer;
    const char* rootTag;
};

TEST_F(CarController, CreationPutsTheVehicleOnItsLayersWithItsTag) {
    const int player = layers::nameToLayer("PlayerVehicle");
    const int wheel = layers::nameToLayer("WheelCollider");
    ASSERT_GE(player, 0);
    ASSERT_GE(wheel, 0);
    // The rows also pin how far creation gets. A missing name stops it before anything changes (5,
    // 5, Untagged). An undefined player layer puts hull and wheel on 0 and sets no tag. An
    // undefined wheel layer leaves hull and tag right and puts just the wheel on 0.
    const LayerCase cases[] = {
        {"defaults", "PlayerVehicle", "Player", "WheelCollider", "", player, wheel, "Player"},
        {"no player layer", "", "Player", "WheelCollider",
         "Player Layer is missing in Settings. Go to Wreckfield --> Edit Settings, and set the "
         "layer of Player.",
         5, 5, "Untagged"},
        {"no player tag", "PlayerVehicle", "", "WheelCollider",
         "Player Tag is missing in Settings. Go to Wreckfield --> Edit Settings, and set the tag "
         "of Player.",
         5, 5, "Untagged"},
        {"undefined player layer", "Hovercraft", "Player", "WheelCollider",
         "Player Layer selected in Settings doesn't exist on your Tags & Layers. Go to Edit --> "
         "Project Settings --> Tags & Layers, and create a new layer named ''Hovercraft''.",
         0, 0, "Untagged"},
        {"undefined wheel layer", "PlayerVehicle", "Player", "Axles",
         "WheelCollider Layer selected in Settings doesn't exist on your Tags & Layers. Go to "
         "Edit --> Project Settings --> Tags & Layers, and create a new layer named ''Axles''.",
         player, 0, "Player"},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        C_Settings* s = C_Settings::Instance();
        ASSERT_NE(s, nullptr);
        s->playerLayer = c.playerLayer;
        s->playerTag = c.playerTag;
        s->wheelColliderLayer = c.wheelLayer;
        // Without this, an error logged by an earlier row could satisfy or spoil the check of this
        // one.
        h.log().clear();
        // Passing false leaves the vehicle inactive; creation runs at setActive(true), so whatever
        // it should see has to be set in between.
        C_CarController* car = makeCar({0, 1, 0}, false);
        // Authored layers, to see which ones creation changes.
        car->transform().find("Hull")->gameObject().setLayer(5);
        car->wheels[0].wheelCollider->gameObject().setLayer(5);
        car->gameObject().setActive(true);

        if (*c.error) {
            EXPECT_TRUE(h.log().containsError(c.error));
        } else {
            for (const auto& line : h.log().lines())
                EXPECT_NE(line.level, log::Level::Error) << line.text;
        }
        EXPECT_EQ(car->transform().find("Hull")->gameObject().layer(), c.hullLayer);
        EXPECT_EQ(car->wheels[0].wheelCollider->gameObject().layer(), c.wheelObjectLayer);
        EXPECT_EQ(car->gameObject().tag(), c.rootTag);
        // Destroyed at once, because the next row builds its vehicle at the same place.
        GameObject::destroyImmediate(&car->gameObject());
        C_Settings::ForgetInstance();
    }
}

TEST_F(CarController, CreationSetsUpWheelsSoundsAndTheSharedSkidmarkManager) {
    // The clips must be set before activation, since creation builds the sound sources from them.
    // Wind and boost clips stay empty to show that their sources are then not made.
    C_CarController* a = makeCar({0, 1, 0}, false);
    a->engineClip = AudioClip::fromSamples("engine_test", 1, 8000, std::vector<int16_t>(800));
    a->skidClip = AudioClip::fromSamples("skid_test", 1, 8000, std::vector<int16_t>(800));
    a->gameObject().setActive(true);
    C_CarController* b = makeCar({10, 1, 0});

    ASSERT_TRUE(a->engineSource);
    EXPECT_EQ(a->engineSource->gameObject().name(), "engine_test");
    EXPECT_TRUE(a->engineSource->loop);
    EXPECT_FLOAT_EQ(a->engineSource->volume, 0.0f);
    EXPECT_TRUE(a->engineSource->isPlaying());
    ASSERT_TRUE(a->skidSource);
    EXPECT_EQ(a->skidSource->gameObject().name(), "Skid Sound AudioSource");
    EXPECT_FALSE(a->windClipSource);  // no clip, no source
    EXPECT_FALSE(a->nosClipSource);

    for (auto& w : a->wheels) EXPECT_FLOAT_EQ(w.wheelCollider->mass, 100.0f);
    ASSERT_TRUE(a->skidmarks);
    // Compares addresses: both vehicles must hold the same manager object, not two equal ones.
    EXPECT_EQ(a->skidmarks.get(), b->skidmarks.get());
}

TEST_F(CarController, WheelDustIsClonedPerWheelWhenSet) {
    GameObject* dust = GameObject::create("Dust");
    auto* ps = dust->addComponent<render::ParticleSystem>();
    C_CarController* car = makeCar({0, 1, 0}, false);
    car->wheelParticles = ps;
    car->gameObject().setActive(true);
    for (auto& w : car->wheels) {
        ASSERT_TRUE(w.particles);
        // The particle system that was handed in serves as a template; a wheel must get a copy of
        // it, placed under its own collider.
        EXPECT_NE(w.particles.get(), ps);
        EXPECT_EQ(w.particles->transform().parent(), &w.wheelCollider->transform());
        EXPECT_EQ(w.particles->transform().localPosition(), Vec3::zero());
        EXPECT_FALSE(w.particles->emissionEnabled);
    }
}

// One row of inputs and expected torques. The gas is the raw session value, before clamping.
// Wheels without canTorque must show zero drive, whatever the row says.
struct TorqueCase {
    int engineLevel;
    float gas;
    bool controllable;
    float drive;  // expected torque of a driven wheel
    float brake;  // expected brake torque of a braking wheel
};

TEST_F(CarController, DriveTorqueFollowsGasAndEngineLevelAndBrakesAtZeroGas) {
    C_CarController* car = makeCar({0, 1, 0});
    car->motorTorque = 800.0f;
    car->brakeTorque = 1200.0f;
    // The expected numbers fit drive = 800 x gas x (1 + 9 x level / 100) and brake = 1200 x (1 -
    // gas). Level 50 at half gas gives 800 x 0.5 x 5.5 = 2200 and 600, so drive and brake can act
    // together.
    const TorqueCase cases[] = {
        {0, 1.0f, true, 800.0f, 0.0f},
        {100, 1.0f, true, 8000.0f, 0.0f},
        {50, 0.5f, true, 800.0f * 0.5f * 5.5f, 600.0f},
        {0, 1.7f, true, 800.0f, 0.0f},      // gas above 1 is clamped
        {0, -0.3f, true, 0.0f, 1200.0f},    // and below 0
        {100, 1.0f, false, 0.0f, 1200.0f},  // not controllable: no gas, full brakes
    };
    for (const TorqueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.engineLevel << " gas " << c.gas
                                        << " controllable " << c.controllable);
        prefs::setInt("_EngineLevel", c.engineLevel);
        session.gas = c.gas;
        car->isControllable = c.controllable;
        // Both are called by hand, update() first, so that the torques read below belong to this
        // row's gas and level and not to the row before.
        car->update();
        car->fixedUpdate();
        for (auto& w : car->wheels) {
            EXPECT_NEAR(w.wheelCollider->motorTorque, w.canTorque ? c.drive : 0.0f, 0.01f);
            EXPECT_NEAR(w.wheelCollider->brakeTorque, c.brake, 0.01f);
        }
    }
}

TEST_F(CarController, NextUpgradePriceRisesFromATenthToTheMaximum) {
    C_CarController* car = makeCar({0, 1, 0});
    // The prices fit maximum x (0.1 + 0.9 x level / 100) with a maximum of 10000: level 1 gives
    // 10000 x 0.109 = 1090, level 50 gives 5500.
    const std::pair<int, int> cases[] = {{0, 1000}, {1, 1090}, {50, 5500}, {100, 10000}};
    for (auto [level, price] : cases) {
        prefs::setInt("_EngineLevel", level);
        prefs::setInt("_BoostLevel", level);
        prefs::setInt("_BonusLevel", level);
        EXPECT_EQ(car->nextPriceForEngineUpgrade(), price) << level;
        EXPECT_EQ(car->nextPriceForBoostUpgrade(), price) << level;
        EXPECT_EQ(car->nextPriceForBonusUpgrade(), price) << level;
    }
    // Changes the maximum of the boost price alone. Level 30 then costs the share 0.1 + 0.9 x 0.3
    // = 0.37 of it.
    car->maximumPriceForBoostUpgrade = 7777;
    prefs::setInt("_BoostLevel", 30);
    // 7777 x 0.37 = 2877.49: truncated.
    EXPECT_EQ(car->nextPriceForBoostUpgrade(), 2877);
}

// Velocity gained in one physics step of boost, in a world without gravity.
Vec3 boostStep(VehicleTest& t, C_CarController& car, float boostTime) {
    // Motion and rotation are cleared so that the returned velocity is the gain of this one step.
    // The boost turns the body, and a rotation left from an earlier call would tilt the forward
    // and up directions that the caller checks.
    car.rigid->setVelocity(Vec3::zero());
    car.rigid->setAngularVelocity(Vec3::zero());
    car.rigid->setRotation(Quat::identity());
    car.boostTime = boostTime;
    car.Applyboostertovehicle();
    // The boost acts as a force, so the velocity changes when the world steps and not in the call
    // above.
    t.physics->physicsStep(0.02f);
    return car.rigid->velocity();
}

TEST_F(CarController, BoostForceScalesWithTheRemainingGaugeAndTheBoostLevel) {
    C_CarController* car = makeCar({0, 200, 0});
    car->rigid->setUseGravity(false);
    car->boostTorque = 1000.0f;
    car->isControllable = false;
    physics->physicsStep(0.02f);  // the body joins the world

    // Before the launch a boost request does nothing.
    EXPECT_EQ(boostStep(*this, *car, 3.0f), Vec3::zero());
    EXPECT_FALSE(car->Isboosterapplied);

    // Set directly instead of through a launch trigger, because boosting depends on this flag and
    // the other launch steps are not wanted here.
    car->Islaunched = true;
    prefs::setInt("_BoostLevel", 0);
    const Vec3 full = boostStep(*this, *car, 3.0f);
    EXPECT_TRUE(car->Isboosterapplied);
    const Vec3 third = boostStep(*this, *car, 1.0f);
    const Vec3 empty = boostStep(*this, *car, 0.0f);
    prefs::setInt("_BoostLevel", 100);
    const Vec3 upgraded = boostStep(*this, *car, 3.0f);

    // 2 x boostTorque x boostTime along forward and along up, over 1500 kg for 0.02 s.
    const float expected = 2.0f * 1000.0f * 3.0f / 1500.0f * 0.02f;
    EXPECT_NEAR(full.z, expected, expected * 0.05f);
    EXPECT_NEAR(full.y, expected, expected * 0.05f);
    // Ratios of lengths cancel mass, step length and the factor 2: a gauge of 3 against 1 gives 3,
    // and level 100 against level 0 gives 10.
    EXPECT_NEAR(full.length() / third.length(), 3.0f, 0.01f);
    EXPECT_NEAR(empty.length(), 0.0f, 1e-4f);
    EXPECT_NEAR(upgraded.length() / full.length(), 10.0f, 0.05f);

    // Boost lifts the nose: the rotation moves towards a negative pitch.
    car->rigid->setRotation(Quat::identity());
    car->Applyboostertovehicle();
    // Euler angles may come back as 0 to 360, where a pitch of -3 reads 357; wrapping makes the
    // two limits below meaningful.
    const float pitch = wrapAngle180(car->rigid->rotation().eulerAngles().x);
    EXPECT_LT(pitch, -1.0f);
    EXPECT_GT(pitch, -5.0f);

    car->Disableboostereffect();
    EXPECT_FALSE(car->Isboosterapplied);
}

TEST_F(CarController, EnteringALaunchTriggerLaunchesEveryTime) {
    C_CarController* car = makeCar({0, 1, 0});
    GameObject* smokeObj = GameObject::create("Smoke");
    auto* smoke = smokeObj->addComponent<render::ParticleSystem>();
    car->Smokeparticles.push_back(smoke);
    int events = 0;
    C_CarController::isvehiclelaunchedevent.subscribe(this, [&] {
        ++events;
        EXPECT_TRUE(car->Islaunched);  // raised after the launch steps
    });

    // A trigger without a launcher component: entering it must change nothing, which shows that
    // the component decides and not the trigger itself.
    GameObject* plain = box("Plain trigger", {0, 0, 10}, {4, 4, 1}, {}, true);
    car->onTriggerEnter(*plain->getComponent<Collider>());
    EXPECT_FALSE(car->Islaunched);
    EXPECT_EQ(session.launches, 0);

    GameObject* lip = box("Lip", {0, 0, 20}, {4, 4, 1}, {}, true);
    lip->addComponent<C_Launcher>();
    // A gravity other than the normal one, and smoke switched on, so that the launch has something
    // visible to put back.
    Physics::setGravity({0, -3, 0});
    smoke->emissionEnabled = true;
    car->onTriggerEnter(*lip->getComponent<Collider>());
    EXPECT_TRUE(car->Islaunched);
    EXPECT_EQ(Physics::gravity(), Vec3(0, -9.81f, 0));
    EXPECT_FALSE(smoke->emissionEnabled);
    // The vehicle is launched already, yet a second entry counts again: the flag does not block a
    // repeat.
    car->onTriggerEnter(*lip->getComponent<Collider>());
    EXPECT_EQ(session.launches, 2);
    EXPECT_EQ(events, 2);

    // Without a session manager the launch still happens.
    Port<SessionPort>::install(nullptr);
    // With no session to count the launch, the event is what still shows it.
    car->onTriggerEnter(*lip->getComponent<Collider>());
    EXPECT_EQ(events, 3);
}

TEST_F(CarController, ContactMarksTheCrashOnlyWhenUncontrollableAndScoresObstaclesOnce) {
    C_CarController* car = makeCar({0, 1, 0});
    C_CarController* other = makeCar({20, 1, 0});
    GameObject* crate = box("Crate", {0, 0, 5}, {1, 1, 1});
    crate->addComponent<C_Obstable>()->points = 25;
    // The contact will name this child, while the points sit on its parent, so the handler has to
    // look up the hierarchy to find the obstacle.
    GameObject* plank = box("Plank", {0, 0, 0}, {1, 0.2f, 1});
    plank->transform().setParent(&crate->transform());  // a part of the crate
    GameObject* ground = box("Ground", {0, -1, 0}, {50, 1, 50});
    const Vec3 up = Vec3::up();

    // While the player drives, a contact is no crash, but obstacle points still count.
    car->onCollisionEnter(collisionWith(*plank, {0, 0, -3}, {0, 0.5f, 4.5f}, up));
    EXPECT_FALSE(car->isCrashed);
    EXPECT_EQ(car->crashScore, 25);
    // The flag that stops a second score is kept on the obstacle, not on the vehicle or on the
    // part that was hit.
    EXPECT_TRUE(crate->getComponent<C_Obstable>()->isCrashed);
    EXPECT_FALSE(car->Isonground);

    // Parked (not controllable, not launched): no crash, no landing.
    car->isControllable = false;
    // The constraint serves as a marker: landing clears the constraints to None, so its survival
    // shows that no landing took place.
    car->rigid->setConstraints(RigidbodyConstraints::FreezePositionX);
    car->onCollisionEnter(collisionWith(*ground, {0, -1, 0}, {0, 0, 0}, up));
    EXPECT_FALSE(car->isCrashed);
    EXPECT_FALSE(car->Isonground);
    EXPECT_EQ(car->rigid->constraints(), RigidbodyConstraints::FreezePositionX);

    // Not controllable and launched together make the next contact a crash; either one missing, as
    // in the two contacts above, does not.
    car->Islaunched = true;
    car->onCollisionEnter(collisionWith(*crate, {0, 0, -3}, {0, 0.5f, 4.5f}, up));
    EXPECT_TRUE(car->isCrashed);
    EXPECT_EQ(car->crashScore, 25);  // the crate scored already
    // A second vehicle that has never scored hits the same crate and also gets 0, since the
    // crate's own flag is already set.
    other->isControllable = false;
    other->Islaunched = true;
    other->onCollisionEnter(collisionWith(*crate, {0, 0, -3}, {0, 0.5f, 4.5f}, up));
    EXPECT_EQ(other->crashScore, 0);
    // The crate was enough to land the vehicle: a landing needs a contact without the "Launcher"
    // tag, not the ground in particular.
    EXPECT_TRUE(car->Isonground);
    EXPECT_EQ(car->rigid->constraints(), RigidbodyConstraints::None);

    // A contact tagged "Launcher" does not count as landing.
    C_CarController* third = makeCar({-20, 1, 0});
    third->isControllable = false;
    third->Islaunched = true;
    third->rigid->setConstraints(RigidbodyConstraints::FreezePositionX);
    GameObject* kicker = box("Kicker", {-20, 0, 0}, {3, 1, 3});
    // The tag alone matters here; the box carries no launcher component.
    kicker->setTag("Launcher");
    third->onCollisionEnter(collisionWith(*kicker, {0, -1, 0}, {-20, 0.5f, 0}, up));
    EXPECT_TRUE(third->isCrashed);
    EXPECT_FALSE(third->Isonground);
    EXPECT_EQ(third->rigid->constraints(), RigidbodyConstraints::FreezePositionX);
    // The crash was marked by the kicker already, and the landing must still happen at a later
    // contact.
    third->onCollisionEnter(collisionWith(*ground, {0, -1, 0}, {-20, 0, 0}, up));
    EXPECT_TRUE(third->Isonground);
}

TEST_F(CarController, ContactClampsLateralVelocity) {
    C_CarController* car = makeCar({0, 1, 0});
    GameObject* wall = box("Wall", {5, 0, 0}, {1, 5, 5});
    physics->physicsStep(0.02f);
    // Sideways speed is limited to -1 to 1 m/s: 5 becomes 1, -3 becomes -1, and 0.5 and both
    // limits pass unchanged. The vehicle stands unrotated, so world x is its sideways axis.
    const std::pair<float, float> cases[] = {
        {5.0f, 1.0f}, {-3.0f, -1.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {-1.0f, -1.0f}};
    for (auto [before, after] : cases) {
        car->rigid->setVelocity({before, 2.0f, 7.0f});
        // The relative velocity is zero and the player still drives, so the limit depends neither
        // on the strength of the impact nor on a crash.
        car->onCollisionEnter(collisionWith(*wall, {0, 0, 0}, {4.5f, 1, 0}, Vec3::left()));
        const Vec3 v = car->rigid->velocity();
        EXPECT_FLOAT_EQ(v.x, after) << before;
        EXPECT_FLOAT_EQ(v.y, 2.0f);
        EXPECT_FLOAT_EQ(v.z, 7.0f);
    }
}

// Names of the crash sounds the vehicle created, in order.
std::vector<std::string> crashSounds(C_CarController& car) {
    std::vector<std::string> names;
    // The sounds hang under one group object on the vehicle. Before the first sound there may be
    // no group, and the list is then empty.
    Transform* group = car.transform().find(C_AudioSource::kGroupName);
    if (!group) return names;
    for (Transform* t : group->children()) names.push_back(t->gameObject().name());
    return names;
}

TEST_F(CarController, CrashSoundNeverPicksTheLastOfSeveralClips) {
    auto clip = [](const char* name) {
        return AudioClip::fromSamples(name, 1, 8000, std::vector<int16_t>(8000));
    };
    GameObject* ground = box("Ground", {0, -1, 0}, {50, 1, 50});
    // With several clips the pick leaves out the last: two clips always give "first", three give
    // "a" or "b". A single clip has to be played, since leaving it out would leave nothing.
    const std::vector<std::vector<std::string>> lists = {
        {"one"}, {"first", "second"}, {"a", "b", "c"}};
    for (const auto& names : lists) {
        C_CarController* car = makeCar({0, 1, 0});
        for (const auto& n : names) car->crashClip.push_back(clip(n.c_str()));
        // Thirty contacts make a chance pass unlikely: if all three clips were equally likely, the
        // last would be missed with a chance of (2/3)^30, about 5 in a million. No frame runs in
        // between, so every sound is still there to be counted.
        for (int i = 0; i < 30; ++i)
            car->onCollisionEnter(collisionWith(*ground, {0, -2, 0}, {0, 0, 0}, Vec3::up()));
        const auto played = crashSounds(*car);
        ASSERT_EQ(played.size(), 30u);
        for (const auto& p : played) {
            if (names.size() == 1)
                EXPECT_EQ(p, names[0]);
            else
                EXPECT_NE(p, names.back());
        }
        GameObject::destroyImmediate(&car->gameObject());
    }
}

TEST_F(CarController, DragIsReportedFromThe250thSkiddingWheelStep) {
    C_CarController* car = makeCar({0, 1, 0});
    ASSERT_TRUE(car->skidmarks);
    const std::vector<int>& reports = session.drags;
    WheelHit hit;
    hit.point = {0, 0, 0};
    hit.normal = Vec3::up();
    // One wheel is fed by hand with its slip, ground hit and velocity, so the count below is exact
    // and no other wheel adds to it.
    C_CarController::Wheel& w = car->wheels[0];
    const Vec3 fast{0, 0, 8};

    // While the player drives, skidding lays marks but counts no drag.
    w.slip = 0.8f;
    car->SkidWheel(w, true, hit, fast, 0.02f);
    // lastSkidmark holds the index of the mark just laid; a step without a skid sets it to -1.
    EXPECT_GE(w.lastSkidmark, 0);
    EXPECT_FLOAT_EQ(car->Dragvalue, 0.0f);

    car->isControllable = false;
    // Again a marker: the first skid that counts as a landing has to clear it.
    car->rigid->setConstraints(RigidbodyConstraints::FreezeRotationY);
    // Slip of exactly 0.25, or exactly 1 m/s, is no skid.
    w.slip = 0.25f;
    car->SkidWheel(w, true, hit, fast, 0.02f);
    EXPECT_EQ(w.lastSkidmark, -1);
    w.slip = 0.6f;
    car->SkidWheel(w, true, hit, {0, 0, 1.0f}, 0.02f);
    EXPECT_EQ(w.lastSkidmark, -1);
    EXPECT_FLOAT_EQ(car->Dragvalue, 0.0f);
    EXPECT_FALSE(car->Isonground);

    // The drag grows by a fifth for each skidding step: 249 steps make 49.8 and report nothing,
    // the 250th reaches 50.
    for (int i = 1; i <= 249; ++i) car->SkidWheel(w, true, hit, fast, 0.02f);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(car->Isonground);  // the first skid after the launch lands the vehicle
    EXPECT_EQ(car->rigid->constraints(), RigidbodyConstraints::None);
    car->SkidWheel(w, true, hit, fast, 0.02f);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], 50);
    for (int i = 0; i < 10; ++i) car->SkidWheel(w, true, hit, fast, 0.02f);
    // From there on each step reports, so ten more give 11 reports, and 260 steps make 52.
    ASSERT_EQ(reports.size(), 11u);
    EXPECT_EQ(reports.back(), 52);
}

// The wheel models show the wheels turning about their axles: an axle lies along the vehicle's
// right axis turned by the wheel's steering angle, whatever the vehicle's attitude, and the spin
// shows as a turn of wheelRotation degrees about it.
TEST_F(CarController, WheelModelsTurnAboutTheirSteeredAxlesInEveryAttitude) {
    struct Attitude {
        const char* name;
        Vec3 euler;  // degrees
    };
    // Sideways, inverted and mixed attitudes matter because a wheel turned about world axes would
    // look right on an upright vehicle and fail here.
    for (const Attitude a :
         {Attitude{"upright", {0, 0, 0}}, Attitude{"on its side", {0, 30, 90}},
          Attitude{"upside down", {0, 0, 180}}, Attitude{"nose up, rolled", {-60, 45, 150}}}) {
        SCOPED_TRACE(a.name);
        C_CarController* car = makeCar({0, 30, 0});
        car->isControllable = false;  // a crashed vehicle: nothing holds it level
        const Quat attitude = Quat::euler(a.euler);
        car->rigid->setRotation(attitude);
        // Just the first two wheels get a steering angle and a spin; the others cover the straight
        // case in the same loop.
        for (int i = 0; i < 2; ++i) {
            car->wheels[static_cast<size_t>(i)].wheelCollider->steerAngle = 25.0f;
            car->wheels[static_cast<size_t>(i)].wheelRotation = 130.0f;
        }
        h.frames(1);
        // Read back after the frame, so the expected axles follow the attitude the vehicle really
        // has, even if it moved a little.
        const Quat body = car->transform().rotation();
        ASSERT_LT(angleBetween(body, attitude), 1.0f) << "the vehicle turned in one frame";
        for (auto& w : car->wheels) {
            // The steering turn is multiplied on the right, so it acts about the vehicle's own up
            // axis. The other order would steer about world up.
            const Quat steered = body * Quat::euler(0, w.wheelCollider->steerAngle, 0);
            const Quat model = w.wheelModel->transform().rotation();
            const Vec3 axle = steered * Vec3::right();
            // This check does not see the spin, because a turn about the axle leaves the axle in
            // place; the spin is measured separately below.
            EXPECT_LT(angleBetween(model * Vec3::right(), axle), 0.05f)
                << "the wheel wobbles off its axle";
            const float spin = signedAngle(steered * Vec3::up(), model * Vec3::up(), axle);
            // The difference is wrapped because both angles repeat after a full turn: a
            // wheelRotation of 190 shows as a spin of -170, and -360 wraps to 0.
            EXPECT_NEAR(wrapAngle180(spin - w.wheelRotation), 0.0f, 0.05f);
        }
        GameObject::destroyImmediate(&car->gameObject());
    }
}

}  // namespace
}  // namespace wf::test
