/*
 * Checks the easing curves by sampling evaluate: end points and clamping for all of them, known
 * values, range and direction for chosen ones, and last the lookup by name. SCOPED_TRACE or the
 * message names the curve that failed, since the loops share their checks.
 */
#include <gtest/gtest.h>

#include "platform/tween/Ease.h"

using namespace wf::tween;

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Runs up to Ease::Count, so a curve added before it is covered without a change here. This
    // relies on the values running from 0 without gaps.
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        auto e = static_cast<Ease>(i);
        SCOPED_TRACE(easeName(e));
        EXPECT_EQ(evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(evaluate(e, 1.0f), 1.0f);
        // Outside 0..1 the progress is clamped.
        EXPECT_EQ(evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(evaluate(e, 1.5f), 1.0f);
        // Close to the ends the curves approach their end points (no jump at the end).
        EXPECT_NEAR(evaluate(e, 0.9999f), 1.0f, 0.01f);
        EXPECT_EQ(easeFromName(easeName(e)), e);
    }
}

TEST(Ease, KnownPoints) {
    // Values follow from the usual formulas. EaseOutExpo at 0.5 is 1 - 2^-5 = 0.96875,
    // EaseInOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, and the bounce first touches 1 at 1/2.75.
    struct Case {
        Ease ease;
        float t;
        float expected;
    } cases[] = {
        {Ease::Linear, 0.5f, 0.5f},          {Ease::Linear, 0.25f, 0.25f},
        {Ease::EaseOutExpo, 0.5f, 0.96875f}, {Ease::EaseInExpo, 0.5f, 0.03125f},
        {Ease::EaseInOutExpo, 0.5f, 0.5f},   {Ease::EaseInQuad, 0.5f, 0.25f},
        {Ease::EaseOutQuad, 0.5f, 0.75f},    {Ease::EaseInOutQuad, 0.25f, 0.125f},
        {Ease::EaseInCubic, 0.5f, 0.125f},   {Ease::EaseOutCubic, 0.5f, 0.875f},
        {Ease::EaseInOutCubic, 0.5f, 0.5f},  {Ease::EaseOutBounce, 1.0f / 2.75f, 1.0f},
        {Ease::EaseInOutBack, 0.5f, 0.5f},   {Ease::EaseInOutSine, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(easeName(c.ease)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(evaluate(c.ease, c.t), c.expected, 1e-4f);
    }
}

TEST(Ease, OvershootingCurvesOvershootAndTheOthersStayInRange) {
    // Returns the lowest and highest of 1001 samples, in that order. The start values lie outside
    // what the curves reach, so the first sample replaces both.
    auto peak = [](Ease e) {
        float m = -10, lo = 10;
        for (int i = 0; i <= 1000; ++i) {
            float v = evaluate(e, i / 1000.0f);
            m = std::max(m, v);
            lo = std::min(lo, v);
        }
        return std::pair{lo, m};
    };
    EXPECT_GT(peak(Ease::EaseOutBack).second, 1.05f);
    EXPECT_LT(peak(Ease::EaseInBack).first, -0.05f);
    auto spring = peak(Ease::Spring);
    EXPECT_GT(spring.second, 1.05f);
    EXPECT_LT(spring.second, 1.3f);
    EXPECT_GE(spring.first, 0.0f);
    EXPECT_GT(peak(Ease::EaseOutElastic).second, 1.1f);
    for (Ease e : {Ease::Linear, Ease::EaseOutExpo, Ease::EaseInOutQuad, Ease::EaseOutBounce,
                   Ease::EaseOutCubic}) {
        auto [lo, hi] = peak(e);
        EXPECT_GE(lo, 0.0f) << easeName(e);
        // A little slack for float rounding near the top.
        EXPECT_LE(hi, 1.0f + 1e-6f) << easeName(e);
    }
    // Monotone curves never go backwards.
    for (Ease e : {Ease::Linear, Ease::EaseInQuad, Ease::EaseOutExpo, Ease::EaseInOutCubic}) {
        // Each curve starts at 0, so the first sample compared is the one at 0.01.
        float prev = 0;
        for (int i = 1; i <= 100; ++i) {
            float v = evaluate(e, i / 100.0f);
            EXPECT_GE(v, prev) << easeName(e);
            prev = v;
        }
    }
}

TEST(Ease, NamesAreCaseInsensitiveAndUnknownNamesFallBack) {
    EXPECT_EQ(easeFromName("EASEOUTBACK"), Ease::EaseOutBack);
    EXPECT_EQ(easeFromName("spring"), Ease::Spring);
    // The second argument is what an unknown name gives; without it the fallback is Linear, as the
    // next line shows.
    EXPECT_EQ(easeFromName("wobble", Ease::EaseOutExpo), Ease::EaseOutExpo);
    EXPECT_EQ(easeFromName(""), Ease::Linear);
    // A value outside the enum still gets a name and must not read past a table.
    EXPECT_STREQ(easeName(static_cast<Ease>(999)), "linear");
}
