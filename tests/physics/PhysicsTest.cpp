/*
 * Exercises rigid bodies through the component API: free motion, sleep, handlers that alter the
 * world, joints, interpolation, determinism and stale handles. A typical test builds objects with
 * the fixture helpers, sets state on the Rigidbody or joint, advances the harness with frames() or
 * seconds(), then reads back the transform, velocity or log. With the fixture one frame is one
 * step of 0.02 s, so expected values can be worked out from the step count. Repeated pushes go
 * through Recorder::onStep, which runs in fixedUpdate. Settings reach the simulated world when it
 * steps, so the order of change, frames() and check matters throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PhysicsFixture.h"

namespace {

// ---- motion --------------------------------------------------------------------------------

TEST_F(PhysicsTest, FallsUnderGravityAndGravityIsSettable) {
    EXPECT_EQ(Physics::gravity(), Vec3(0, -9.81f, 0));
    GameObject* a = sphere("A", {0, 100, 0}, 0.5f, 1);
    h.seconds(1.0);
    float fallen = 100.0f - a->transform().position().y;
    // The exact fall is 9.81 / 2 = 4.905 m. Fifty steps that update the velocity before the
    // position give 9.81 × 0.02² × 1275 = 5.00 m, so the tolerance has to cover the error of
    // stepping.
    EXPECT_NEAR(fallen, 4.9f, 0.15f);
    EXPECT_NEAR(a->getComponent<Rigidbody>()->velocity().y, -9.81f, 0.1f);

    Physics::setGravity({0, 0, 0});
    // Removing gravity does not stop a body that is already falling; without this it would drift
    // almost 5 m more in the next half second.
    a->getComponent<Rigidbody>()->setVelocity({});
    Vec3 before = a->transform().position();
    h.seconds(0.5);
    EXPECT_NEAR(distance(a->transform().position(), before), 0.0f, 1e-4f);

    // Setting the same gravity again leaves resting bodies asleep; a new gravity wakes them.
    auto* rb = a->getComponent<Rigidbody>();
    // Put to sleep by hand, so that the check below depends on the setGravity call and not on how
    // long the body takes to doze off.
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
    // Each step divides the speed by 1 + 2 × 0.02 = 1.04, so ten steps leave about 6.76 m/s. The
    // tolerance is tight enough to tell this from a continuous decay, e^-0.4, which would leave
    // 6.70.
    EXPECT_NEAR(rb->velocity().x, 10.0f * std::pow(1.0f / 1.04f, 10.0f), 0.05f);
}

TEST_F(PhysicsTest, FrozenAxesHoldUntilReleased) {
    Physics::setGravity({0, 0, 0});
    GameObject* a = box("A", {0, 1, 0}, {1, 1, 1}, 10);
    auto* rb = a->getComponent<Rigidbody>();
    // Position y and z and rotation about x stay free. The torque below acts about y and z alone,
    // so while the constraints hold the box should not turn at all.
    rb->setConstraints(RigidbodyConstraints::FreezePositionX |
                       RigidbodyConstraints::FreezeRotationY |
                       RigidbodyConstraints::FreezeRotationZ);
    auto* push = a->addComponent<Recorder>();
    // Forces last for one step, so they are applied again from fixedUpdate. The handler stays in
    // place after the release further down, which is why the same push then moves the body along
    // x.
    push->onStep = [rb] {
        rb->addForce({50, 0, 20});
        rb->addTorque({0, 30, 30});
    };
    h.seconds(1.0);
    EXPECT_NEAR(a->transform().position().x, 0.0f, 1e-4f);
    // 20 N on 10 kg is 2 m/s², which gives about 1 m in the second.
    EXPECT_GT(a->transform().position().z, 0.5f);  // the free axis moves
    EXPECT_NEAR(rb->angularVelocity().y, 0.0f, 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().z, 0.0f, 1e-4f);
    EXPECT_NEAR(angleBetween(a->transform().rotation(), Quat::identity()), 0.0f, 0.01f);

    rb->setConstraints(RigidbodyConstraints::None);
    h.seconds(0.5);
    // 50 N on 10 kg over half a second gives a little over 0.6 m, so the bound holds only if x was
    // released promptly.
    EXPECT_GT(a->transform().position().x, 0.5f);
    EXPECT_GT(std::fabs(rb->angularVelocity().y), 0.1f);
}

TEST_F(PhysicsTest, ForceModesScaleByMassAndStep) {
    Physics::setGravity({0, 0, 0});
    struct Case {
        ForceMode mode;
        // In the order of the table: 0.1, 0.2, 5 and 10 m/s. Force and Acceleration are spread
        // over the 0.02 s step, Impulse and VelocityChange are not; Force and Impulse are divided
        // by the mass.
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
        // The next case makes its sphere at the same spot. The extra frame lets the destruction
        // take effect first, so that the two cannot collide and spoil the measured velocity.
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

    // The impulse of 10 left the 1 kg box moving at 10 m/s, or 0.2 m per step, which would hide
    // whether the new centre of mass shifts the object.
    rb->setVelocity({});
    Vec3 before = a->transform().position();
    rb->setCenterOfMass({0.5f, 0, 0});
    h.frames(1);
    EXPECT_NEAR(distance(rb->worldCenterOfMass(), a->transform().transformPoint({0.5f, 0, 0})),
                0.0f, 1e-4f);
    EXPECT_NEAR(distance(a->transform().position(), before), 0.0f, 1e-4f);  // no jump
    // The same push as before, but the origin now lies 0.5 m to the side of the centre of mass, so
    // it has a lever arm and must spin the box about z.
    rb->addForceAtPosition({0, 10, 0}, a->transform().position(), ForceMode::Impulse);
    h.frames(1);
    EXPECT_GT(std::fabs(rb->angularVelocity().z), 0.5f);
}

TEST_F(PhysicsTest, AutomaticCentreOfMassFollowsChildColliders) {
    GameObject* a = h.make("Body");
    a->addComponent<Rigidbody>();
    // A mass of 0 makes the helper leave out the Rigidbody, so both boxes become part of the
    // parent's body instead of forming their own.
    box("Left", {-1, 0, 0}, {1, 1, 1}, 0, a);
    box("Right", {3, 0, 0}, {1, 1, 1}, 0, a);
    h.frames(1);
    // The boxes are of equal size, so the centre lies midway between them: (-1 + 3) / 2 = 1.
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
    // A valid mass has to make the body dynamic again without recreating it. Half a second of
    // falling covers about 1.2 m, enough to pass below 9.
    a->getComponent<Rigidbody>()->setMass(1);
    h.seconds(0.5);
    EXPECT_LT(a->transform().position().y, 9.0f);
}

TEST_F(PhysicsTest, NonFiniteInputsAreDroppedWithAnError) {
    GameObject* a = sphere("A", {0, 10, 0}, 0.5f, 1);
    auto* rb = a->getComponent<Rigidbody>();
    // One step first, so that the calls below meet a body that is already being simulated.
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
    // The names in the table double as the expected log text: each must match the method name that
    // follows \"Rigidbody.\" in the message.
    for (auto& [what, call] : calls) {
        h.seconds(1.1);  // past the one-line-per-second limit
        h.log().clear();
        call();
        // A step must run before the checks, since a bad value that was accepted might spoil the
        // pose or velocity only once the body is simulated.
        h.frames(1);
        EXPECT_TRUE(h.log().containsError(std::string("Rigidbody.") + what)) << what;
        EXPECT_TRUE(a->transform().position().isFinite()) << what;
        EXPECT_TRUE(rb->velocity().isFinite()) << what;
        EXPECT_TRUE(rb->angularVelocity().isFinite()) << what;
    }
    // A flood of bad input writes one line per second, not one per call.
    h.seconds(1.1);
    h.log().clear();
    // No frame runs between these calls, so they share one moment of game time and the limit has
    // to fold all 50 into a single line.
    for (int i = 0; i < 50; ++i) rb->addForce({nan, 0, 0});
    EXPECT_EQ(h.log().count("Rigidbody.addForce"), 1);
}

// ---- sleep ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, SleepingBodyStaysAsleepUntilHit) {
    ground();
    GameObject* target = box("Target", {0, 5, 0}, {1, 1, 1}, 5);
    // The box hangs in mid-air, so a lost sleep request would show at once as a fall. The request
    // has to be remembered until the body enters the simulation.
    target->getComponent<Rigidbody>()->sleep();  // before it was ever simulated
    h.seconds(1.0);
    EXPECT_TRUE(target->getComponent<Rigidbody>()->isSleeping());
    EXPECT_NEAR(target->transform().position().y, 5.0f, 1e-5f);

    // The ball has 2.2 m to fall from its underside at 7.7 to the box top at 5.5, about 0.7 s.
    // That leaves 1.3 s for the box to drop its 4.5 m, which takes less than 1 s.
    sphere("Ball", {0, 8, 0}, 0.3f, 5);
    h.seconds(2.0);
    EXPECT_LT(target->transform().position().y, 1.0f);  // woken by the hit, then fell
}

// ---- handlers that change the world ------------------------------------------------------

TEST_F(PhysicsTest, HandlersMayDestroyDeactivateOrChangeBodiesSafely) {
    GameObject* g = ground();
    std::vector<GameObject*> balls;
    for (int i = 0; i < 6; ++i) {
        // Ball 1 lands a few steps before the others, which land together.
        float y = i == 1 ? 0.8f : 1.0f;
        // Ball 1 has 0.3 m of air under it and lands after about 0.25 s; the others have 0.5 m and
        // need about 0.32 s. The 1.5 m spacing keeps balls of radius 0.5 from touching one
        // another.
        balls.push_back(sphere("Ball" + std::to_string(i), {i * 1.5f, y, 0}, 0.5f, 1));
    }
    // Turns false once the object is destroyed, so it can be tested afterwards, unlike the raw
    // pointer.
    Ref<GameObject> groundRef(g);
    // The first impact removes the ground under everyone, right inside the handler.
    balls[0]->addComponent<Recorder>()->onEnter = [&](const Collision& c) {
        // The ground goes while other balls may be landing in the same step, so their contacts can
        // refer to an object that no longer exists by the time they are handled.
        GameObject::destroyImmediate(c.gameObject);
        GameObject::destroyImmediate(balls[0]);
    };
    balls[1]->addComponent<Recorder>()->onEnter = [&](const Collision&) {
        // Ball 1 lands first, so these three are still in the air: one is deactivated, one turns
        // kinematic and one is marked for destruction, all from inside a contact handler.
        balls[2]->setActive(false);
        balls[3]->getComponent<Rigidbody>()->setKinematic(true);
        GameObject::destroy(balls[4]);
    };
    balls[3]->addComponent<Recorder>()->onEnter = [&](const Collision& c) {
        if (c.rigidbody) c.rigidbody->setKinematic(!c.rigidbody->isKinematic());
    };
    // Has no onEnter of its own: it is a plain listener to the impact during which ball 0's
    // handler removes the ground.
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
    // The post reaches up to y = 3 and box A only to y = 1, so the ray from above meets the post
    // first, provided the new collider has joined the world.
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, Vec3::down(), hit));
    EXPECT_EQ(hit.collider, post->getComponent<Collider>());

    // Reparented to the world it becomes static and stays where it is.
    post->transform().setParent(nullptr);
    h.frames(1);
    EXPECT_EQ(post->getComponent<Collider>()->attachedRigidbody(), nullptr);
    Vec3 left = post->transform().position();
    // Drives the former parent away. A post still tied to it, through the hierarchy or the body's
    // shape, would be carried along.
    a->getComponent<Rigidbody>()->setVelocity({5, 0, 0});
    h.seconds(1.0);
    EXPECT_NEAR(distance(post->transform().position(), left), 0.0f, 1e-5f);

    // Disabled colliders stop colliding; destroyed bodies leave the world.
    a->getComponent<Collider>()->setEnabled(false);
    h.seconds(1.0);
    EXPECT_LT(a->transform().position().y, -1.0f);
    GameObject::destroy(a);
    h.frames(1);
    // The ground and the post still exist, but they are static colliders without a Rigidbody and
    // do not count as bodies.
    EXPECT_EQ(physics.stats().bodies, 0);
}

TEST_F(PhysicsTest, SceneLoadRemovesBodiesOfTheOldScene) {
    h.loadBuiltScene("One", [this](Scene&) {
        ground();
        // The centres are 1 m apart and the radius is 0.4, so the spheres do not overlap at the
        // start. The ground adds a collider but no body, hence the count of 5.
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
    // A single collider shows that the old scene's static ground went too, which the body count
    // alone would not reveal.
    EXPECT_EQ(physics.stats().colliders, 1);
}

TEST_F(PhysicsTest, KinematicBodyMovedByMovePositionPushesDynamicBodies) {
    ground();
    GameObject* ball = sphere("Ball", {0, 0.5f, 0}, 0.5f, 1);
    // The mass is there to make the helper add a Rigidbody; the body is switched to kinematic just
    // below.
    GameObject* paddle = box("Paddle", {-3, 0.5f, 0}, {0.5f, 1, 2}, 1);
    auto* rb = paddle->getComponent<Rigidbody>();
    rb->setKinematic(true);
    auto* mover = paddle->addComponent<Recorder>();
    // Each step aims 0.08 m past the current position, which is 4 m/s. Over 1.5 s that carries the
    // paddle 6 m, from x = -3 to x = 3.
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
    // Axes 0 to 2 are the linear ones, which the loop further down loosens, and 3 to 5 the angular
    // ones. No connected body is set, so the part is held in place in the world.
    for (int axis = 0; axis < 6; ++axis) joint->setMotion(axis, ConfigurableJointMotion::Locked);
    joint->setBreakForce(300);
    joint->setBreakTorque(300);
    auto* listener = part->addComponent<BreakListener>();
    float pull = 100;  // below the strength
    // pull is captured by reference, so assigning it later changes the force from the next step on
    // without replacing the handler.
    part->addComponent<Recorder>()->onStep = [&] { rb->addForce({0, pull, 0}); };
    h.seconds(1.0);
    EXPECT_NEAR(distance(part->transform().position(), Vec3(0, 5, 0)), 0.0f, 0.01f);
    // The joint carries what gravity does not cancel: 100 - 9.81 = 90.2 N upwards, well under the
    // break force of 300.
    EXPECT_NEAR(joint->currentForce().length(), pull - 9.81f, 5.0f);
    EXPECT_EQ(listener->breaks, 0);

    joint->setLinearLimit(0.05f);
    // The axes get 5 cm of play, so the part first moves and then strikes the limit, where the
    // 2000 N pull exceeds the strength.
    for (int axis = 0; axis < 3; ++axis) joint->setMotion(axis, ConfigurableJointMotion::Limited);
    pull = 2000;
    // Breaking destroys the joint component, so from here on it may be looked at through this
    // reference but not through the raw pointer.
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
    // A child of the car in the hierarchy, yet with a body of its own because its mass is above 0.
    // Moving the parent's transform would normally carry the child's along.
    GameObject* part = box("Part", {5, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, 1, car);
    car->getComponent<Rigidbody>()->setInterpolation(RigidbodyInterpolation::Interpolate);
    h.seconds(3.0);
    auto* partBody = part->getComponent<Rigidbody>();
    ASSERT_TRUE(partBody->isSleeping());
    const Vec3 rest = part->transform().position();
    car->getComponent<Rigidbody>()->setVelocity({0, 0, 4});
    h.seconds(0.5);
    // Half a second at 4 m/s is at most about 2 m; the lower bound leaves room for friction.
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
             // In each case the first function repeats the value already in force and the second
             // sets a different one. Changes are not undone, so later cases run with the earlier
             // ones still applied.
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
             // flip changes sign on every call, so y alternates between -0.10002 and -0.09998.
             // Successive values are never equal, and an exact comparison would wake the body each
             // step. The lambda is mutable so that the sign survives between calls.
             rb->setCenterOfMass({0, -0.1f + (flip = -flip) * 2e-5f, 0});
         },
         [&] {
             rb->setCenterOfMass({0, -0.3f, 0});
         }},
    };
    auto* repeat = part->addComponent<Recorder>();
    for (auto& c : cases) {
        // The previous case left the pair awake, so both are put to sleep again; an awake partner
        // could disturb the other through the joint.
        rb->sleep();
        part->getComponent<Rigidbody>()->sleep();
        repeat->onStep = c.same;
        h.seconds(0.5);
        EXPECT_TRUE(rb->isSleeping()) << c.what;
        // Stops the repeats before the change. Otherwise the handler could set the old value again
        // during the next step, such as locking the axis that was just freed.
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
    // A kinematic A stays at y = 3, so B's height depends on the joint alone and not on the pair
    // falling together.
    a->getComponent<Rigidbody>()->setKinematic(true);
    h.seconds(1.0);
    EXPECT_NEAR(b->transform().position().y, 4.2f, 0.02f);
    // Destroys just the component. B's underside is at 3.7 and A's top at 3.5, so B drops the 0.2
    // m gap and comes to rest at 4.0.
    GameObject::destroy(b->getComponent<FixedJoint>());
    h.seconds(1.0);
    EXPECT_NEAR(b->transform().position().y, 4.0f, 0.05f);  // dropped onto A
}

TEST(PhysicsInterpolation, InterpolatedBodiesMoveEveryRenderedFrame) {
    // 60 frames per second over 50 steps: some frames run no step.
    test::Harness h;
    // Declared after the harness, and so destroyed before it, because it is built on the harness's
    // engine.
    PhysicsSystem physics{h.engine()};
    auto frozenFrames = [&](RigidbodyInterpolation mode) {
        GameObject* o = h.make("Ball");
        o->transform().setPosition({0, 100, 0});
        o->addComponent<SphereCollider>();
        auto* rb = o->addComponent<Rigidbody>();
        rb->setInterpolation(mode);
        rb->setUseGravity(false);
        rb->setVelocity({0, -5, 0});
        // Lets the body enter the simulation and take a few steps before frames are counted, so
        // that the start-up does not pass for a frozen frame.
        h.frames(3);
        int frozen = 0;
        float last = o->transform().position().y;
        for (int i = 0; i < 30; ++i) {
            h.frames(1);
            float y = o->transform().position().y;
            // Exact comparison is intended: a frame without a step leaves the position untouched,
            // while real motion is about 0.08 m per frame. Thirty frames hold about 25 steps, so
            // without interpolation around five are frozen.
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
        // Each run builds its own harness and physics system, so nothing carries over from the
        // first to the second.
        test::Harness h{stepFrames()};
        PhysicsSystem physics{h.engine()};
        GameObject* g = h.make("Ground");
        g->transform().setPosition({0, -0.5f, 0});
        g->addComponent<BoxCollider>()->setSize({50, 1, 50});
        std::vector<GameObject*> bodies;
        for (int i = 0; i < 20; ++i) {
            GameObject* o = h.make("B");
            // Five columns, with the height growing by 1.1 m per box. Box 7, for example, starts
            // at x = 1.8, y = 8.7, z = 0.3. The varied turns and masses make for many uneven
            // contacts, where a difference in order would soon show.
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
    // Compares 20 × 7 floats without a tolerance, so a single differing rounding anywhere in the 3
    // s fails the test.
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
    // A sleeping body is not moved by the simulation, so the transform change below has to be
    // noticed by itself.
    crate->getComponent<Rigidbody>()->sleep();
    h.frames(1);

    // Returns the collider under a point, or null if there is only ground. The ground's top is at
    // y = 0, so a hit above 0.1 must be one of the objects.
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
    // The ray may still hit the ground, which is not in layer 9, so a hit as such is no failure;
    // only a hit on the wall is.
    EXPECT_FALSE(Physics::raycast({0, 10, 10}, Vec3::down(), hit, skip9) &&
                 hit.collider == wall->getComponent<Collider>());

    // Moved and then destroyed before the step: nothing of it is looked at again.
    crate->transform().setPosition({-5, 3, 30});
    post->transform().setPosition({5, 3, 20});
    // The moves above have marked both objects as changed. Destroying them before the step means
    // the pending change must go with them, or the step would reach for freed objects. The post
    // goes with its parent.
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
    // Handles are plain values copied out while the objects live, so they can outlast them.
    BodyId oldBody = a->getComponent<Rigidbody>()->handle();
    ColliderId oldCollider = a->getComponent<Collider>()->handle();
    JointId oldJoint = joint->handle();
    ASSERT_TRUE(oldBody && oldCollider && oldJoint);
    GameObject::destroyImmediate(a);

    // The new body takes the freed slot; the old handles must not reach it.
    GameObject* b = sphere("B", {5, 10, 0}, 0.5f, 1);
    auto* rb = b->getComponent<Rigidbody>();
    h.frames(1);
    // Asserted because the test proves nothing otherwise: only when B sits in the same slots could
    // an old handle reach it by its slot number.
    ASSERT_EQ(rb->handle().slot, oldBody.slot);
    ASSERT_EQ(b->getComponent<Collider>()->handle().slot, oldCollider.slot);
    Vec3 before = b->transform().position();
    Vec3 velocityBefore = rb->velocity();

    namespace body = physics_detail::body;
    namespace collider = physics_detail::collider;
    namespace joints = physics_detail::joint;
    // Large enough that a call which did reach B would show: as an impulse on its 1 kg it would
    // add 100 m/s along x.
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
        // Read afresh before each call, so that each entry must be counted exactly once: neither
        // ignored in silence nor reported twice.
        int64_t stale = physics.stats().staleHandles;
        call();
        EXPECT_EQ(physics.stats().staleHandles, stale + 1) << name;
    }
    EXPECT_TRUE(h.log().containsError("stale body handle"));

    // B fell on as if nothing had been called.
    h.frames(1);
    EXPECT_NEAR(b->transform().position().x, before.x, 1e-5f);
    // Gravity must have gone on pulling B down, which also shows that the sleep and settings calls
    // did not stop it.
    EXPECT_LT(rb->velocity().y, velocityBefore.y);
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-5f);
    EXPECT_FALSE(rb->isSleeping());
}
