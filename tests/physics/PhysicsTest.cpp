#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/internal/Server.h"

using namespace wf;

namespace {

// Counts what an object hears and lets a test react inside the handlers.
class Recorder : public Component {
    WF_COMPONENT(Recorder)
public:
    int enters = 0, stays = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
    Vec3 relativeVelocity, normal, impulse;
    Collider* other = nullptr;
    Collider* self = nullptr;
    Collider* triggerOther = nullptr;
    std::function<void(const Collision&)> onEnter;
    std::function<void()> onStep;

    void fixedUpdate() override {
        if (onStep) onStep();
    }
    void onCollisionEnter(const Collision& c) override {
        ++enters;
        relativeVelocity = c.relativeVelocity;
        impulse = c.impulse;
        normal = c.contactCount() > 0 ? c.getContact(0).normal : Vec3{};
        other = c.collider;
        self = c.thisCollider;
        if (onEnter) onEnter(c);
    }
    void onCollisionStay(const Collision&) override { ++stays; }
    void onCollisionExit(const Collision&) override { ++exits; }
    void onTriggerEnter(Collider& c) override {
        ++triggerEnters;
        triggerOther = &c;
    }
    void onTriggerExit(Collider&) override { ++triggerExits; }
};

class BreakListener : public Component, public JointBreakListener {
    WF_COMPONENT(BreakListener)
public:
    int breaks = 0;
    float force = 0;
    void onJointBreak(float f) override {
        ++breaks;
        force = f;
    }
};

// One physics step per frame keeps the step counts of the tests readable.
test::HarnessOptions stepFrames() {
    test::HarnessOptions o;
    o.frameTime = 0.02;
    return o;
}

struct PhysicsTest : ::testing::Test {
    test::Harness h{stepFrames()};
    PhysicsSystem physics{h.engine()};

    GameObject* box(const std::string& name, Vec3 pos, Vec3 size, float mass,
                    GameObject* parent = nullptr) {
        GameObject* o = h.make(name, parent);
        o->transform().setPosition(pos);
        o->addComponent<BoxCollider>()->setSize(size);
        if (mass > 0) o->addComponent<Rigidbody>()->setMass(mass);
        return o;
    }
    GameObject* sphere(const std::string& name, Vec3 pos, float radius, float mass) {
        GameObject* o = h.make(name);
        o->transform().setPosition(pos);
        o->addComponent<SphereCollider>()->setRadius(radius);
        if (mass > 0) o->addComponent<Rigidbody>()->setMass(mass);
        return o;
    }
    GameObject* ground() { return box("Ground", {0, -0.5f, 0}, {200, 1, 200}, 0); }
};

// ---- motion --------------------------------------------------------------------------------

TEST_F(PhysicsTest, FallsUnderGravityAndGravityIsSettable) {
    EXPECT_EQ(Physics::gravity(), Vec3(0, -9.81f, 0));
    GameObject* a = sphere("A", {0, 100, 0}, 0.5f, 1);
    h.seconds(1.0);
    float fallen = 100.0f - a->transform().position().y;
    EXPECT_NEAR(fallen, 4.9f, 0.15f);
    EXPECT_NEAR(a->getComponent<Rigidbody>()->velocity().y, -9.81f, 0.1f);

    Physics::setGravity({0, 0, 0});
    a->getComponent<Rigidbody>()->setVelocity({});
    Vec3 before = a->transform().position();
    h.seconds(0.5);
    EXPECT_NEAR(distance(a->transform().position(), before), 0.0f, 1e-4f);

    // Setting the same gravity again leaves resting bodies asleep; a new gravity wakes them.
    auto* rb = a->getComponent<Rigidbody>();
    rb->sleep();
    h.frames(2);
    Physics::setGravity({0, 0, 0});
    h.frames(2);
    EXPECT_TRUE(rb->isSleeping());
    Physics::setGravity({0, -9.81f, 0});
    h.frames(2);
    EXPECT_FALSE(rb->isSleeping());
    EXPECT_LT(rb->velocity().y, 0.0f);
}

TEST_F(PhysicsTest, DragDampsLikeOneOverOnePlusDragDt) {
    Physics::setGravity({0, 0, 0});
    GameObject* a = sphere("A", {0, 0, 0}, 0.5f, 1);
    auto* rb = a->getComponent<Rigidbody>();
    rb->setDrag(2.0f);
    rb->setVelocity({10, 0, 0});
    h.frames(10);
    EXPECT_NEAR(rb->velocity().x, 10.0f * std::pow(1.0f / 1.04f, 10.0f), 0.05f);
}

TEST_F(PhysicsTest, FrozenAxesHoldUntilReleased) {
    Physics::setGravity({0, 0, 0});
    GameObject* a = box("A", {0, 1, 0}, {1, 1, 1}, 10);
    auto* rb = a->getComponent<Rigidbody>();
    rb->setConstraints(RigidbodyConstraints::FreezePositionX |
                       RigidbodyConstraints::FreezeRotationY |
                       RigidbodyConstraints::FreezeRotationZ);
    auto* push = a->addComponent<Recorder>();
    push->onStep = [rb] {
        rb->addForce({50, 0, 20});
        rb->addTorque({0, 30, 30});
    };
    h.seconds(1.0);
    EXPECT_NEAR(a->transform().position().x, 0.0f, 1e-4f);
    EXPECT_GT(a->transform().position().z, 0.5f);  // the free axis moves
    EXPECT_NEAR(rb->angularVelocity().y, 0.0f, 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().z, 0.0f, 1e-4f);
    EXPECT_NEAR(angleBetween(a->transform().rotation(), Quat::identity()), 0.0f, 0.01f);

    rb->setConstraints(RigidbodyConstraints::None);
    h.seconds(0.5);
    EXPECT_GT(a->transform().position().x, 0.5f);
    EXPECT_GT(std::fabs(rb->angularVelocity().y), 0.1f);
}

TEST_F(PhysicsTest, ForceModesScaleByMassAndStep) {
    Physics::setGravity({0, 0, 0});
    struct Case {
        ForceMode mode;
        float expected;  // velocity after one step of a push of 10 on a 2 kg body
    } cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
                 {ForceMode::Acceleration, 10.0f * 0.02f},
                 {ForceMode::Impulse, 10.0f / 2},
                 {ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        GameObject* a = sphere("A", {0, 0, 0}, 0.5f, 2);
        auto* rb = a->getComponent<Rigidbody>();
        rb->addForce({10, 0, 0}, c.mode);
        h.frames(1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
        GameObject::destroy(a);
        h.frames(1);
    }
}

TEST_F(PhysicsTest, CentreOfMassChangesTakeEffect) {
    Physics::setGravity({0, 0, 0});
    GameObject* a = box("A", {0, 0, 0}, {2, 1, 1}, 1);
    auto* rb = a->getComponent<Rigidbody>();
    // A push through the object's origin does not turn it while the centre is there.
    rb->addForceAtPosition({0, 10, 0}, a->transform().position(), ForceMode::Impulse);
    h.frames(1);
    EXPECT_NEAR(rb->angularVelocity().length(), 0.0f, 1e-4f);

    rb->setVelocity({});
    Vec3 before = a->transform().position();
    rb->setCenterOfMass({0.5f, 0, 0});
    h.frames(1);
    EXPECT_NEAR(distance(rb->worldCenterOfMass(), a->transform().transformPoint({0.5f, 0, 0})),
                0.0f, 1e-4f);
    EXPECT_NEAR(distance(a->transform().position(), before), 0.0f, 1e-4f);  // no jump
    rb->addForceAtPosition({0, 10, 0}, a->transform().position(), ForceMode::Impulse);
    h.frames(1);
    EXPECT_GT(std::fabs(rb->angularVelocity().z), 0.5f);
}

TEST_F(PhysicsTest, AutomaticCentreOfMassFollowsChildColliders) {
    GameObject* a = h.make("Body");
    a->addComponent<Rigidbody>();
    box("Left", {-1, 0, 0}, {1, 1, 1}, 0, a);
    box("Right", {3, 0, 0}, {1, 1, 1}, 0, a);
    h.frames(1);
    EXPECT_NEAR(a->getComponent<Rigidbody>()->centerOfMass().x, 1.0f, 1e-4f);
    EXPECT_EQ(
        a->transform().find("Left")->gameObject().getComponent<Collider>()->attachedRigidbody(),
        a->getComponent<Rigidbody>());
}

TEST_F(PhysicsTest, MasslessDynamicBodyIsKinematicWithAnError) {
    GameObject* a = sphere("A", {0, 10, 0}, 0.5f, 1);
    a->getComponent<Rigidbody>()->setMass(0);
    h.seconds(0.5);
    EXPECT_TRUE(h.log().containsError("simulated as kinematic"));
    EXPECT_NEAR(a->transform().position().y, 10.0f, 1e-4f);
    a->getComponent<Rigidbody>()->setMass(1);
    h.seconds(0.5);
    EXPECT_LT(a->transform().position().y, 9.0f);
}

TEST_F(PhysicsTest, NonFiniteInputsAreDroppedWithAnError) {
    GameObject* a = sphere("A", {0, 10, 0}, 0.5f, 1);
    auto* rb = a->getComponent<Rigidbody>();
    h.frames(1);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"addForce",
         [&] {
             rb->addForce({nan, 0, 0});
         }},
        {"addForceAtPosition",
         [&] {
             rb->addForceAtPosition({0, 1, 0}, {inf, 0, 0});
         }},
        {"addTorque",
         [&] {
             rb->addTorque({0, nan, 0}, ForceMode::Impulse);
         }},
        {"setVelocity",
         [&] {
             rb->setVelocity({0, inf, 0});
         }},
        {"setPosition",
         [&] {
             rb->setPosition({nan, nan, nan});
         }},
        {"movePosition",
         [&] {
             rb->movePosition({0, nan, 0});
         }},
    };
    for (auto& [what, call] : calls) {
        h.seconds(1.1);  // past the one-line-per-second limit
        h.log().clear();
        call();
        h.frames(1);
        EXPECT_TRUE(h.log().containsError(std::string("Rigidbody.") + what)) << what;
        EXPECT_TRUE(a->transform().position().isFinite()) << what;
        EXPECT_TRUE(rb->velocity().isFinite()) << what;
        EXPECT_TRUE(rb->angularVelocity().isFinite()) << what;
    }
    // A flood of bad input writes one line per second, not one per call.
    h.seconds(1.1);
    h.log().clear();
    for (int i = 0; i < 50; ++i) rb->addForce({nan, 0, 0});
    EXPECT_EQ(h.log().count("Rigidbody.addForce"), 1);
}

// ---- sleep ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, SleepingBodyStaysAsleepUntilHit) {
    ground();
    GameObject* target = box("Target", {0, 5, 0}, {1, 1, 1}, 5);
    target->getComponent<Rigidbody>()->sleep();  // before it was ever simulated
    h.seconds(1.0);
    EXPECT_TRUE(target->getComponent<Rigidbody>()->isSleeping());
    EXPECT_NEAR(target->transform().position().y, 5.0f, 1e-5f);

    sphere("Ball", {0, 8, 0}, 0.3f, 5);
    h.seconds(2.0);
    EXPECT_LT(target->transform().position().y, 1.0f);  // woken by the hit, then fell
}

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

// ---- handlers that change the world ------------------------------------------------------

TEST_F(PhysicsTest, HandlersMayDestroyDeactivateOrChangeBodiesSafely) {
    GameObject* g = ground();
    std::vector<GameObject*> balls;
    for (int i = 0; i < 6; ++i) {
        // Ball 1 lands a few steps before the others, which land together.
        float y = i == 1 ? 0.8f : 1.0f;
        balls.push_back(sphere("Ball" + std::to_string(i), {i * 1.5f, y, 0}, 0.5f, 1));
    }
    Ref<GameObject> groundRef(g);
    // The first impact removes the ground under everyone, right inside the handler.
    balls[0]->addComponent<Recorder>()->onEnter = [&](const Collision& c) {
        GameObject::destroyImmediate(c.gameObject);
        GameObject::destroyImmediate(balls[0]);
    };
    balls[1]->addComponent<Recorder>()->onEnter = [&](const Collision&) {
        balls[2]->setActive(false);
        balls[3]->getComponent<Rigidbody>()->setKinematic(true);
        GameObject::destroy(balls[4]);
    };
    balls[3]->addComponent<Recorder>()->onEnter = [&](const Collision& c) {
        if (c.rigidbody) c.rigidbody->setKinematic(!c.rigidbody->isKinematic());
    };
    balls[5]->addComponent<Recorder>();
    h.seconds(2.0);
    EXPECT_FALSE(groundRef);
    EXPECT_LT(balls[5]->transform().position().y, -2.0f);  // nothing left to stand on
    EXPECT_FALSE(balls[2]->activeSelf());
    EXPECT_TRUE(balls[3]->getComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(h.log().containsError("physics:"));
}

TEST_F(PhysicsTest, PicksUpBodiesCreatedChangedAndReparentedAtAnyTime) {
    ground();
    GameObject* a = box("A", {0, 0.5f, 0}, {1, 1, 1}, 1);
    h.seconds(0.5);
    // A collider added to a live body joins its shape.
    GameObject* post = box("Post", {0, 2, 0}, {0.2f, 2, 0.2f}, 0, a);
    h.frames(1);
    EXPECT_EQ(post->getComponent<Collider>()->attachedRigidbody(), a->getComponent<Rigidbody>());
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, Vec3::down(), hit));
    EXPECT_EQ(hit.collider, post->getComponent<Collider>());

    // Reparented to the world it becomes static and stays where it is.
    post->transform().setParent(nullptr);
    h.frames(1);
    EXPECT_EQ(post->getComponent<Collider>()->attachedRigidbody(), nullptr);
    Vec3 left = post->transform().position();
    a->getComponent<Rigidbody>()->setVelocity({5, 0, 0});
    h.seconds(1.0);
    EXPECT_NEAR(distance(post->transform().position(), left), 0.0f, 1e-5f);

    // Disabled colliders stop colliding; destroyed bodies leave the world.
    a->getComponent<Collider>()->setEnabled(false);
    h.seconds(1.0);
    EXPECT_LT(a->transform().position().y, -1.0f);
    GameObject::destroy(a);
    h.frames(1);
    EXPECT_EQ(physics.stats().bodies, 0);
}

TEST_F(PhysicsTest, SceneLoadRemovesBodiesOfTheOldScene) {
    h.loadBuiltScene("One", [this](Scene&) {
        ground();
        for (int i = 0; i < 5; ++i) sphere("S", {0, 1.0f + i, 0}, 0.4f, 1);
        return true;
    });
    h.seconds(0.5);
    EXPECT_EQ(physics.stats().bodies, 5);
    h.loadBuiltScene("Two", [this](Scene&) {
        sphere("T", {0, 5, 0}, 0.4f, 1);
        return true;
    });
    h.seconds(0.5);
    EXPECT_EQ(physics.stats().bodies, 1);
    EXPECT_EQ(physics.stats().colliders, 1);
}

TEST_F(PhysicsTest, KinematicBodyMovedByMovePositionPushesDynamicBodies) {
    ground();
    GameObject* ball = sphere("Ball", {0, 0.5f, 0}, 0.5f, 1);
    GameObject* paddle = box("Paddle", {-3, 0.5f, 0}, {0.5f, 1, 2}, 1);
    auto* rb = paddle->getComponent<Rigidbody>();
    rb->setKinematic(true);
    auto* mover = paddle->addComponent<Recorder>();
    mover->onStep = [rb] { rb->movePosition(rb->position() + Vec3(4.0f * 0.02f, 0, 0)); };
    h.seconds(1.5);
    EXPECT_NEAR(paddle->transform().position().x, -3.0f + 4.0f * 1.5f, 0.05f);
    EXPECT_NEAR(paddle->transform().position().y, 0.5f, 1e-4f);  // gravity does not move it
    EXPECT_GT(ball->transform().position().x, 3.0f);             // pushed ahead of it
}

// ---- joints --------------------------------------------------------------------------------

TEST_F(PhysicsTest, LockedJointHoldsThenBreaksOnceReleasedAndPulledBeyondItsStrength) {
    GameObject* part = box("Part", {0, 5, 0}, {0.3f, 0.3f, 0.3f}, 1);
    auto* rb = part->getComponent<Rigidbody>();
    auto* joint = part->addComponent<ConfigurableJoint>();
    for (int axis = 0; axis < 6; ++axis) joint->setMotion(axis, ConfigurableJointMotion::Locked);
    joint->setBreakForce(300);
    joint->setBreakTorque(300);
    auto* listener = part->addComponent<BreakListener>();
    float pull = 100;  // below the strength
    part->addComponent<Recorder>()->onStep = [&] { rb->addForce({0, pull, 0}); };
    h.seconds(1.0);
    EXPECT_NEAR(distance(part->transform().position(), Vec3(0, 5, 0)), 0.0f, 0.01f);
    EXPECT_NEAR(joint->currentForce().length(), pull - 9.81f, 5.0f);
    EXPECT_EQ(listener->breaks, 0);

    joint->setLinearLimit(0.05f);
    for (int axis = 0; axis < 3; ++axis) joint->setMotion(axis, ConfigurableJointMotion::Limited);
    pull = 2000;
    Ref<ConfigurableJoint> ref(joint);
    h.seconds(0.5);
    EXPECT_EQ(listener->breaks, 1);
    EXPECT_GT(listener->force, 300.0f);
    EXPECT_FALSE(ref);                                // gone
    EXPECT_GT(part->transform().position().y, 6.0f);  // free to fly off
}

TEST_F(PhysicsTest, ASimulatedChildBodyIsNotDraggedByItsMovingParent) {
    // A part left resting in the hierarchy of a vehicle that drives on: the part stays where
    // the physics put it, asleep, and the parent's motion does not teleport or wake it.
    ground();
    Physics::setGravity({0, -9.81f, 0});
    GameObject* car = box("Car", {0, 0.5f, 0}, {1, 1, 1}, 10);
    GameObject* part = box("Part", {5, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, 1, car);
    car->getComponent<Rigidbody>()->setInterpolation(RigidbodyInterpolation::Interpolate);
    h.seconds(3.0);
    auto* partBody = part->getComponent<Rigidbody>();
    ASSERT_TRUE(partBody->isSleeping());
    const Vec3 rest = part->transform().position();
    car->getComponent<Rigidbody>()->setVelocity({0, 0, 4});
    h.seconds(0.5);
    EXPECT_GT(car->transform().position().z, 1.0f);
    EXPECT_TRUE(partBody->isSleeping());
    h.seconds(0.1);  // the next steps take the part's pose from the physics again
    EXPECT_NEAR(distance(part->transform().position(), rest), 0.0f, 0.01f);
}

TEST_F(PhysicsTest, RestingBodiesSleepThroughRepeatedSameSettingsButWakeOnAChange) {
    // Contact handlers repeat settings on every contact; a repeat must not keep a resting pile
    // awake (and simulated) for the rest of the run.
    ground();
    GameObject* base = box("Base", {0, 0.5f, 0}, {1, 1, 1}, 10);
    GameObject* part = box("Part", {0, 1.25f, 0}, {0.5f, 0.5f, 0.5f}, 1);
    auto* rb = base->getComponent<Rigidbody>();
    auto* joint = part->addComponent<ConfigurableJoint>();
    joint->setConnectedBody(rb);
    for (int axis = 0; axis < 6; ++axis) joint->setMotion(axis, ConfigurableJointMotion::Locked);
    rb->setConstraints(RigidbodyConstraints::FreezeRotationY);
    rb->setCenterOfMass({0, -0.1f, 0});
    h.seconds(4.0);
    ASSERT_TRUE(rb->isSleeping());

    struct Case {
        const char* what;
        std::function<void()> same, change;
    } cases[] = {
        {"joint motion",
         [&] {
             for (int axis = 0; axis < 6; ++axis)
                 joint->setMotion(axis, ConfigurableJointMotion::Locked);
         },
         [&] { joint->setMotion(1, ConfigurableJointMotion::Free); }},
        {"constraints", [&] { rb->setConstraints(RigidbodyConstraints::FreezeRotationY); },
         [&] { rb->setConstraints(RigidbodyConstraints::None); }},
        {"gravity use", [&] { rb->setUseGravity(true); }, [&] { rb->setUseGravity(false); }},
        // A centre of mass read back through the world transform differs by float noise.
        {"centre of mass",
         [&, flip = 1.0f]() mutable {
             rb->setCenterOfMass({0, -0.1f + (flip = -flip) * 2e-5f, 0});
         },
         [&] {
             rb->setCenterOfMass({0, -0.3f, 0});
         }},
    };
    auto* repeat = part->addComponent<Recorder>();
    for (auto& c : cases) {
        rb->sleep();
        part->getComponent<Rigidbody>()->sleep();
        repeat->onStep = c.same;
        h.seconds(0.5);
        EXPECT_TRUE(rb->isSleeping()) << c.what;
        repeat->onStep = nullptr;
        c.change();
        h.frames(1);
        EXPECT_FALSE(rb->isSleeping()) << c.what;
        h.seconds(0.2);
    }
}

TEST_F(PhysicsTest, FixedJointHoldsTwoBodiesTogetherUntilDestroyed) {
    ground();
    GameObject* a = box("A", {0, 3, 0}, {1, 1, 1}, 10);
    GameObject* b = box("B", {0, 4.2f, 0}, {1, 1, 1}, 1);
    b->addComponent<FixedJoint>()->setConnectedBody(a->getComponent<Rigidbody>());
    a->getComponent<Rigidbody>()->setKinematic(true);
    h.seconds(1.0);
    EXPECT_NEAR(b->transform().position().y, 4.2f, 0.02f);
    GameObject::destroy(b->getComponent<FixedJoint>());
    h.seconds(1.0);
    EXPECT_NEAR(b->transform().position().y, 4.0f, 0.05f);  // dropped onto A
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

TEST(PhysicsInterpolation, InterpolatedBodiesMoveEveryRenderedFrame) {
    // 60 frames per second over 50 steps: some frames run no step.
    test::Harness h;
    PhysicsSystem physics{h.engine()};
    auto frozenFrames = [&](RigidbodyInterpolation mode) {
        GameObject* o = h.make("Ball");
        o->transform().setPosition({0, 100, 0});
        o->addComponent<SphereCollider>();
        auto* rb = o->addComponent<Rigidbody>();
        rb->setInterpolation(mode);
        rb->setUseGravity(false);
        rb->setVelocity({0, -5, 0});
        h.frames(3);
        int frozen = 0;
        float last = o->transform().position().y;
        for (int i = 0; i < 30; ++i) {
            h.frames(1);
            float y = o->transform().position().y;
            if (y == last) ++frozen;
            EXPECT_LE(y, last);
            last = y;
        }
        GameObject::destroy(o);
        h.frames(1);
        return frozen;
    };
    EXPECT_GT(frozenFrames(RigidbodyInterpolation::None), 0);
    EXPECT_EQ(frozenFrames(RigidbodyInterpolation::Interpolate), 0);
}

// ---- determinism -------------------------------------------------------------------------

TEST(PhysicsDeterminism, SameInputsGiveTheSameResult) {
    auto run = [] {
        test::Harness h{stepFrames()};
        PhysicsSystem physics{h.engine()};
        GameObject* g = h.make("Ground");
        g->transform().setPosition({0, -0.5f, 0});
        g->addComponent<BoxCollider>()->setSize({50, 1, 50});
        std::vector<GameObject*> bodies;
        for (int i = 0; i < 20; ++i) {
            GameObject* o = h.make("B");
            o->transform().setPosition({(i % 5) * 0.9f, 1.0f + i * 1.1f, (i / 5) * 0.3f});
            o->transform().setRotation(Quat::euler(i * 7.0f, i * 13.0f, 0));
            o->addComponent<BoxCollider>();
            o->addComponent<Rigidbody>()->setMass(1 + i % 3);
            bodies.push_back(o);
        }
        h.seconds(3.0);
        std::vector<float> state;
        for (GameObject* o : bodies) {
            Vec3 p = o->transform().position();
            Quat q = o->transform().rotation();
            state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return state;
    };
    EXPECT_EQ(run(), run());
}

}  // namespace

TEST_F(PhysicsTest, WhatTheGameChangesLaterReachesTheWorldAtTheNextStep) {
    // The world only looks at what changed: each of these changes, made after it has been
    // stepping a while, must still reach it.
    ground();
    GameObject* wall = box("Wall", {0, 1, 0}, {1, 2, 1}, 0);
    GameObject* holder = h.make("Holder");
    GameObject* post = box("Post", {5, 1, 0}, {1, 2, 1}, 0, holder);
    GameObject* crate = box("Crate", {-5, 0.5f, 0}, {1, 1, 1}, 1);
    h.seconds(1.0);
    crate->getComponent<Rigidbody>()->sleep();
    h.frames(1);

    auto hitAt = [](Vec3 from) {
        RaycastHit hit;
        return Physics::raycast(from, Vec3::down(), hit) && hit.point.y > 0.1f ? hit.collider
                                                                               : nullptr;
    };
    wall->transform().setPosition({0, 1, 10});       // a static collider moved
    holder->transform().setPosition({0, 0, 20});     // one moved by its parent
    crate->transform().setPosition({-5, 0.5f, 30});  // a sleeping body placed
    h.frames(1);
    EXPECT_EQ(hitAt({0, 10, 0}), nullptr);
    EXPECT_EQ(hitAt({0, 10, 10}), wall->getComponent<Collider>());
    EXPECT_EQ(hitAt({5, 10, 20}), post->getComponent<Collider>());
    EXPECT_EQ(hitAt({-5, 10, 30}), crate->getComponent<Collider>());

    // A layer changed late takes the collider off the rays that skip that layer.
    wall->setLayer(9);
    h.frames(1);
    RaycastHit hit;
    RaycastOptions skip9;
    skip9.layerMask = ~(1u << 9);
    EXPECT_FALSE(Physics::raycast({0, 10, 10}, Vec3::down(), hit, skip9) &&
                 hit.collider == wall->getComponent<Collider>());

    // Moved and then destroyed before the step: nothing of it is looked at again.
    crate->transform().setPosition({-5, 3, 30});
    post->transform().setPosition({5, 3, 20});
    GameObject::destroyImmediate(crate);
    GameObject::destroyImmediate(holder);
    h.frames(2);
    EXPECT_EQ(hitAt({-5, 10, 30}), nullptr);
    EXPECT_EQ(hitAt({5, 10, 20}), nullptr);
}

// ---- handles -------------------------------------------------------------------------------

TEST_F(PhysicsTest, CallsThroughAStaleHandleAreLoggedAndReachNothing) {
    GameObject* a = sphere("A", {0, 10, 0}, 0.5f, 1);
    auto* joint = a->addComponent<ConfigurableJoint>();
    h.frames(1);
    BodyId oldBody = a->getComponent<Rigidbody>()->handle();
    ColliderId oldCollider = a->getComponent<Collider>()->handle();
    JointId oldJoint = joint->handle();
    ASSERT_TRUE(oldBody && oldCollider && oldJoint);
    GameObject::destroyImmediate(a);

    // The new body takes the freed slot; the old handles must not reach it.
    GameObject* b = sphere("B", {5, 10, 0}, 0.5f, 1);
    auto* rb = b->getComponent<Rigidbody>();
    h.frames(1);
    ASSERT_EQ(rb->handle().slot, oldBody.slot);
    ASSERT_EQ(b->getComponent<Collider>()->handle().slot, oldCollider.slot);
    Vec3 before = b->transform().position();
    Vec3 velocityBefore = rb->velocity();

    namespace body = physics_detail::body;
    namespace collider = physics_detail::collider;
    namespace joints = physics_detail::joint;
    Vec3 far{100, 100, 100};
    Vec3 p;
    Quat q;
    Aabb box;
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"massChanged", [&] { body::massChanged(oldBody); }},
        {"settingsChanged", [&] { body::settingsChanged(oldBody, true); }},
        {"constraintsChanged",
         [&] { body::constraintsChanged(oldBody, RigidbodyConstraints::FreezeAll); }},
        {"centerOfMassChanged", [&] { body::centerOfMassChanged(oldBody, true, far); }},
        {"appliedCenterOfMass", [&] { EXPECT_FALSE(body::appliedCenterOfMass(oldBody, p)); }},
        {"worldCenterOfMass", [&] { EXPECT_FALSE(body::worldCenterOfMass(oldBody, p)); }},
        {"velocity", [&] { EXPECT_EQ(body::velocity(oldBody), Vec3{}); }},
        {"setVelocity", [&] { body::setVelocity(oldBody, far, RigidbodyConstraints::None); }},
        {"angularVelocity", [&] { EXPECT_EQ(body::angularVelocity(oldBody), Vec3{}); }},
        {"setAngularVelocity",
         [&] { body::setAngularVelocity(oldBody, far, RigidbodyConstraints::None, 7); }},
        {"pointVelocity", [&] { EXPECT_EQ(body::pointVelocity(oldBody, before), Vec3{}); }},
        {"pose", [&] { EXPECT_FALSE(body::pose(oldBody, p, q)); }},
        {"place", [&] { body::place(oldBody); }},
        {"queueMove", [&] { EXPECT_FALSE(body::queueMove(oldBody, &far, nullptr)); }},
        {"addForce", [&] { body::addForce(oldBody, far, ForceMode::Impulse, 1); }},
        {"addTorque", [&] { body::addTorque(oldBody, far, ForceMode::Impulse); }},
        {"addForceAtPosition",
         [&] { body::addForceAtPosition(oldBody, far, before, ForceMode::Impulse, 1); }},
        {"sleepState", [&] { EXPECT_EQ(body::sleepState(oldBody), -1); }},
        {"sleep", [&] { body::sleep(oldBody); }},
        {"wakeUp", [&] { body::wakeUp(oldBody); }},
        {"triggerChanged", [&] { collider::triggerChanged(oldCollider); }},
        {"shapeChanged", [&] { collider::shapeChanged(oldCollider); }},
        {"attachedBody", [&] { EXPECT_EQ(collider::attachedBody(oldCollider), nullptr); }},
        {"bounds", [&] { EXPECT_FALSE(collider::bounds(oldCollider, box)); }},
        {"framesChanged", [&] { joints::framesChanged(oldJoint, true); }},
        {"collisionChanged", [&] { joints::collisionChanged(oldJoint); }},
        {"limitsChanged", [&] { joints::limitsChanged(oldJoint); }},
    };
    for (const auto& [name, call] : calls) {
        int64_t stale = physics.stats().staleHandles;
        call();
        EXPECT_EQ(physics.stats().staleHandles, stale + 1) << name;
    }
    EXPECT_TRUE(h.log().containsError("stale body handle"));

    // B fell on as if nothing had been called.
    h.frames(1);
    EXPECT_NEAR(b->transform().position().x, before.x, 1e-5f);
    EXPECT_LT(rb->velocity().y, velocityBefore.y);
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-5f);
    EXPECT_FALSE(rb->isSleeping());
}
