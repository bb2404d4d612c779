// The flip counter: whole turns about the vehicle's own axes, at any step size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VehicleFixture.h"
#include "game/vehicle/Checkrotation.h"
#include "game/vehicle/SessionPort.h"

namespace wf::test {
namespace {

struct Report {
    int score;
    float turnedDegrees;  // how far the body had turned when it came
};

class FlipCounter : public VehicleTest, public SessionPort {
protected:
    FlipCounter() {
        Port<SessionPort>::install(this);
        fresh();
    }
    ~FlipCounter() override { Port<SessionPort>::remove(this); }
    void flipScored(int score) override { reports.push_back({score, turned}); }

    void fresh(Quat start = Quat::identity()) {
        counter = GameObject::create("Car")->addComponent<Checkrotation>();
        base = start;
        turned = 0;
        reports.clear();
        pose(0);
    }
    // The body at `base` turned by `degrees` about its own `axis`, one physics step.
    void pose(float degrees) {
        counter->transform().setRotation((base * Quat::angleAxis(degrees, axis)).normalized());
        counter->fixedUpdate();
    }
    // Turns on by `degrees` in steps of `step` (signed like `degrees`), the last one shorter.
    void turn(float degrees, float step) {
        const float target = turned + degrees;
        while (std::fabs(target - turned) > 1e-4f) {
            turned = std::fabs(target - turned) < std::fabs(step) ? target : turned + step;
            pose(turned);
        }
    }
    std::vector<int> scores() const {
        std::vector<int> s;
        for (auto& r : reports) s.push_back(r.score);
        return s;
    }

    Checkrotation* counter = nullptr;
    Vec3 axis = Vec3::right();
    Quat base;
    float turned = 0;
    std::vector<Report> reports;
};

// Every whole turn reports once, when the body completes it, whatever the step size: the old
// reading of the Euler angles lost the turn around each fold and came out short at 7.3, 11.46
// and 13 degrees a step.
TEST_F(FlipCounter, EveryWholeTurnReportsOnceAtAnyStepSize) {
    std::vector<float> steps;
    for (int s = 1; s <= 30; ++s) steps.push_back(static_cast<float>(s));
    for (float s : {7.3f, 11.46f, 13.7f, 29.9f}) steps.push_back(s);

    struct Axis {
        const char* name;
        Vec3 axis;
        int perTurn;
    };
    const Axis axes[] = {{"pitch", Vec3::right(), 1000}, {"roll", Vec3::forward(), 100}};
    // Level, and yawed and tilted so that the own axes are not the world's.
    const Quat starts[] = {Quat::identity(), Quat::euler(-12.0f, 35.0f, 8.0f)};

    for (const Axis& a : axes)
        for (const Quat& start : starts)
            for (float step : steps)
                for (float direction : {1.0f, -1.0f})
                    for (int turns = 1; turns <= 4; ++turns) {
                        SCOPED_TRACE(std::string(a.name) + " step " + std::to_string(step) +
                                     " direction " + std::to_string(direction) + " turns " +
                                     std::to_string(turns));
                        axis = a.axis;
                        fresh(start);
                        turn(direction * (360.0f * turns - 0.5f), direction * step);
                        ASSERT_EQ(reports.size(), static_cast<size_t>(turns - 1));
                        turn(direction * 0.5f, direction * step);
                        ASSERT_EQ(reports.size(), static_cast<size_t>(turns));
                        for (int k = 1; k <= turns; ++k) {
                            const Report& r = reports[k - 1];
                            EXPECT_EQ(r.score, k * a.perTurn);
                            EXPECT_GE(std::fabs(r.turnedDegrees), 360.0f * k - 0.05f);
                            EXPECT_LT(std::fabs(r.turnedDegrees), 360.0f * k + step);
                        }
                    }
}

TEST_F(FlipCounter, RockingAndHalfTurnsCountNothing) {
    // Half a turn is no flip; swinging back and forth through most of a turn winds nothing up.
    turn(180.0f, 10.0f);
    EXPECT_TRUE(reports.empty());
    for (int i = 0; i < 6; ++i) {
        turn(-340.0f, -20.0f);
        turn(340.0f, 20.0f);
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_NEAR(counter->WindupRotation, 180.0f, 0.05f);

    // Turning back past the start after a forward half turn nets out: a whole turn the other
    // way from the start point counts only once the body is a full turn back.
    turn(-540.0f + 1.0f, -15.0f);
    EXPECT_TRUE(reports.empty());
    turn(-1.0f, -15.0f);
    EXPECT_EQ(scores(), std::vector<int>({1000}));
}

TEST_F(FlipCounter, PitchAndRollShareOneCounter) {
    // A pitch flip moves the shared counter on: one roll on top reports nothing, since the
    // roll's one turn is not ahead of it; a second roll then reports 200.
    turn(360.0f, 12.0f);
    ASSERT_EQ(scores(), std::vector<int>({1000}));
    base = counter->transform().rotation();
    turned = 0;
    axis = Vec3::forward();
    turn(-360.0f, -12.0f);
    EXPECT_EQ(scores(), std::vector<int>({1000}));
    turn(-360.0f, -12.0f);
    EXPECT_EQ(scores(), std::vector<int>({1000, 200}));
}

}  // namespace
}  // namespace wf::test
