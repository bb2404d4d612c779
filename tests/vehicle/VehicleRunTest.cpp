// The authored vehicles in whole runs: down a ramp, off the launch trigger, boost, crash into
// obstacles, towards the finish. A stand-in plays the session manager's part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "VehicleFixture.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/vehicle/C_Finisher.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/C_Obstable.h"
#include "game/vehicle/Checkrotation.h"
#include "game/vehicle/SessionPort.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshRenderer.h"

namespace wf::test {
namespace {

// What the session manager does for the vehicle during a run.
class SessionStandIn : public Component, public SessionPort {
    WF_COMPONENT(SessionStandIn)
public:
    Ref<C_CarController> car;
    bool holdScreen = true;
    float launchSpeed = 0;
    int launches = 0;
    bool gameCompleted = false;
    float restTimer = 0;
    int flipScore = 0, dragScore = 0;

    void hook() { Port<SessionPort>::install(this); }
    void onDestroy() override { Port<SessionPort>::remove(this); }
    void launch() override {
        launchSpeed = car->speed;
        car->isControllable = false;
        ++launches;
    }
    float motorInput() override { return 1.0f; }
    void finishReached() override { gameCompleted = true; }
    void flipScored(int score) override { flipScore = score; }
    void dragScored(int score) override { dragScore = score; }
    void fixedUpdate() override {
        if (!car || car->isControllable || !car->Islaunched) return;
        if (holdScreen && car->boostTime > 0) {
            car->boostTime -= time::fixedDeltaTime();
            car->Applyboostertovehicle();
        } else {
            car->Disableboostereffect();
        }
    }
    void update() override {
        if (car && car->isCrashed && car->speed < 1.0f) restTimer += time::deltaTime();
    }
    bool finished() const { return restTimer > 4.0f; }
};

struct RunResult {
    float launchSpeed = 0;  // km/h
    float fromLip = 0;      // metres from the launch trigger to where the vehicle came to rest
    float fromSpawn = 0;    // the session manager's distance
    float furthestFromSpawn = 0;
    float highest = 0;
    bool completed = false;
    bool crashed = false;
    int crashScore = 0;
    float seconds = 0;
};

class VehicleRun : public VehicleTest {
protected:
    static constexpr float kSlope = 20.0f;
    static constexpr float kRampLength = 80.0f;

    // A static slab whose top surface runs from `from` for `length` metres at `slope` degrees
    // (positive climbs). Returns the end point of the surface.
    Vec3 slab(const std::string& name, Vec3 from, float slope, float length) {
        const Quat q = Quat::euler(-slope, 0, 0);
        const Vec3 dir = q * Vec3::forward();
        const Vec3 normal = q * Vec3::up();
        const Vec3 centre = from + dir * (length * 0.5f) - normal * 0.5f;
        GameObject* o = box(name, centre, {12, 1, length + 0.4f}, {-slope, 0, 0});
        o->setLayer(layers::nameToLayer("Ground"));
        o->setTag("Launcher");
        return from + dir * length;
    }

    // The test level: a 20 degree, 80 m ramp easing into a kicker whose lip carries the launch
    // trigger, a landing field with crates, and a finish trigger 500 m from the spawn point.
    void buildLevel() {
        spawn = {0, 31.5f, 0};
        Vec3 p = spawn;
        p = slab("Ramp", p, -kSlope, kRampLength);
        const float ease[] = {-16, -12, -8, -4, 0, 0, 4, 8, 12};
        for (float a : ease) p = slab("Ease", p, a, 4.0f);
        lip = p;
        // Past the lip, so the vehicle launches as it leaves the ramp.
        GameObject* trigger = box("LaunchTrigger", lip + Vec3(0, 2, 1.5f), {12, 6, 1}, {}, true);
        trigger->addComponent<C_Launcher>();
        GameObject* ground = box("Ground", {0, -0.5f, 2400}, {600, 1, 5000});
        ground->setLayer(layers::nameToLayer("Ground"));
        for (int i = 0; i < 8; ++i) {
            GameObject* crate = GameObject::create("Crate" + std::to_string(i));
            crate->setActive(false);
            crate->transform().setPosition({0, 1.0f, 130.0f + 30.0f * i});
            crate->addComponent<Rigidbody>()->setMass(40.0f);
            crate->addComponent<BoxCollider>()->setSize({4.0f, 2.0f, 1.0f});
            auto* o = crate->addComponent<C_Obstable>();
            o->points = 10 * (i + 1);
            o->isSleeping = true;
            crate->setActive(true);
        }
        const float finishZ = std::sqrt(500.0f * 500.0f - spawn.y * spawn.y);
        finish = box("Finish", {0, 100, finishZ}, {600, 200, 10}, {}, true);
        finish->addComponent<C_Finisher>();
    }

    void clearScene() {
        const std::vector<GameObject*> roots = h.engine().activeScene().rootObjects();
        for (GameObject* o : roots) GameObject::destroyImmediate(o);
        h.frames(1);
    }

    C_CarController* spawnVehicle(const GameObject& tmpl) {
        const Quat facing = Quat::euler(kSlope, 0, 0);
        GameObject* v =
            GameObject::instantiate(tmpl, spawn + facing * Vec3(0, 0.15f, 2.0f), facing);
        auto* car = v->getComponent<C_CarController>();
        car->isControllable = false;
        car->rigid->setMaxAngularVelocity(10.0f);
        car->rigid->setConstraints(RigidbodyConstraints::FreezePositionX |
                                   RigidbodyConstraints::FreezeRotationY |
                                   RigidbodyConstraints::FreezeRotationZ);
        return car;
    }

    // Spawns the vehicle at these upgrade levels, parks it on the ramp and starts the run.
    SessionStandIn* startRun(const GameObject& tmpl, int engineLevel, int boostLevel) {
        prefs::setInt("_EngineLevel", engineLevel);
        prefs::setInt("_BoostLevel", boostLevel);
        C_CarController* car = spawnVehicle(tmpl);
        auto* session = GameObject::create("Session")->addComponent<SessionStandIn>();
        session->car = car;
        session->hook();
        h.seconds(0.5);              // parked on the ramp
        car->isControllable = true;  // StartGame
        return session;
    }

    // The level is loaded afresh for every run, as the game does.
    void reloadLevel() {
        clearScene();
        buildLevel();
    }

    RunResult run(const GameObject& tmpl, int upgradeLevel) {
        SessionStandIn* session = startRun(tmpl, upgradeLevel, upgradeLevel);
        C_CarController* car = session->car.get();
        const Vec3 launchPosition = car->transform().position();
        const double started = time::gameTime();
        RunResult r;
        h.until(
            [&] {
                const float d = distance(car->transform().position(), launchPosition);
                r.furthestFromSpawn = std::max(r.furthestFromSpawn, d);
                r.highest = std::max(r.highest, car->transform().position().y);
                return session->finished();
            },
            60.0);
        r.launchSpeed = session->launchSpeed;
        r.fromLip = distance(car->transform().position(), lip);
        r.fromSpawn = distance(car->transform().position(), launchPosition);
        r.completed = session->gameCompleted;
        r.crashed = car->isCrashed;
        r.crashScore = car->crashScore;
        r.seconds = static_cast<float>(time::gameTime() - started);
        return r;
    }

    // Launch speed at an engine level (boost at 0): the run stops at the lip.
    float launchSpeedAt(const GameObject& tmpl, int engineLevel) {
        SessionStandIn* session = startRun(tmpl, engineLevel, 0);
        h.until([&] { return session->launches > 0; }, 40.0);
        return session->launchSpeed;
    }

    Vec3 spawn, lip;
    GameObject* finish = nullptr;
};

TEST_F(VehicleRun, EveryCatalogueVehicleIsAWholeVehicle) {
    C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    ASSERT_NE(catalogue, nullptr);
    ASSERT_EQ(catalogue->vehicles.size(), 6u);
    const int player = layers::nameToLayer("PlayerVehicle");
    const int wheelLayer = layers::nameToLayer("WheelCollider");
    float x = 0;
    for (const auto& entry : catalogue->vehicles) {
        ASSERT_TRUE(entry.carController);
        SCOPED_TRACE(entry.carController->name());
        GameObject* v =
            GameObject::instantiate(*entry.carController, {x += 20, 1, 0}, Quat::identity());
        auto* car = v->getComponent<C_CarController>();
        ASSERT_NE(car, nullptr);
        EXPECT_NE(v->getComponent<Checkrotation>(), nullptr);
        ASSERT_TRUE(car->rigid);
        EXPECT_GE(car->rigid->mass(), 1000.0f);
        ASSERT_TRUE(car->COM);
        EXPECT_TRUE(car->COM->transform().isChildOf(&v->transform()));
        ASSERT_EQ(car->wheels.size(), 4u);
        for (auto& w : car->wheels) {
            ASSERT_TRUE(w.wheelCollider);
            ASSERT_TRUE(w.wheelModel);
            EXPECT_TRUE(w.wheelCollider->transform().isChildOf(&v->transform()));
            EXPECT_EQ(w.wheelCollider->gameObject().layer(), wheelLayer);
            EXPECT_TRUE(w.particles);  // wheel dust cloned from the effect template
        }
        EXPECT_EQ(v->layer(), player);
        EXPECT_EQ(v->tag(), "Player");
        EXPECT_TRUE(car->engineSource);
        EXPECT_TRUE(car->windClipSource);
        EXPECT_TRUE(car->nosClipSource);
        EXPECT_TRUE(car->skidSource);
        EXPECT_TRUE(car->engineStartClip);
        EXPECT_EQ(car->crashClip.size(), 4u);
        EXPECT_EQ(car->boostParticles.size(), 2u);
        EXPECT_EQ(car->contactParticles.size(), 2u);
        EXPECT_TRUE(car->speedingParticles);
        EXPECT_EQ(car->Smokeparticles.size(), 1u);
        ASSERT_EQ(car->detachableFixedJoints.size(), 1u);
        EXPECT_TRUE(car->detachableFixedJoints[0].joint);
        ASSERT_EQ(car->detachableJoints.size(), 1u);
        EXPECT_TRUE(car->detachableJoints[0].joint);
        EXPECT_GT(car->detachableJoints[0].strength, 0);
        EXPECT_FALSE(car->deformableMeshFilters.empty());
        for (auto& m : car->deformableMeshFilters) EXPECT_TRUE(m && m->mesh);
        EXPECT_TRUE(car->skidmarks);
    }
    for (const auto& line : h.log().lines()) EXPECT_NE(line.level, log::Level::Error) << line.text;
}

// A hit on the front, the side or the top of every catalogue vehicle dents its model there, on
// that vehicle only: a model too coarse to move, or a mesh shared between vehicles, would show
// no dent or dent them all.
TEST_F(VehicleRun, EveryCatalogueVehicleDentsWhereItIsHitAndOnlyThere) {
    C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    ASSERT_NE(catalogue, nullptr);
    GameObject* wall = box("Wall", {0, -50, 0}, {2, 2, 1});
    float x = 0;
    for (const auto& entry : catalogue->vehicles) {
        ASSERT_TRUE(entry.carController);
        SCOPED_TRACE(entry.carController->name());
        struct Side {
            const char* name;
            Vec3 axis;
        };
        for (const Side& side : {Side{"front", Vec3::forward()}, Side{"side", Vec3::right()},
                                 Side{"top", Vec3::up()}}) {
            SCOPED_TRACE(side.name);
            GameObject* v =
                GameObject::instantiate(*entry.carController, {x += 20, 1, 0}, Quat::identity());
            GameObject* other =
                GameObject::instantiate(*entry.carController, {x += 20, 1, 0}, Quat::identity());
            auto* car = v->getComponent<C_CarController>();
            ASSERT_FALSE(car->deformableMeshFilters.empty());
            render::MeshRenderer& shell = *car->deformableMeshFilters[0];
            ASSERT_TRUE(shell.mesh);
            const std::vector<Vec3> before = shell.mesh->vertices();
            const std::vector<Vec3> otherBefore =
                other->getComponent<C_CarController>()->deformableMeshFilters[0]->mesh->vertices();
            // Hit the outermost point of the model on that side, 20 m/s straight into it. A hit
            // from above carries no dent by rule, so the top is hit from the front at roof height.
            size_t far = 0;
            for (size_t i = 0; i < before.size(); ++i)
                if (dot(before[i], side.axis) > dot(before[far], side.axis)) far = i;
            const Vec3 hitAxis = side.axis == Vec3::up() ? Vec3::forward() : side.axis;
            const Vec3 point = shell.transform().transformPoint(before[far]);
            car->onCollisionEnter(collisionWith(*wall,
                                                -(v->transform().rotation() * hitAxis) * 20.0f,
                                                point, -(v->transform().rotation() * hitAxis)));
            const std::vector<Vec3>& after = shell.mesh->vertices();
            ASSERT_EQ(after.size(), before.size());
            int moved = 0;
            float deepest = 0;
            for (size_t i = 0; i < after.size(); ++i) {
                const float d = distance(after[i], before[i]);
                if (d > 0.02f) ++moved;
                deepest = std::max(deepest, d);
            }
            EXPECT_GE(moved, 8) << "too few vertices near the hit to show a dent";
            EXPECT_GT(deepest, 0.15f);
            EXPECT_LE(deepest, 0.5f + 1e-4f);
            EXPECT_EQ(
                other->getComponent<C_CarController>()->deformableMeshFilters[0]->mesh->vertices(),
                otherBefore);
            GameObject::destroyImmediate(v);
            GameObject::destroyImmediate(other);
        }
    }
}

TEST_F(VehicleRun, DrivenVehicleStaysUprightAndAccelerates) {
    box("Ground", {0, -0.5f, 0}, {40, 1, 400});
    C_CarController* car = makeCar({0, 0.2f, -150});
    session.gas = 1.0f;
    h.seconds(0.5);
    const float z0 = car->transform().position().z;
    h.seconds(3.0);
    EXPECT_GT(car->transform().position().z - z0, 5.0f);
    EXPECT_GT(car->speed, 10.0f);
    const Vec3 e = car->transform().eulerAngles();
    EXPECT_NEAR(wrapAngle180(e.y), 0.0f, 0.01f);
    EXPECT_NEAR(wrapAngle180(e.z), 0.0f, 0.01f);
    // Wheel models sit on the ground under their colliders.
    for (auto& w : car->wheels)
        EXPECT_NEAR(w.wheelModel->transform().position().y, w.wheelCollider->radius, 0.05f);
}

TEST_F(VehicleRun, BalanceOfTheAuthoredVehicles) {
    buildLevel();
    C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    ASSERT_NE(catalogue, nullptr);
    for (const auto& entry : catalogue->vehicles) {
        ASSERT_TRUE(entry.carController);
        const std::string name = entry.carController->name();
        SCOPED_TRACE(name);
        for (int level : {0, 100}) {
            const RunResult r = run(*entry.carController, level);
            std::printf(
                "[balance] %-12s level %3d: launch %5.1f km/h, rest %6.1f m from the lip, "
                "%6.1f m from the spawn (furthest %6.1f, highest %5.1f), crash score %3d, %s, "
                "%s, %.1f s\n",
                name.c_str(), level, r.launchSpeed, r.fromLip, r.fromSpawn, r.furthestFromSpawn,
                r.highest, r.crashScore, r.completed ? "finished" : "not finished",
                r.crashed ? "crashed" : "not crashed", r.seconds);
            EXPECT_TRUE(r.crashed);
            if (level == 0) {
                EXPECT_GE(r.launchSpeed, 50.0f);
                EXPECT_GE(r.fromLip, 80.0f);
                EXPECT_FALSE(r.completed);
            } else {
                EXPECT_TRUE(r.completed);
            }
            reloadLevel();
        }
    }
}

TEST_F(VehicleRun, EngineUpgradesKeepRaisingTheLaunchSpeedThroughTheirFirstHalf) {
    // Torque past the tyres' grip only spins the wheels: a vehicle tuned that way stops gaining
    // (or loses) launch speed after its first few engine levels, and the upgrades the player buys
    // do nothing.
    buildLevel();
    C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    ASSERT_NE(catalogue, nullptr);
    for (const auto& entry : catalogue->vehicles) {
        ASSERT_TRUE(entry.carController);
        const std::string name = entry.carController->name();
        SCOPED_TRACE(name);
        std::vector<std::pair<int, float>> speeds;
        for (int level : {0, 20, 40, 60, 100}) {
            speeds.emplace_back(level, launchSpeedAt(*entry.carController, level));
            reloadLevel();
        }
        std::string line;
        for (auto& [level, v] : speeds)
            line += " L" + std::to_string(level) + " " + std::to_string(static_cast<int>(v));
        std::printf("[engine] %-12s%s\n", name.c_str(), line.c_str());
        float best = 0;
        for (auto& [level, v] : speeds) {
            EXPECT_GE(v, best * 0.95f) << "level " << level;  // no drop as the engine grows
            best = std::max(best, v);
        }
        EXPECT_GE(speeds[2].second, speeds[1].second * 1.1f);  // level 40 still gains on 20
        EXPECT_GE(speeds[2].second, speeds[0].second * 1.4f);
    }
}

}  // namespace
}  // namespace wf::test
