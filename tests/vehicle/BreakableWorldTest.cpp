// Obstacles, fragments, break-off pieces and the finish trigger.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "game/data/C_Settings.h"
#include "game/vehicle/BreakObjects.h"
#include "game/vehicle/C_Finisher.h"
#include "game/vehicle/C_Fragments.h"
#include "game/vehicle/C_Obstable.h"
#include "game/vehicle/SessionPort.h"

namespace wf::test {
namespace {

using BreakableWorld = VehicleTest;

// A crate: root with a body and a collider, one child with a collider.
GameObject* makeCrate(const std::string& name, Vec3 at, bool sleeping) {
    GameObject* root = GameObject::create(name);
    // Kept inactive until it is complete, so the obstacle component first runs with its body, its
    // colliders and the sleeping flag in place.
    root->setActive(false);
    root->transform().setPosition(at);
    root->addComponent<Rigidbody>()->setMass(40.0f);
    root->addComponent<BoxCollider>();
    GameObject* lid = GameObject::create("Lid", &root->transform());
    lid->transform().setLocalPosition({0, 0.55f, 0});
    lid->addComponent<BoxCollider>()->setSize({1, 0.1f, 1});
    auto* o = root->addComponent<C_Obstable>();
    o->isSleeping = sleeping;
    root->setActive(true);
    return root;
}

TEST_F(BreakableWorld, ObstaclesGoOnTheObstacleLayerOrReportWhyNot) {
    // Looked up by name, so the test does not depend on the layer's number.
    const int obstacle = layers::nameToLayer("Obstacle");
    struct Case {
        const char* layer;
        std::vector<const char*> errors;
        // Three outcomes: a known layer is applied, an empty name leaves the crate on its 5, and
        // an unknown name ends on layer 0.
        int expected;
    };
    const Case cases[] = {
        {"Obstacle", {}, obstacle},
        {"",
         {"Obstacle Layer is missing in Settings. Go to Wreckfield --> Edit Settings, and set "
          "the layer of Obstacle."},
         5},
        {"Rubble",
         {"Obstacle Layer selected in Settings doesn't exist on your Tags & Layers. Go to Edit --> "
          "Project Settings --> Tags & Layers, and create a new layer named ''Rubble''.",
          "From now on, ''Setting Tags and Layers'' disabled! You can enable this when you created "
          "this layer."},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        C_Settings::Instance()->obstacleLayer = c.layer;
        // The counts below must cover this case alone, and each expected message must appear
        // exactly once, not once per collider or child.
        h.log().clear();
        GameObject* crate = makeCrate("Crate", {0, 0.5f, 0}, false);
        // Layer 5 is none of the values the component would assign, so the case that leaves the
        // layer alone can be told apart. The lid gets it too, because the layer has to reach the
        // children.
        crate->setLayer(5);
        crate->transform().find("Lid")->gameObject().setLayer(5);
        h.frames(1);  // layers are set just before the first frame
        for (const char* e : c.errors) EXPECT_EQ(h.log().count(e), 1) << e;
        if (c.errors.empty()) {
            for (const auto& line : h.log().lines()) EXPECT_NE(line.level, log::Level::Error);
        }
        EXPECT_EQ(crate->layer(), c.expected);
        EXPECT_EQ(crate->transform().find("Lid")->gameObject().layer(), c.expected);
        GameObject::destroyImmediate(crate);
        // Drops the edited settings so that neither this layer name nor the option the third case
        // reports as disabled carries over.
        C_Settings::ForgetInstance();
    }
}

TEST_F(BreakableWorld, ASleepingObstacleWaitsUntilItIsHit) {
    // The ground's top is at y = 0, as it is 1 thick and centred at -0.5.
    box("Ground", {0, -0.5f, 0}, {100, 1, 100});
    GameObject* asleep = makeCrate("Asleep", {0, 3, 0}, true);
    GameObject* awake = makeCrate("Awake", {5, 3, 0}, false);
    // The second crate is the control: it shows that one second is long enough to fall, so the
    // first one staying at 3 is not just a lack of time.
    h.seconds(1.0);
    EXPECT_NEAR(asleep->transform().position().y, 3.0f, 1e-3f);
    EXPECT_LT(awake->transform().position().y, 1.0f);
}

TEST_F(BreakableWorld, FragmentsWakeAtFiveCentimetresPerSecondUnlessHitByFragments) {
    const int fragmentLayer = layers::nameToLayer("Fragment");
    ASSERT_GE(fragmentLayer, 0);
    GameObject* rock = box("Rock", {0, 5, 0}, {1, 1, 1});
    GameObject* shard = box("Shard", {0, 8, 0}, {1, 1, 1});
    shard->setLayer(fragmentLayer);
    struct Case {
        GameObject* other;
        float speed;
        bool wakes;
    };
    // The limit itself counts, so 0.05 wakes a fragment and 0.049 does not. Another fragment never
    // wakes one, even at 20, which keeps a pile from setting itself off.
    const Case cases[] = {
        {rock, 0.05f, true}, {rock, 0.049f, false}, {shard, 20.0f, false}, {shard, 0.049f, false}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other->name() << " " << c.speed);
        GameObject* f = GameObject::create("Fragment");
        f->setActive(false);
        // Each fragment is placed 3 units further along, clear of the earlier ones, and x is
        // reused below as the contact point.
        f->transform().setPosition({x += 3, 0, 0});
        f->setLayer(fragmentLayer);
        f->addComponent<Rigidbody>()->setKinematic(true);
        f->addComponent<BoxCollider>();
        auto* frag = f->addComponent<C_Fragments>();
        f->setActive(true);
        // The component finds its body when the object is activated, and everything below reads
        // through that reference.
        ASSERT_TRUE(frag->rigid);
        EXPECT_TRUE(frag->rigid->isSleeping());
        // The handler is called directly with a made-up collision, so the speed is exact and no
        // physics step can change it.
        frag->onCollisionEnter(collisionWith(*c.other, {c.speed, 0, 0}, {x, 0, 0}, Vec3::up()));
        // Waking means that the body stops being kinematic.
        EXPECT_EQ(!frag->rigid->isKinematic(), c.wakes);
    }
}

TEST_F(BreakableWorld, BreakOffPiecesDropOnlyForUntaggedColliders) {
    GameObject* wall = GameObject::create("Wall");
    GameObject* piece = GameObject::create("Piece", &wall->transform());
    piece->transform().setLocalPosition({0, 2, 0});
    auto* pc = piece->addComponent<BoxCollider>();
    auto* pb = piece->addComponent<Rigidbody>();
    auto* brk = piece->addComponent<BreakObjects>();
    // The set-up happens in the first frame: the collider becomes a trigger and the body
    // kinematic, so the piece hangs in place until it is touched.
    h.frames(1);
    EXPECT_TRUE(pc->isTrigger());
    EXPECT_TRUE(pb->isKinematic());
    EXPECT_EQ(brk->collider.get(), pc);
    EXPECT_EQ(brk->rb.get(), pb);

    GameObject* player = box("Car", {0, 2, -3}, {1, 1, 1});
    player->setTag("Player");
    // A collider with the Player tag is ignored, so the piece stays attached and remains a
    // trigger.
    brk->onTriggerEnter(*player->getComponent<Collider>());
    EXPECT_EQ(piece->transform().parent(), &wall->transform());
    EXPECT_TRUE(pc->isTrigger());

    GameObject* hull = box("Hull", {0, 2, -3}, {1, 1, 1});  // untagged child of a vehicle
    const Vec3 at = piece->transform().position();
    brk->onTriggerEnter(*hull->getComponent<Collider>());
    // Breaking off takes three changes together: no parent, a solid collider and a body that
    // physics moves. A piece left as a trigger would fall through the ground.
    EXPECT_EQ(piece->transform().parent(), nullptr);
    EXPECT_EQ(piece->transform().position(), at);
    EXPECT_FALSE(pc->isTrigger());
    EXPECT_FALSE(pb->isKinematic());

    // A detached piece never reacts again.
    pc->setTrigger(true);
    // The collider was made a trigger again by hand, so a second reaction would show up as it
    // turning solid.
    brk->onTriggerEnter(*hull->getComponent<Collider>());
    EXPECT_TRUE(pc->isTrigger());

    // The authored animation event only detaches.
    GameObject* other = GameObject::create("Other", &wall->transform());
    // This piece has a collider but no body, so set-up and BreakIt must both manage without one.
    other->addComponent<BoxCollider>();
    auto* b2 = other->addComponent<BreakObjects>();
    h.frames(1);
    b2->BreakIt();
    EXPECT_EQ(other->transform().parent(), nullptr);
    // BreakIt leaves the collider a trigger, whereas a touch makes it solid.
    EXPECT_TRUE(b2->collider->isTrigger());
}

TEST_F(BreakableWorld, TheFinishTriggerCompletesTheLevelForVehiclesOnly) {
    GameObject* line = box("Finish", {0, 0, 100}, {20, 10, 1}, {}, true);
    auto* finisher = line->addComponent<C_Finisher>();
    GameObject* crate = box("Crate", {0, 0, 99}, {1, 1, 1});
    // The crate belongs to no vehicle, so it must not finish the level.
    finisher->onTriggerEnter(*crate->getComponent<Collider>());
    EXPECT_EQ(session.finishes, 0);

    C_CarController* car = makeCar({0, 1, 99});
    // The collider sits on a child of the car, so the finisher has to recognise the vehicle from
    // one of its parts.
    Collider& hull = *car->transform().find("Hull")->gameObject().getComponent<Collider>();
    finisher->onTriggerEnter(hull);
    finisher->onTriggerEnter(hull);
    // The hull enters twice, and the test asks only for at least one report. Code that receives
    // finishes must therefore not count on exactly one.
    EXPECT_GE(session.finishes, 1);

    // Without a session manager nothing happens.
    Port<SessionPort>::install(nullptr);
    // There is nothing to compare here: the test passes if the call returns without using the
    // missing session.
    finisher->onTriggerEnter(hull);
}

}  // namespace
}  // namespace wf::test
