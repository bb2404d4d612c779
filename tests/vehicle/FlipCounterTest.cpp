// The flip counter on the Euler decomposition of the vehicle's rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VehicleFixture.h"
#include "game/vehicle/Checkrotation.h"
#include "game/vehicle/GameHooks.h"

namespace wf::test {
namespace {

class FlipCounter : public VehicleTest {
protected:
    FlipCounter() {
        GameHooks::checkflipnow.subscribe(this, [this](int v) { reports.push_back(v); });
        fresh();
    }
    void fresh() {
        counter = GameObject::create("Car")->addComponent<Checkrotation>();
        rotation = Quat::identity();
        reports.clear();
    }
    // Turns the object about a world axis in 1 degree physics steps.
    void turn(Vec3 axis, float degrees) {
        const float step = degrees > 0 ? 1.0f : -1.0f;
        const int steps = static_cast<int>(std::lround(std::fabs(degrees)));
        const Quat base = rotation;
        for (int i = 1; i <= steps; ++i) {
            rotation = (Quat::angleAxis(step * static_cast<float>(i), axis) * base).normalized();
            counter->transform().setRotation(rotation);
            counter->fixedUpdate();
        }
    }

    Checkrotation* counter = nullptr;
    Quat rotation;
    std::vector<int> reports;
};

TEST_F(FlipCounter, WholePitchFlipsReportThousandsInEitherDirection) {
    for (float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction);
        fresh();
        // Each whole flip lowers the reported pitch by 180 in all; forwards the windup completes
        // as the nose passes straight up, backwards as the vehicle comes level again.
        turn(Vec3::right(), 180.0f * direction);
        EXPECT_TRUE(reports.empty());  // half a turn is no flip
        turn(Vec3::right(), 360.0f * direction);
        EXPECT_EQ(reports, std::vector<int>({1000}));
        turn(Vec3::right(), 360.0f * direction);
        EXPECT_EQ(reports, std::vector<int>({1000, 2000}));
    }
}

TEST_F(FlipCounter, RollCountsHundredsOnlyWhenTheSharedCounterAllows) {
    // A roll that lowers the reported roll angle winds up 180 per half turn.
    turn(Vec3::forward(), -365.0f);
    EXPECT_EQ(reports, std::vector<int>({100, 200}));

    // The other way round lowers nothing.
    fresh();
    turn(Vec3::forward(), 720.0f);
    EXPECT_TRUE(reports.empty());

    // After a pitch flip the shared counter is ahead: half a roll on top reports nothing, though
    // the roll windup passes 180.
    fresh();
    turn(Vec3::right(), -365.0f);
    ASSERT_EQ(reports, std::vector<int>({1000}));
    turn(Vec3::forward(), -200.0f);
    EXPECT_GE(counter->WindupRotationz, 180.0f);
    EXPECT_EQ(reports, std::vector<int>({1000}));
}

}  // namespace
}  // namespace wf::test
