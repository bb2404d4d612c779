// The chase camera: field of view with speed, easing behind the vehicle, orbit after the run.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "game/vehicle/C_Camera.h"
#include "game/vehicle/SessionPort.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"

namespace wf::test {
namespace {

// Steps the chase camera by hand and checks its lens, place and rotation around a vehicle that
// stands still. The fixture builds the vehicle, then a rig with the lens as its child, then the
// camera component, and runs one frame so the tests start after setup. Each test sets a speed, a
// switch or a run event, calls steps() and reads the camera's public state.
class ChaseCamera : public VehicleTest {
protected:
    ChaseCamera() {
        car = makeCar({0, 0.5f, 0});
        car->rigid->setKinematic(true);  // keeps the vehicle where it is
        GameObject* rig = GameObject::create("CameraRig");
        rig->transform().setPosition({0, 5, -20});
        GameObject* lens = GameObject::create("Lens", &rig->transform());
        lens->addComponent<render::Camera>()->fieldOfView = 60.0f;
        chase = rig->addComponent<C_Camera>();
        chase->playerCar = car;
        h.frames(1);
    }
    // Calls fixedUpdate() directly, so no frame or physics step runs in between. One step counts
    // as 0.02 s.
    void steps(int n) {
        for (int i = 0; i < n; ++i) chase->fixedUpdate();
    }
    C_CarController* car = nullptr;
    C_Camera* chase = nullptr;
};

TEST_F(ChaseCamera, FieldOfViewWidensWithSpeedUpToFiftyKmh) {
    ASSERT_TRUE(chase->cam);
    ASSERT_TRUE(chase->targetTransform);
    EXPECT_EQ(chase->targetTransform->name(), "Camera Target");
    // The target rises from 50 to 90 degrees over 0 to 50 km/h: 25 km/h gives 50 + 40 x 25 / 50 =
    // 70, and 120 km/h stays at 90.
    const std::pair<float, float> cases[] = {{0, 50}, {25, 70}, {50, 90}, {120, 90}};
    for (auto [speed, fov] : cases) {
        car->speed = speed;
        // The cases share one lens, so the easing is measured from where the previous case left
        // it.
        const float before = chase->cam->fieldOfView;
        steps(1);
        EXPECT_FLOAT_EQ(chase->targetFOV, fov) << speed;
        // The lens eases towards it by the step length.
        EXPECT_NEAR(chase->cam->fieldOfView, before + (fov - before) * 0.02f, 1e-4f) << speed;
    }
}

TEST_F(ChaseCamera, TrackingSettlesBehindAndAboveTheVehicle) {
    car->speed = 0;
    steps(600);
    const Quat settled = Quat::euler(chase->rotation);
    EXPECT_LT(angleBetween(chase->transform().rotation(), settled), 0.5f);
    const Vec3 expected = car->transform().position() + settled * Vec3::up() * chase->height -
                          settled * Vec3::forward() * chase->distance;
    EXPECT_LT((chase->transform().position() - expected).length(), 0.05f);
    EXPECT_FLOAT_EQ(chase->positionspeed, 0.05f);
    EXPECT_FLOAT_EQ(chase->rotationspeed, 5.0f);
}

TEST_F(ChaseCamera, RunEventsHandOverFromTheMenuAnimationAndStartTheOrbit) {
    GameObject* arm = GameObject::create("Arm", &chase->transform());
    // An offset and a turn that the start event has to clear; an arm already at rest would not
    // show the reset.
    arm->transform().setLocalPosition({1, 2, 3});
    arm->transform().setLocalEulerAngles({10, 20, 0});
    chase->Cameraanimator = arm->addComponent<render::Animator>();
    chase->canTrack = false;

    RunEvents::gameStarted.raise();
    EXPECT_TRUE(chase->canTrack);
    EXPECT_FALSE(chase->canOrbit);
    EXPECT_FALSE(chase->Cameraanimator->enabled());
    EXPECT_EQ(arm->transform().localPosition(), Vec3::zero());
    EXPECT_LT(angleBetween(arm->transform().localRotation(), Quat::identity()), 1e-3f);

    steps(300);
    RunEvents::gameFinished.raise();
    EXPECT_TRUE(chase->canOrbit);
    const float fovBefore = chase->cam->fieldOfView;
    const Vec3 carAt = car->transform().position();
    // Angle of the camera around the vehicle, measured from +z towards +x. Behind a vehicle facing
    // +z it lies near the jump between 180 and -180, hence deltaAngle below: from 179 to -171 is a
    // turn of 10, not 350.
    auto bearing = [&] {
        const Vec3 d = chase->transform().position() - carAt;
        return std::atan2(d.x, d.z) * kRad2Deg;
    };
    const float b0 = bearing();
    steps(250);  // 5 s
    EXPECT_LT(chase->cam->fieldOfView, fovBefore);
    EXPECT_GT(chase->cam->fieldOfView, 30.0f);
    // The camera circles the wreck.
    EXPECT_GT(std::fabs(deltaAngle(b0, bearing())), 10.0f);

    // Disabled, it no longer hears the run events.
    chase->setEnabled(false);
    // The earlier finish event left this set, so it is cleared by hand to show whether the next
    // one gets through.
    chase->canOrbit = false;
    RunEvents::gameFinished.raise();
    EXPECT_FALSE(chase->canOrbit);
}

TEST_F(ChaseCamera, NothingMovesWithoutAVehicleOrWhileTrackingIsOff) {
    const Vec3 at = chase->transform().position();
    chase->canTrack = false;
    steps(10);
    EXPECT_EQ(chase->transform().position(), at);
    // Tracking goes back on so that the second half tests the missing vehicle alone.
    chase->canTrack = true;
    chase->playerCar = nullptr;
    steps(10);
    EXPECT_EQ(chase->transform().position(), at);
}

}  // namespace
}  // namespace wf::test
