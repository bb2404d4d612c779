// Propellers, the steering zone and banking, the rival car, looping traffic and spinning
// scenery, on the real engine and physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "VehicleFixture.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_UIController.h"
#include "game/props/AIcarontrack.h"
#include "game/props/AeroWings.h"
#include "game/props/Movecar.h"
#include "game/props/PropComponents.h"
#include "game/props/Rotateobject.h"
#include "game/props/SteeringManager.h"
#include "game/props/VehicleTrun.h"
#include "platform/input/Input.h"
#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/Image.h"

namespace wf::test {
namespace {

// Signed roll of a rotation about its own z axis, degrees.
float rollOf(Quat q) {
    float z = q.eulerAngles().z;
    // Angles above 180 fold to their negative equivalent, so 325 reads as -35 and compares
    // directly with the signed angles in the tests. Exactly 180 stays positive.
    return z > 180.0f ? z - 360.0f : z;
}

// Publishes a session without running one: the tests write the fields of gm, controls and gas by
// hand, and the props reach them through the static instance pointers. The constructor sets those
// pointers and the destructor clears them, so a derived fixture can rely on them from its own
// constructor on.
class Props : public VehicleTest {
protected:
    explicit Props(HarnessOptions options = {}) : VehicleTest(options) {
        registerPropComponents();
        h.engine().addSystem(&input_);
        // The session manager and the controls, as the props see them: published, not run.
        GameObject* holder = GameObject::create("Session");
        // Switched off before the three components go on, so none of them is ever on an active
        // object.
        holder->setActive(false);
        gm = holder->addComponent<C_GameManager>();
        controls = holder->addComponent<C_InputManager>();
        gas = holder->addComponent<C_UIController>();
        controls->gas = gas;
        C_GameManager::instance = gm;
        C_InputManager::instance = controls;
    }
    ~Props() override {
        // The pointers are static and outlive the test, so one left set would hand the next test
        // an object from this one's world.
        C_GameManager::instance = nullptr;
        C_InputManager::instance = nullptr;
        // input_ is destroyed before the base class that holds the harness, so the engine must let
        // go of it here or it would keep a dangling pointer.
        h.engine().removeSystem(&input_);
    }

    input::InputSystem input_;
    C_GameManager* gm = nullptr;
    C_InputManager* controls = nullptr;
    C_UIController* gas = nullptr;
};

// ---- propellers ----------------------------------------------------------------------------

class Propellers : public Props {
protected:
    Propellers() {
        car = makeCar({0, 5, 0});
        // Kinematic, so the car stays where it was put instead of falling while the tests run
        // frames for seconds on end.
        car->rigid->setKinematic(true);
        gm->playerVehicle = car;
        blade = GameObject::create("Blade", &car->transform());
        wings = car->gameObject().addComponent<AeroWings>();
        wings->Wings.push_back(blade);
    }
    C_CarController* car = nullptr;
    GameObject* blade = nullptr;
    AeroWings* wings = nullptr;
};

// Each row starts from 750 and runs 60 frames, one second. Boost and gas together add 250 in that
// time; with either one missing the speed stays at 750.
TEST_F(Propellers, SpeedUpOnlyWithBoostLeftAndGasHeld) {
    struct Case {
        const char* name;
        float boostTime;
        bool gasHeld;
        float after1s;  // degrees per second
    };
    const Case cases[] = {
        {"boosting", 3.0f, true, 1000.0f},
        {"empty gauge, gas held", 0.0f, true, 750.0f},
        {"boost left, gas released", 3.0f, false, 750.0f},
    };
    wings->speed = 123.0f;  // the start resets it
    // Gas is off for the first frame, so nothing is added after the start has set 750 and the
    // exact comparison below holds.
    gas->pressing = false;
    h.frames(1);
    ASSERT_FLOAT_EQ(wings->speed, 750.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wings->speed = 750.0f;
        car->boostTime = c.boostTime;
        gas->pressing = c.gasHeld;
        h.frames(60);
        EXPECT_NEAR(wings->speed, c.after1s, 0.05f);
    }
    // Held on, the boost tops out at 2500.
    car->boostTime = 3.0f;
    gas->pressing = true;
    // The last row left the speed at 750. At 250 a second the cap is reached after 7 seconds, and
    // the other three show that it holds; uncapped, the speed would be 3250.
    h.seconds(10.0);
    EXPECT_FLOAT_EQ(wings->speed, 2500.0f);
}

TEST_F(Propellers, CrashedWingsRunDownAtSevenHundredFiftyPerSecond) {
    struct Case {
        float from;
        int framesStillTurning;  // 1/60 s frames
    };
    // 750 stops within a second; 2500 needs 3 1/3 s.
    for (const Case& c : {Case{750.0f, 59}, Case{2500.0f, 199}}) {
        SCOPED_TRACE(c.from);
        h.frames(1);  // started
        car->isCrashed = true;
        car->boostTime = 3.0f;
        gas->pressing = true;  // a crash outweighs the boost
        wings->speed = c.from;
        // 750 a second is 12.5 a frame, so 750 lasts 60 frames and 2500 lasts 200. One frame short
        // of that, about 12.5 is left.
        h.frames(c.framesStillTurning);
        EXPECT_GT(wings->speed, 0.0f);
        // One frame reaches zero and the second goes beyond it. The exact comparison shows that
        // the speed stops at zero and does not turn negative.
        h.frames(2);
        EXPECT_EQ(wings->speed, 0.0f);
        car->isCrashed = false;
    }
}

// With all three flags set only z counts, without z it is x that beats y, and with none set the
// blade must stay as it was.
TEST_F(Propellers, SpinAboutTheFirstAxisOfZThenXThenY) {
    struct Case {
        bool x, y, z;
        Vec3 axis;
    };
    const Case cases[] = {{true, true, true, Vec3::forward()},
                          {true, true, false, Vec3::right()},
                          {false, true, false, Vec3::up()},
                          {false, false, false, Vec3{}}};
    for (const Case& c : cases) {
        // Back to no rotation, so the 100 degrees are measured from zero and not from where the
        // previous case ended.
        blade->transform().setLocalRotation(Quat::identity());
        wings->RotateX = c.x;
        wings->RotateY = c.y;
        wings->RotateZ = c.z;
        // Without gas the speed stays at the 750 set by the start, and the expected angle depends
        // on that.
        gas->pressing = false;
        h.frames(8);  // 8 frames at 750 degrees a second: 100 degrees
        // A zero axis in the table stands for no spin. It is caught here, since a rotation about a
        // zero vector has no meaning.
        const Quat expected = c.axis == Vec3{} ? Quat::identity() : Quat::angleAxis(100.0f, c.axis);
        EXPECT_LT(angleBetween(blade->transform().localRotation(), expected), 0.05f)
            << c.x << c.y << c.z;
    }
}

// ---- steering zone and banking -------------------------------------------------------------

class Steering : public Props {
protected:
    Steering() {
        box("Ground", {0, -0.5f, 0}, {200, 1, 400});
        // The zone covers z 35 to 45 and y 0 to 20, so a plane flying level at y 10 along +z
        // passes through its middle.
        zone = box("SteeringZone", {0, 10, 40}, {30, 20, 10}, {}, true)
                   ->addComponent<SteeringManager>();
        GameObject* hud = GameObject::create("Gas");
        GameObject* brake = GameObject::create("Brake", &hud->transform());
        stick = brake->addComponent<ui::FloatingJoystick>();
        // The stick, the wheel object and VehicleTrun all begin switched off, so finding them on
        // later shows that the zone did it.
        stick->setEnabled(false);
        GameObject* wheelObj = GameObject::create("Steering");
        wheelObj->setActive(false);
        wheel = wheelObj->addComponent<ui::Image>();
        gm->Steering = wheel;

        plane = GameObject::create("Plane");
        plane->setTag("Player");
        plane->transform().setPosition({0, 10, 0});
        body = plane->addComponent<Rigidbody>();
        body->setMass(800.0f);
        // Without gravity the plane keeps its height, and the velocity a test gives it is enough
        // to carry it to the zone.
        body->setUseGravity(false);
        hull = plane->addComponent<BoxCollider>();
        hull->setSize({2, 1, 4});
        // A second collider on a child, to tell switching off the hull from switching off every
        // collider of the vehicle. Its front edge lies 1.5 m behind the hull's, so the hull meets
        // the zone first.
        GameObject* wing = GameObject::create("Wing", &plane->transform());
        wingCollider = wing->addComponent<BoxCollider>();
        wingCollider->setSize({6, 0.2f, 1});
        trun = plane->addComponent<VehicleTrun>();
        trun->setEnabled(false);
    }
    SteeringManager* zone = nullptr;
    ui::FloatingJoystick* stick = nullptr;
    ui::Image* wheel = nullptr;
    GameObject* plane = nullptr;
    Rigidbody* body = nullptr;
    BoxCollider* hull = nullptr;
    BoxCollider* wingCollider = nullptr;
    VehicleTrun* trun = nullptr;
};

TEST_F(Steering, ThePlayersHullEnteringTheZoneSwitchesOnSteeringMode) {
    body->setVelocity({0, 0, 30});
    // The hull's front starts at z 2 and the zone at 35, so at 30 m/s they meet after about 1.1
    // seconds, well inside the 3 allowed.
    ASSERT_TRUE(h.until([&] { return !hull->enabled(); }, 3.0));
    EXPECT_TRUE(stick->enabled());
    EXPECT_TRUE(trun->enabled());
    EXPECT_TRUE(wingCollider->enabled());  // the rest of the vehicle still hits things
    EXPECT_TRUE(wheel->gameObject().activeSelf());
    // The fixture assigns none of these three fields, so the zone has to have filled them in
    // itself.
    EXPECT_EQ(zone->player.get(), plane);
    EXPECT_EQ(zone->joystick.get(), &stick->gameObject());
    EXPECT_EQ(zone->Steering.get(), &wheel->gameObject());
}

TEST_F(Steering, AnythingNotTaggedPlayerPassesThrough) {
    plane->setTag("Untagged");
    body->setVelocity({0, 0, 30});
    h.seconds(2.5);
    // 2.5 seconds at 30 m/s is about 75 m. Checking that the plane is past the zone's far side at
    // 45 matters, because a plane that never got there would pass all the checks below.
    ASSERT_GT(plane->transform().position().z, 50.0f);
    EXPECT_TRUE(hull->enabled());
    EXPECT_FALSE(stick->enabled());
    EXPECT_FALSE(trun->enabled());
    EXPECT_FALSE(wheel->gameObject().activeSelf());
}

TEST_F(Steering, BankFollowsTheStickPerFrameAndOnlyWithGasHeld) {
    // Kinematic, so the physics adds no motion of its own and the roll that is measured comes from
    // the banking code.
    body->setKinematic(true);
    trun->setEnabled(true);
    wheel->gameObject().setActive(true);
    struct Case {
        float stick;
        bool gasHeld;
        float bank;  // degrees the plane settles at
        float wheelTurn;
    };
    // At 60 frames a second a full stick asks for 41.7 degrees, held to 35; 0.3 of it for
    // 0.3 * 25 / 60 * 100 = 12.5. The wheel turns with the stick, gas or not.
    const Case cases[] = {
        {1.0f, true, -35.0f, -35.0f}, {-0.3f, true, 12.5f, 12.5f}, {1.0f, false, 0.0f, -35.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stick);
        // Plane and wheel both start level, so each case settles from zero and not from the angle
        // the last one left.
        plane->transform().setRotation(Quat::identity());
        wheel->transform().setLocalRotation(Quat::identity());
        gas->pressing = c.gasHeld;
        input_.script().setAxis("Horizontal", c.stick);
        // Four seconds give both angles time to settle before they are read.
        h.seconds(4.0);
        EXPECT_NEAR(rollOf(plane->transform().rotation()), c.bank, 0.2f);
        EXPECT_NEAR(rollOf(wheel->transform().localRotation()), c.wheelTurn, 0.2f);
        // rotationHorizontal has the sign of the stick and the roll has the opposite one: full
        // stick gives +35 here and -35 on the wheel. It follows the stick with the gas released
        // too, when the plane itself stays level.
        EXPECT_NEAR(trun->rotationHorizontal, -c.wheelTurn, 0.01f);
    }
    // The stick, when it is off centre, is read rather than the keys: centred it defers.
    EXPECT_EQ(VehicleTrun::joystickHorizontal(), input::axis("Horizontal"));
}

// ---- rival car -----------------------------------------------------------------------------

class RivalCar : public Props {
protected:
    RivalCar() {
        // Layer 11 and no body, so driving on the ground is not one of the contacts that stop the
        // rival.
        box("Ground", {0, -0.5f, 60}, {40, 1, 300})->setLayer(11);
        GameObject* o = GameObject::create("Rival");
        o->transform().setPosition({0, 0.8f, 0});
        body = o->addComponent<Rigidbody>();
        body->setMass(1200.0f);
        // Rotation is frozen so the car cannot tip or veer, and its z alone tells how far it has
        // driven.
        body->setConstraints(RigidbodyConstraints::FreezeRotation);
        o->addComponent<BoxCollider>()->setSize({1.8f, 1.4f, 4.0f});
        rival = o->addComponent<AIcarontrack>();
        rival->rigidbodyobj = body;
        rival->Limitvalue = 100.0f;
        rival->Speed = 20.0f;
    }
    void launch() { C_CarController::isvehiclelaunchedevent.raise(); }
    float z() const { return body->position().z; }

    Rigidbody* body = nullptr;
    AIcarontrack* rival = nullptr;
};

TEST_F(RivalCar, WaitsForTheLaunchThenDrivesToJustPastItsLimit) {
    h.seconds(1.0);
    EXPECT_NEAR(z(), 0.0f, 0.01f);
    launch();
    h.seconds(3.0);
    EXPECT_NEAR(z(), 60.0f, 1.0f);  // 20 m/s, placed each frame
    // Eight seconds at 20 m/s would reach 160 m, but the limit of 100 comes after five. The car
    // may pass it by one frame's travel, 20 / 60 or about 0.33 m.
    h.seconds(5.0);
    EXPECT_GT(z(), 100.0f);
    EXPECT_LT(z(), 100.0f + 20.0f / 60 + 0.05f);
    EXPECT_TRUE(rival->isStartnow);  // it has arrived, not stopped
}

TEST_F(RivalCar, SwitchedOffAndOnBeforeTheLaunchStillSetsOff) {
    // One frame first, so the rival has already started when it is switched off. A launch
    // subscription taken only at the start and dropped on switching off would be missing
    // afterwards.
    h.frames(1);
    struct Case {
        const char* name;
        void (*toggle)(AIcarontrack&, bool);
    };
    const Case cases[] = {
        {"its object", [](AIcarontrack& r, bool on) { r.gameObject().setActive(on); }},
        {"the component", [](AIcarontrack& r, bool on) { r.setEnabled(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the car about 20 m along with its flag set, so both go back
        // before the next toggle.
        body->setPosition({0, 0.8f, 0});
        rival->isStartnow = false;
        c.toggle(*rival, false);
        h.frames(1);
        c.toggle(*rival, true);
        h.frames(1);
        launch();
        h.seconds(1.0);
        EXPECT_TRUE(rival->isStartnow);
        EXPECT_NEAR(z(), 20.0f, 1.0f);
    }
}

// Either a body or one of the two layers is enough: the crate has a body on layer 0, while the
// wall and the wheel have a layer but no body.
TEST_F(RivalCar, StopsForGoodOnABodyOrOnLayersNineAndTen) {
    struct Case {
        const char* name;
        int layer;
        bool withBody;
    };
    const Case cases[] = {{"a crate with a body", 0, true},
                          {"a wall on layer 9", 9, false},
                          {"a wheel on layer 10", 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body->setPosition({0, 0.8f, 0});
        body->setVelocity({});
        // A rival that has stopped ignores later launches, so each case needs a new component with
        // its fields set again.
        rival = body->gameObject().addComponent<AIcarontrack>();
        rival->rigidbodyobj = body;
        rival->Limitvalue = 100.0f;
        rival->Speed = 20.0f;
        // The box's near face is at z 39.5 and the car reaches 2 m ahead of its centre, so they
        // touch with the car near 37.5, after about 1.9 of the 3 seconds.
        GameObject* thing = box("Thing", {0, 1, 40}, {4, 2, 1});
        thing->setLayer(c.layer);
        if (c.withBody) thing->addComponent<Rigidbody>()->setMass(50.0f);
        h.frames(1);
        launch();
        h.seconds(3.0);
        EXPECT_FALSE(rival->isStartnow);
        const float stoppedAt = z();
        EXPECT_LT(stoppedAt, 40.0f);
        launch();  // a later launch does not start it again
        h.seconds(1.0);
        EXPECT_FALSE(rival->isStartnow);
        // If the second launch had worked, the car would be up to 20 m further on by now; half a
        // metre only leaves room for it to come to rest.
        EXPECT_NEAR(z(), stoppedAt, 0.5f);
        // The obstacle goes before the next case, which puts its own in the same place.
        GameObject::destroyImmediate(thing);
        GameObject::destroyImmediate(rival);
        h.frames(1);
    }
}

// ---- looping traffic and spinning scenery --------------------------------------------------

TEST_F(Props, TrafficLoopsBetweenItsRestartAndItsLimit) {
    struct Case {
        Movecar::Direction direction;
        float limit, resetpos;
        Vec3 start;
        int axis;       // 0: x, 2: z
        float restart;  // where each loop begins again
    };
    // Right and Left do not restart at Resetpos: with 0.5 set, their loops begin at -20 and 20.
    // Forward and Reverse do begin at it, here -30 and 50.
    const Case cases[] = {
        {Movecar::Direction::Right, 10.0f, 0.5f, {0, 0, 5}, 0, -20.0f},
        {Movecar::Direction::Left, -10.0f, 0.5f, {0, 0, 5}, 0, 20.0f},
        {Movecar::Direction::Forward, 50.0f, -30.0f, {3, 0, 0}, 2, -30.0f},
        {Movecar::Direction::Reverse, -30.0f, 50.0f, {3, 0, 0}, 2, 50.0f},
    };
    const float speed = 30.0f, step = speed / 60.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        GameObject* o = GameObject::create("Traffic");
        o->transform().setPosition(c.start);
        auto* m = o->addComponent<Movecar>();
        m->Currentdirection = c.direction;
        m->Limitvalue = c.limit;
        m->Resetpos = c.resetpos;
        m->Speed = speed;
        // Travel runs from the restart towards the limit. Multiplying by this sign makes every
        // direction count upwards, so one set of checks serves all four.
        const float sign = c.restart < c.limit ? 1.0f : -1.0f;
        int loops = 0;
        // The axis indexes the vector's floats from x: 0 gives x and 2 gives z.
        float last = (&c.start.x)[c.axis];
        for (int f = 0; f < 60 * 6; ++f) {
            h.frames(1);
            const Vec3 p = o->transform().position();
            const float now = (&p.x)[c.axis];
            // A move against the direction of travel can only be the jump back to the restart.
            if ((now - last) * sign < 0) {
                ++loops;
                // Jumped back, then moved one frame on.
                EXPECT_NEAR(now, c.restart + sign * step, 1e-3f);
                EXPECT_GE((last - c.limit) * sign, 0.0f);  // only once it reached the limit
            }
            // The limit may be passed by one frame's step at most: Right, with limit 10 and step
            // 0.5, never shows more than 10.5.
            EXPECT_LE((now - c.limit) * sign, step + 1e-3f);
            // The other axes stay where the loop began.
            EXPECT_NEAR(p.y, c.start.y, 1e-4f);
            // 2 - axis is the other horizontal coordinate, z for 0 and x for 2. It works for those
            // two values only; an axis of 1 would pick itself.
            EXPECT_NEAR((&p.x)[2 - c.axis], (&c.start.x)[2 - c.axis], 1e-4f);
            last = now;
        }
        // Six seconds at 30 m/s cover 180 m. Forward needs 50 m to its first jump and 80 to the
        // next, so its second comes at 130 m and a third does not fit.
        EXPECT_GE(loops, 2);
        GameObject::destroyImmediate(o);
    }
}

TEST_F(Props, SceneryTurnsAboutItsOwnZ) {
    for (auto dir : {Rotateobject::Direction::clockwise, Rotateobject::Direction::anticlockwise}) {
        GameObject* o = GameObject::create("Fan");
        o->transform().setRotation(Quat::euler(-90, 0, 0));  // lying flat: its z points up
        auto* r = o->addComponent<Rotateobject>();
        r->speed = 90.0f;
        r->direction = dir;
        r->setEnabled(false);
        r->setEnabled(true);  // the sense is taken when it is enabled
        h.seconds(0.5);
        const float sense = dir == Rotateobject::Direction::anticlockwise ? -1.0f : 1.0f;
        // Multiplying on the right turns the fan about its own tilted z axis; on the left it would
        // turn about the world's.
        const Quat expected = Quat::euler(-90, 0, 0) * Quat::angleAxis(45.0f * sense, {0, 0, 1});
        EXPECT_LT(angleBetween(o->transform().rotation(), expected), 0.1f);
        GameObject::destroyImmediate(o);
    }
}

// Nobody sees a run played headless: scenery there stands still, unless it carries something
// the physics keeps a copy of, which must go on moving with it.
class UnwatchedProps : public Props {
protected:
    UnwatchedProps() : Props(unwatched()) {}
    // Static, because it is called to build the base class's argument, before any part of this
    // object exists.
    static HarnessOptions unwatched() {
        HarnessOptions o;
        o.unwatched = true;
        return o;
    }
};

TEST_F(UnwatchedProps, SceneryMovesOnlyWhereTheWorldWouldFeelIt) {
    // Something physical comes to ride on the movers after they stood still a while: as a
    // new part, or as a watched object moved under them.
    for (bool reparented : {false, true}) {
        SCOPED_TRACE(reparented ? "moved under" : "added");
        GameObject* traffic = GameObject::create("Traffic");
        auto* loop = traffic->addComponent<Movecar>();
        // The limit is far beyond the 5 m covered here, so no jump back can disturb the distance.
        loop->Currentdirection = Movecar::Direction::Forward;
        loop->Limitvalue = 100.0f;
        loop->Speed = 10.0f;
        GameObject* fan = GameObject::create("Fan");
        fan->addComponent<Rotateobject>()->speed = 90.0f;
        GameObject* bumper = GameObject::create("Bumper", &traffic->transform());
        GameObject* blade = GameObject::create("Blade", &fan->transform());
        // Moving scenery would have gone 5 m and turned 45 degrees by now; bumper and blade are
        // still empty objects, so nothing physical rides on it.
        h.seconds(0.5);
        EXPECT_NEAR(traffic->transform().position().z, 0.0f, 1e-4f);
        EXPECT_NEAR(rollOf(fan->transform().rotation()), 0.0f, 1e-3f);

        if (reparented) {
            for (GameObject* rider : {bumper, blade}) {
                GameObject* part = GameObject::create("Part");
                part->addComponent<BoxCollider>();
                // The part spends a frame on its own first, so it is already in the world when it
                // is moved under the rider.
                h.frames(1);
                part->transform().setParent(&rider->transform(), false);
            }
        } else {
            bumper->addComponent<BoxCollider>();
            blade->addComponent<BoxCollider>();
        }
        h.seconds(0.5);
        // Only the half second since the collider came counts: 10 m/s gives 5 m. Making up for the
        // time stood still would give 10.
        EXPECT_NEAR(traffic->transform().position().z, 5.0f, 0.2f);
        // The direction is left at its default, so only the size of the turn is checked. One frame
        // is 1.5 degrees, more than the tolerance, so the fan must not lose even one.
        EXPECT_NEAR(std::fabs(rollOf(fan->transform().rotation())), 45.0f, 0.5f);
        GameObject::destroyImmediate(traffic);
        GameObject::destroyImmediate(fan);
    }
}

// ---- steady state --------------------------------------------------------------------------

TEST_F(Propellers, MoversAllocateNothingFrameToFrame) {
    GameObject* traffic = GameObject::create("Traffic");
    auto* loop = traffic->addComponent<Movecar>();
    loop->Currentdirection = Movecar::Direction::Right;
    loop->Limitvalue = 10.0f;
    loop->Speed = 30.0f;
    auto* fan = GameObject::create("Fan")->addComponent<Rotateobject>();
    auto* trun = car->gameObject().addComponent<VehicleTrun>();
    GameObject* wheelObj = GameObject::create("Steering");
    gm->Steering = wheelObj->addComponent<ui::Image>();
    car->boostTime = 3.0f;
    gas->pressing = true;
    input_.script().setAxis("Horizontal", 0.5f);
    h.seconds(0.5);  // started, caches found

    wf::test::AllocationScope allocations;
    for (int i = 0; i < 120; ++i) {
        // The methods are called directly and not through frames, so the engine's and the physics'
        // own allocations stay out of the count.
        wings->update();
        trun->update();
        fan->update();
        loop->lateUpdate();
    }
    EXPECT_EQ(allocations.count(), 0);
}

}  // namespace
}  // namespace wf::test
