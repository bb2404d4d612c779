// What meets what: contacts and triggers, layers, ray casts, triangle meshes and the wheels
// that ride on ray casts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PhysicsFixture.h"

namespace {

// ---- contacts ------------------------------------------------------------------------------

TEST_F(PhysicsTest, CollisionEnterReportsRelativeVelocityNormalAndBothSides) {
    GameObject* g = ground();
    auto* groundRec = g->addComponent<Recorder>();
    GameObject* ball = sphere("Ball", {0, 5.5f, 0}, 0.5f, 2);
    auto* ballRec = ball->addComponent<Recorder>();
    h.seconds(2.0);
    ASSERT_EQ(ballRec->enters, 1);
    ASSERT_EQ(groundRec->enters, 1);
    float impact = std::sqrt(2.0f * 9.81f * 5.0f);
    // The ground approaches the ball from below at the impact speed.
    EXPECT_NEAR(ballRec->relativeVelocity.y, impact, 0.5f);
    EXPECT_NEAR(groundRec->relativeVelocity.y, -impact, 0.5f);
    EXPECT_GT(ballRec->normal.y, 0.99f);
    EXPECT_LT(groundRec->normal.y, -0.99f);
    EXPECT_GT(ballRec->impulse.y, 0.0f);
    EXPECT_EQ(ballRec->other, g->getComponent<Collider>());
    EXPECT_EQ(groundRec->other, ball->getComponent<Collider>());
    EXPECT_GT(ballRec->stays, 0);
    EXPECT_EQ(ballRec->exits, 0);

    ball->getComponent<Rigidbody>()->setVelocity({0, 8, 0});
    h.seconds(0.3);
    EXPECT_EQ(ballRec->exits, 1);
    EXPECT_EQ(groundRec->exits, 1);
}

// Stays go only where a component may override onCollisionStay; one added later, on either
// side or on the body above a child collider, must hear them from its next step on.
TEST_F(PhysicsTest, StaysReachListenersAddedAfterNoneWasListening) {
    GameObject* g = ground();
    GameObject* body = h.make("Body");
    body->transform().setPosition({0, 0.5f, 0});
    auto* rb = body->addComponent<Rigidbody>();
    rb->setMass(5);
    box("Foot", {0, 0.5f, 0}, {1, 1, 1}, 0, body);
    auto restAwake = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            rb->wakeUp();
            h.frames(1);
        }
    };
    restAwake(25);  // resting on the ground, heard by no one

    struct Case {
        const char* where;
        GameObject* object;
    };
    for (const Case& c : {Case{"the body above the collider", body}, Case{"the ground", g}}) {
        SCOPED_TRACE(c.where);
        auto* rec = c.object->addComponent<Recorder>();
        restAwake(5);
        EXPECT_GE(rec->stays, 4);
        EXPECT_EQ(rec->enters, 0);  // the touch began long before
    }
}

TEST_F(PhysicsTest, ChildColliderHitReachesBodyAndChildObjects) {
    GameObject* g = ground();
    auto* groundRec = g->addComponent<Recorder>();
    GameObject* body = h.make("Body");
    body->transform().setPosition({0, 3, 0});
    body->addComponent<Rigidbody>()->setMass(5);
    auto* bodyRec = body->addComponent<Recorder>();
    box("Top", {0, 3.5f, 0}, {1, 0.5f, 1}, 0, body);
    GameObject* foot = box("Foot", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, 0, body);
    auto* footRec = foot->addComponent<Recorder>();
    h.seconds(2.0);
    EXPECT_EQ(bodyRec->enters, 1);
    EXPECT_EQ(footRec->enters, 1);
    EXPECT_EQ(footRec->self, foot->getComponent<Collider>());
    EXPECT_EQ(groundRec->other, foot->getComponent<Collider>());
}

TEST_F(PhysicsTest, TriggerEnterFiresOncePerEntryAndNotForStays) {
    ground();
    GameObject* zone = box("Zone", {0, 3, 0}, {4, 2, 4}, 0);
    zone->getComponent<Collider>()->setTrigger(true);
    auto* zoneRec = zone->addComponent<Recorder>();
    GameObject* ball = sphere("Ball", {0, 8, 0}, 0.3f, 1);
    auto* ballRec = ball->addComponent<Recorder>();
    h.seconds(0.9);  // falling through the zone
    EXPECT_EQ(zoneRec->triggerEnters, 1);
    EXPECT_EQ(ballRec->triggerEnters, 1);
    EXPECT_EQ(zoneRec->triggerOther, ball->getComponent<Collider>());
    EXPECT_EQ(ballRec->triggerOther, zone->getComponent<Collider>());
    h.seconds(2.0);  // resting on the ground below
    EXPECT_EQ(zoneRec->triggerEnters, 1);
    EXPECT_EQ(zoneRec->triggerExits, 1);
    EXPECT_EQ(zoneRec->enters, 0);  // a trigger never collides

    // Parked inside the zone: one entry, no repeats while it stays.
    ball->getComponent<Rigidbody>()->setUseGravity(false);
    ball->getComponent<Rigidbody>()->setPosition({0, 3, 0});
    ball->getComponent<Rigidbody>()->setVelocity({});
    h.seconds(1.0);
    EXPECT_EQ(zoneRec->triggerEnters, 2);
    EXPECT_EQ(ballRec->triggerEnters, 2);
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhatCollides) {
    ground()->setLayer(11);
    GameObject* ball = sphere("Ball", {0, 2, 0}, 0.5f, 1);
    ball->setLayer(8);
    Physics::ignoreLayerCollision(8, 11);
    EXPECT_FALSE(Physics::getLayerCollision(11, 8));
    h.seconds(1.0);
    EXPECT_LT(ball->transform().position().y, -1.0f);  // fell through

    // Changing the object's layer at run time takes effect at the next step.
    ball->getComponent<Rigidbody>()->setPosition({0, 2, 0});
    ball->getComponent<Rigidbody>()->setVelocity({});
    ball->setLayer(0);
    h.seconds(1.5);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, RaycastsSkipTriggersLayersAndFilteredHierarchies) {
    ground();
    GameObject* zone = box("Zone", {0, 5, 0}, {2, 2, 2}, 0);
    zone->getComponent<Collider>()->setTrigger(true);
    GameObject* car = h.make("Car");
    car->transform().setPosition({0, 2, 0});
    car->addComponent<Rigidbody>()->setKinematic(true);
    GameObject* roof = box("Roof", {0, 2.5f, 0}, {2, 0.2f, 2}, 0, car);
    box("Floor", {0, 1.5f, 0}, {2, 0.2f, 2}, 0, car);
    GameObject* hidden = box("Hidden", {0, 3.5f, 0}, {2, 0.2f, 2}, 0);
    hidden->setLayer(9);

    RaycastHit hit;
    Vec3 from{0, 10, 0};
    // Nearest solid hit, triggers ignored by default, the layer mask respected.
    ASSERT_TRUE(Physics::raycast(from, Vec3::down(), hit, 100, ~(1u << 9)));
    EXPECT_EQ(hit.collider, roof->getComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, car->getComponent<Rigidbody>());
    EXPECT_EQ(hit.transform, &car->transform());
    EXPECT_NEAR(hit.distance, 10 - 2.6f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);

    struct Case {
        const char* name;
        RaycastOptions options;
        const char* expected;  // object hit, or null for none
    };
    RaycastOptions base;
    base.maxDistance = 100;
    std::vector<Case> cases;
    cases.push_back({"all", base, "Zone"});
    cases.back().options.triggers = QueryTriggers::Collide;
    cases.push_back({"solid", base, "Hidden"});
    cases.push_back({"hierarchy", base, "Ground"});
    cases.back().options.ignoreHierarchy = &car->transform();
    cases.back().options.layerMask = ~(1u << 9);
    cases.push_back({"body", base, "Ground"});
    cases.back().options.ignoreBody = car->getComponent<Rigidbody>();
    cases.back().options.layerMask = ~(1u << 9);
    cases.push_back({"short", base, nullptr});
    cases.back().options.maxDistance = 5;
    cases.push_back({"filter", base, "Floor"});
    cases.back().options.layerMask = ~(1u << 9);
    cases.back().options.filter = [](const Collider& c, void*) {
        return c.gameObject().name() != "Roof";
    };
    for (const Case& c : cases) {
        RaycastHit r;
        bool any = Physics::raycast(from, Vec3::down(), r, c.options);
        if (!c.expected) {
            EXPECT_FALSE(any) << c.name;
        } else {
            ASSERT_TRUE(any) << c.name;
            EXPECT_EQ(r.collider->gameObject().name(), c.expected) << c.name;
        }
    }
    EXPECT_FALSE(Physics::raycast(from, {0, 0, 0}, hit));
    EXPECT_FALSE(Physics::raycast({NAN, 0, 0}, Vec3::down(), hit));
    EXPECT_TRUE(h.log().containsError("non-finite"));
}

TEST_F(PhysicsTest, RaysMeetTheExactFaceOfTurnedBoxesAndPassOutOfOnesTheyStartIn) {
    ground();
    GameObject* turned = box("Turned", {0, 1, 20}, {2, 2, 2}, 0);
    turned->transform().setRotation(Quat::euler(0, 30, 0));
    box("Around", {0, 4, -20}, {2, 2, 2}, 0);
    GameObject* mixed = h.make("Mixed");  // a body of a box and a sphere
    mixed->transform().setPosition({30, 1, 0});
    mixed->addComponent<Rigidbody>()->setKinematic(true);
    box("Block", {30, 1, 0}, {2, 2, 2}, 0, mixed);
    GameObject* ball = h.make("Ball", mixed);
    ball->transform().setPosition({30, 1, 3});
    ball->addComponent<SphereCollider>()->setRadius(0.5f);
    h.frames(1);

    struct Case {
        const char* name;
        Vec3 from, dir;
        const char* expected;
        float distance;
        Vec3 normal;  // compared up to the sign of x and z where the turn decides it
    } cases[] = {
        // A slanted ray onto the ground's top face.
        {"slanted", {0, 10, 0}, {1, -2, 0}, "Ground", 10.0f * std::sqrt(5.0f) / 2.0f, {0, 1, 0}},
        // Along -x onto a face turned 30 degrees: it is 1 / cos 30 from the centre.
        {"turned",
         {5, 1, 20},
         {-1, 0, 0},
         "Turned",
         5.0f - 1.0f / std::cos(30.0f * kDeg2Rad),
         {std::cos(30.0f * kDeg2Rad), 0, 0.5f}},
        // From inside a box: it is not hit, the ground below is.
        {"inside", {0, 4, -20}, {0, -1, 0}, "Ground", 4.0f, {0, 1, 0}},
        // The sphere of a body that also has a box.
        {"sphere child", {30, 5, 3}, {0, -1, 0}, "Ball", 3.5f, {0, 1, 0}},
        {"box child", {30, 5, 0}, {0, -1, 0}, "Block", 3.0f, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(c.from, c.dir, hit, 100)) << c.name;
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
        EXPECT_NEAR(std::fabs(hit.normal.x), std::fabs(c.normal.x), 2e-3f) << c.name;
        EXPECT_NEAR(hit.normal.y, c.normal.y, 2e-3f) << c.name;
        EXPECT_NEAR(std::fabs(hit.normal.z), std::fabs(c.normal.z), 2e-3f) << c.name;
        EXPECT_GT(dot(hit.normal, -c.dir), 0.0f) << c.name;  // faces the ray
        EXPECT_NEAR(distance(hit.point, c.from + c.dir.normalized() * hit.distance), 0.0f, 1e-3f)
            << c.name;
    }
}

TEST_F(PhysicsTest, StaticTriangleMeshCarriesBodiesAndBadMeshesAreLeftOut) {
    GameObject* floor = h.make("Floor");
    floor->addComponent<MeshCollider>()->setMesh(
        {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
    GameObject* ball = sphere("Ball", {0, 2, 0}, 0.5f, 1);
    h.seconds(1.5);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);

    GameObject* bad = h.make("Bad");
    bad->addComponent<MeshCollider>()->setMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 5});
    h.frames(1);
    EXPECT_TRUE(h.log().containsError("are not whole triangles"));
}

// ---- wheels --------------------------------------------------------------------------------

struct Vehicle {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {};
    float forwardSpeed() const { return dot(body->velocity(), root->transform().forward()); }
    void drive(float motor, float brake) {
        for (int i = 0; i < 4; ++i) {
            wheels[i]->motorTorque = i >= 2 ? motor : 0.0f;  // rear-wheel drive
            wheels[i]->brakeTorque = brake;
        }
    }
};

// A 1500 kg car on four wheels. `track` is the half distance between left and right wheels and
// `lift` raises the chassis: wheels wider than the chassis (0.9) or a chassis floor above the
// wheel centres let the ground reach into the wheels when the car lies on its side or belly.
// A `free` car may roll and yaw like a crashed one.
Vehicle makeVehicle(test::Harness& h, Vec3 position, Quat rotation, bool free = false,
                    float track = 0.8f, float lift = 0.0f) {
    Vehicle v;
    v.root = h.make("Car");
    v.root->transform().setPositionAndRotation(position, rotation);
    v.body = v.root->addComponent<Rigidbody>();
    v.body->setMass(1500);
    v.body->setMaxAngularVelocity(10);
    if (!free) {
        v.body->setConstraints(RigidbodyConstraints::FreezePositionX |
                               RigidbodyConstraints::FreezeRotationY |
                               RigidbodyConstraints::FreezeRotationZ);
    }
    auto* chassis = v.root->addComponent<BoxCollider>();
    chassis->setSize({1.8f, 0.6f, 4.0f});
    chassis->setCenter({0, 0.3f + lift, 0});
    const Vec3 spots[4] = {
        {-track, 0, 1.4f}, {track, 0, 1.4f}, {-track, 0, -1.4f}, {track, 0, -1.4f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = h.make("Wheel" + std::to_string(i), v.root);
        w->transform().setLocalPosition(spots[i]);
        auto* wc = w->addComponent<WheelCollider>();
        wc->radius = 0.4f;
        wc->suspensionDistance = 0.3f;
        wc->mass = 100;
        wc->configureVehicleSubsteps(10, 5, 5);
        v.wheels[i] = wc;
    }
    return v;
}

TEST_F(PhysicsTest, VehicleDrivesDownARampAndStopsUnderBrakes) {
    GameObject* ramp = box("Ramp", {0, 0, 0}, {20, 1, 300}, 0);
    Quat tilt = Quat::euler(20, 0, 0);  // positive pitch: the track descends along +z
    ramp->transform().setRotation(tilt);
    Vehicle car = makeVehicle(h, ramp->transform().transformPoint({0, 1.5f, -120}), tilt);
    EXPECT_EQ(car.wheels[0]->attachedRigidbody(), car.body);
    car.drive(0, 1000);
    h.seconds(2.0);  // parked on the slope with the brakes on
    EXPECT_LT(std::fabs(car.forwardSpeed()), 0.1f);
    for (auto* w : car.wheels) EXPECT_TRUE(w->isGrounded());
    Vec3 parked = car.root->transform().position();

    car.drive(1000, 0);
    h.seconds(2.0);
    float driven = car.forwardSpeed();
    // Gravity alone would give about 6 m/s after 2 s; the engine roughly doubles it.
    EXPECT_GT(driven, 9.0f);
    EXPECT_LT(driven, 16.0f);
    EXPECT_LT(car.root->transform().position().y, parked.y - 3.0f);
    EXPECT_GT(car.wheels[2]->rpm(), 100.0f);
    EXPECT_NEAR(car.root->transform().position().x, parked.x, 1e-3f);
    Vec3 e = car.root->transform().eulerAngles();
    EXPECT_NEAR(wrapAngle180(e.y), 0.0f, 0.01f);
    EXPECT_NEAR(wrapAngle180(e.z), 0.0f, 0.01f);

    car.drive(0, 1000);
    ASSERT_TRUE(h.until([&] { return std::fabs(car.forwardSpeed()) < 0.1f; }, 10.0));
    h.seconds(1.0);
    EXPECT_LT(std::fabs(car.forwardSpeed()), 0.1f);

    // The visible wheel sits on the ramp under the wheel.
    Vec3 pos;
    Quat rot;
    car.wheels[0]->getWorldPose(pos, rot);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->getGroundHit(hit));
    EXPECT_NEAR(distance(pos, hit.point), 0.4f, 0.02f);
    EXPECT_EQ(hit.collider, ramp->getComponent<Collider>());
    EXPECT_GT(hit.force, 3000.0f);
}

TEST_F(PhysicsTest, WheelsSlipWhenTorqueExceedsGrip) {
    ground();
    struct Case {
        float motor;
        float stiffness;
        bool spins;
    } cases[] = {{1000, 1.0f, false}, {10000, 1.0f, true}, {1000, 0.5f, true}};
    for (const Case& c : cases) {
        Vehicle car = makeVehicle(h, {0, 0.8f, 0}, Quat::identity());
        h.seconds(1.0);
        // Settled and asleep: driving wakes the whole car before any wheel runs, so the
        // undriven wheels carry it through that step too.
        EXPECT_TRUE(car.body->isSleeping());
        for (auto* w : car.wheels) {
            w->forwardFriction.stiffness = c.stiffness;
            w->sidewaysFriction.stiffness = c.stiffness;
        }
        car.drive(c.motor, 0);
        float maxSlip = 0;
        for (int i = 0; i < 25; ++i) {
            h.frames(1);
            WheelHit hit;
            if (car.wheels[2]->getGroundHit(hit))
                maxSlip = std::max(maxSlip, std::fabs(hit.forwardSlip));
        }
        if (c.spins)
            EXPECT_GT(maxSlip, 0.5f) << c.motor << " " << c.stiffness;
        else
            EXPECT_LT(maxSlip, 0.1f) << c.motor << " " << c.stiffness;
        EXPECT_GT(car.forwardSpeed(), 0.5f);
        GameObject::destroy(car.root);
        h.frames(1);
    }
}

// A crashed car must come to rest however it lands: the run ends only once it has stayed below
// 1 km/h for a while. Brakes on, as after a crash.
TEST_F(PhysicsTest, CrashedVehicleComesToRestHoweverItLands) {
    ground();
    struct Case {
        const char* name;
        Vec3 position;
        Vec3 euler;
        Vec3 velocity;
        Vec3 spin;
    } cases[] = {
        {"belly", {0, 2.5f, 0}, {0, 0, 0}, {0, -6, 0}, {}},
        {"roof", {0, 2.0f, 0}, {0, 0, 180}, {0, -3, 0}, {}},
        {"side", {0, 2.0f, 0}, {0, 0, 90}, {0, -3, 0}, {}},
        {"side, nose down", {0, 3.0f, 0}, {30, 0, 90}, {0, -4, 0}, {0.5f, 0, 0}},
        {"tumble", {0, 0.75f, 0}, {0, 0, 0}, {20, 0, 0}, {0, 0, -3}},
        {"tumble, slanted", {0, 0.75f, 0}, {0, 25, 0}, {20, 0, 0}, {0, 0, -4}},
    };
    const float kRest = 1.0f / 3.6f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vehicle car = makeVehicle(h, c.position, Quat::euler(c.euler.x, c.euler.y, c.euler.z), true,
                                  1.0f, 0.3f);
        car.drive(0, 2000);
        car.body->setVelocity(c.velocity);
        car.body->setAngularVelocity(c.spin);
        float lastMoving = 0, highest = 0;
        const int steps = 400;  // 8 s
        for (int i = 1; i <= steps; ++i) {
            h.frames(1);
            if (car.body->velocity().length() >= kRest) lastMoving = 0.02f * static_cast<float>(i);
            if (i > 50) highest = std::max(highest, car.root->transform().position().y);
        }
        std::printf("[settle] %-16s below 1 km/h from %.2f s\n", c.name, lastMoving);
        EXPECT_LT(lastMoving, 5.0f);
        // Lying still, not pushed up off the ground by its wheels.
        EXPECT_LT(highest, 2.5f);
        GameObject::destroy(car.root);
        h.frames(1);
    }
}

// Ground above a wheel's suspension origin (its centre at full compression), or around it, is
// the chassis' to meet: the wheel neither pushes the body out nor holds it.
TEST_F(PhysicsTest, GroundAboveTheWheelCarriesNothing) {
    box("Block", {0, -1.0f, 0}, {10, 2, 10}, 0);
    struct Case {
        const char* name;
        float roll;
    } cases[] = {{"upright", 0}, {"leaning", 60}, {"upside down", 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = h.make("Probe");
        // The wheel centre 0.1 m under the surface; upright, its top is still above it.
        o->transform().setPositionAndRotation({0, -0.1f, 0}, Quat::euler(0, 0, c.roll));
        auto* body = o->addComponent<Rigidbody>();
        body->setMass(500);
        body->setUseGravity(false);
        GameObject* w = h.make("Wheel", o);
        auto* wc = w->addComponent<WheelCollider>();
        wc->radius = 0.4f;
        wc->suspensionDistance = 0.3f;
        wc->brakeTorque = 500;
        h.seconds(0.5);
        EXPECT_LT(body->velocity().length(), 1e-3f);
        EXPECT_LT(body->angularVelocity().length(), 1e-3f);
        EXPECT_FALSE(wc->isGrounded());
        GameObject::destroy(o);
        h.frames(1);
    }
}

TEST_F(PhysicsTest, WheelWithoutBodyLogsOnceAndDoesNothing) {
    GameObject* w = h.make("LoneWheel");
    w->addComponent<WheelCollider>();
    h.seconds(0.2);
    EXPECT_EQ(h.log().count("has no Rigidbody"), 1);
    EXPECT_FALSE(w->getComponent<WheelCollider>()->isGrounded());
}

}  // namespace
