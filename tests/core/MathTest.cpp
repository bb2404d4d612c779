/*
 * Pins the conventions of the vector, quaternion and matrix code with worked values: angles in
 * degrees, yaw about up, pitch about right, roll about forward. Rotations are judged by what they
 * do to a vector or by the angle between them, because their components alone are ambiguous. Most
 * comparisons allow a small error; the product translation at the end is compared bit for bit.
 * Changing a sign or an order of multiplication breaks several tests at once.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/core/Math.h"

using namespace wf;

namespace {
void expectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, PositiveAngleAboutXLowersTheNose) {
    Vec3 nose = Quat::euler(30, 0, 0) * Vec3::forward();
    EXPECT_LT(nose.y, 0.0f);
    // The nose drops by sin 30 = 0.5 and keeps cos 30 = 0.866 of its reach along z.
    expectVec(nose, {0, -0.5f, 0.8660254f});
    expectVec(Quat::euler(-90, 0, 0) * Vec3::forward(), Vec3::up());
}

TEST(Math, PositiveYawTurnsRightAndPositiveRollLiftsTheRightSide) {
    expectVec(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
    // Clockwise about z seen from the front: the right side comes up.
    expectVec(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
}

TEST(Math, EulerAppliesRollThenPitchThenYaw) {
    Quat composed = Quat::angleAxis(40, Vec3::up()) * Quat::angleAxis(20, Vec3::right()) *
                    Quat::angleAxis(10, Vec3::forward());
    Quat e = Quat::euler(20, 40, 10);
    // q and -q are the same rotation, so a dot product of -1 is as good as 1.
    EXPECT_NEAR(std::fabs(dot(composed, e)), 1.0f, 1e-5f);
}

TEST(Math, DecompositionReportsAnglesIn0To360WithPitchWithin90) {
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{80, 0, 0}, {80, 0, 0}},
        {{-80, 0, 0}, {280, 0, 0}},
        // Past the vertical the pitch folds back and yaw and roll turn half way round.
        {{100, 0, 0}, {80, 180, 180}},
        {{180, 0, 0}, {0, 180, 180}},
    };
    for (auto& c : cases) {
        Vec3 e = Quat::euler(c.in).eulerAngles();
        expectVec(e, c.out, 2e-3f);
        EXPECT_TRUE((e.x >= 0 && e.x <= 90.001f) || (e.x >= 269.999f && e.x < 360));
    }
}

TEST(Math, FullPitchFlipSeenThroughTheDecompositionSweepsEveryQuadrant) {
    // Rotating the nose down in 1-degree steps: pitch rises to 90, falls back to 0 while yaw and
    // roll sit at 180, drops to 270 and comes back to 360/0.
    float prevX = 0;
    int folds = 0;
    for (int a = 1; a <= 360; ++a) {
        Vec3 e = Quat::euler(static_cast<float>(a), 0, 0).eulerAngles();
        if (a > 90 && a < 270) {
            EXPECT_NEAR(e.y, 180.0f, 0.5f) << a;
        }
        // Counts falls of more than 100 degrees. The pitch returning from about 359 to 0 at the
        // end of the turn is one; the jump up from about 0 to 359 past 180 has the other sign and
        // is not counted.
        if ((e.x - prevX) * (a > 1 ? 1 : 0) < -100) ++folds;
        prevX = e.x;
    }
    EXPECT_GE(folds, 1);
}

TEST(Math, LerpClampsAndRoundingIsHalfToEven) {
    EXPECT_FLOAT_EQ(lerp(0.1f, 1.0f, 0.5f), 0.55f);
    EXPECT_FLOAT_EQ(lerp(2, 4, 1.5f), 4);
    EXPECT_FLOAT_EQ(lerp(2, 4, -1), 2);
    EXPECT_FLOAT_EQ(lerpUnclamped(2, 4, 1.5f), 5);
    // Halves tell the rule apart: 1.5 and 2.5 both give 2, where rounding away from zero would
    // give 3 for the second.
    for (auto [v, r] : std::initializer_list<std::pair<float, int>>{
             {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2}, {2.6f, 3}}) {
        EXPECT_EQ(roundToInt(v), r) << v;
    }
}

TEST(Math, RotationInterpolationClampsItsFactor) {
    Quat a = Quat::identity(), b = Quat::euler(0, 90, 0);
    EXPECT_NEAR(angleBetween(slerp(a, b, 0.5f), Quat::euler(0, 45, 0)), 0.0f, 0.05f);
    // A factor of 2 stops at b's 90 degrees here, while the unclamped form below goes on to 180.
    EXPECT_NEAR(angleBetween(slerp(a, b, 2.0f), b), 0.0f, 0.05f);
    EXPECT_NEAR(angleBetween(slerpUnclamped(a, b, 2.0f), Quat::euler(0, 180, 0)), 0.0f, 0.1f);
    EXPECT_NEAR(angleBetween(lerp(a, b, -1.0f), a), 0.0f, 0.05f);
    EXPECT_NEAR(angleBetween(lerp(a, b, 0.5f), Quat::euler(0, 45, 0)), 0.0f, 0.05f);
}

TEST(Math, SignedAngleAndDeltaAngle) {
    EXPECT_NEAR(signedAngle(Vec3::forward(), Vec3::right(), Vec3::up()), 90.0f, 1e-3f);
    EXPECT_NEAR(signedAngle(Vec3::right(), Vec3::forward(), Vec3::up()), -90.0f, 1e-3f);
    // Opposite vectors have a zero cross product, so the axis cannot pick a sign; the positive
    // half turn is expected.
    EXPECT_NEAR(signedAngle(Vec3::up(), Vec3::down(), Vec3::forward()), 180.0f, 1e-3f);
    // The short way across the wrap: 350 to 10 is +20, not -340.
    EXPECT_FLOAT_EQ(deltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(deltaAngle(10, 350), -20);
}

TEST(Math, SmoothDampConvergesWithoutOvershoot) {
    float v = 0, x = 0;
    float maxSeen = 0;
    for (int i = 0; i < 600; ++i) {
        // v carries the speed from call to call, so the same variable must be passed for the whole
        // motion. 600 steps of 1/60 s make 10 s, far beyond the 0.3 s smooth time.
        x = smoothDamp(x, 10, v, 0.3f, 1.0f / 60.0f);
        maxSeen = std::max(maxSeen, x);
    }
    EXPECT_NEAR(x, 10, 1e-3f);
    EXPECT_LE(maxSeen, 10.0f);
    // Half way after roughly the smooth time.
    float y = 0, vy = 0;
    // 18 steps of 1/60 s are exactly the 0.3 s smooth time.
    for (int i = 0; i < 18; ++i) y = smoothDamp(y, 10, vy, 0.3f, 1.0f / 60.0f);
    EXPECT_GT(y, 3.0f);
    EXPECT_LT(y, 8.0f);
}

TEST(Math, LookRotationAndMatricesAgree) {
    Quat q = Quat::lookRotation({1, 0, 1});
    expectVec(q * Vec3::forward(), Vec3(1, 0, 1).normalized());
    expectVec(q * Vec3::up(), Vec3::up());
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 2, 2});
    Vec3 p{0.5f, -1, 2};
    // The order is scale, then rotation, then translation.
    expectVec(m.transformPoint(p), Quat::euler(10, 20, 30) * (p * 2.0f) + Vec3{1, 2, 3});
    expectVec(m.inverseAffine().transformPoint(m.transformPoint(p)), p);
}

TEST(Math, TheTranslationOfAProductMatchesTheFullProductToTheBit) {
    // A child's world position is read without the rest of its matrix; it must be the very
    // number the full product gives, signed zeros included (0 + -0 is +0 there).
    struct Case {
        Vec3 parentPos, parentEuler, parentScale, childPos;
    };
    const Case cases[] = {
        {{10, 2, -3}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}},
        {{0.1f, 0.2f, 0.3f}, {17, 33, 71}, {2, 0.5f, 3}, {1e-3f, -4, 1e6f}},
        {{-0.0f, -0.0f, -0.0f}, {0, 0, 0}, {1, 1, 1}, {-0.0f, -0.0f, -0.0f}},
        {{0, 0, 0}, {0, 180, 0}, {-1, 1, 1}, {0, 0, 0}},
    };
    // Comparing floats with == takes -0 and +0 as equal, so the bit patterns are compared instead.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (const Case& c : cases) {
        const Mat4 parent = Mat4::trs(c.parentPos, Quat::euler(c.parentEuler), c.parentScale);
        // The child's rotation and scale are arbitrary: they must not reach the translation, which
        // productTranslation computes without them.
        const Mat4 full = parent * Mat4::trs(c.childPos, Quat::euler(5, 6, 7), {2, 2, 2});
        const Vec3 t = parent.productTranslation(c.childPos);
        // Elements 12 to 14 hold the translation.
        EXPECT_EQ(bits(t.x), bits(full.m[12]));
        EXPECT_EQ(bits(t.y), bits(full.m[13]));
        EXPECT_EQ(bits(t.z), bits(full.m[14]));
    }
}
