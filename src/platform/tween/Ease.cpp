/*
 * Maps progress from 0 to 1 onto easing curves and converts between curves and their names.
 * evaluate() clamps its input and fixes both ends before choosing a formula, so the formulas only
 * see values strictly between 0 and 1. The back, elastic and spring curves leave that range on the
 * way, so callers must accept results below 0 or above 1.
 */
#include "platform/tween/Ease.h"

#include <cctype>
#include <cmath>

#include "platform/core/Math.h"

namespace wf::tween {
namespace {

// Sets the overshoot of the back curves to about a tenth: easeOutBack peaks near 1.1 at t = 0.58.
constexpr float kBack = 1.70158f;

float outBounce(float t) {
    // Four parabolic hops of falling height.
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        // Measures t from the middle of the hop, where the curve dips to 0.75 (t about 0.545); it
        // touches 1 at both ends of the hop.
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// A quick rise that overshoots by about an eighth, swings back once and settles. The (1 - t)
// factor pins the end at exactly 1.
float spring(float t) {
    // At t = 1/3 the cosine is -1, which gives about 1.126.
    return 1.0f - (1.0f - t) * std::exp(-5.0f * t) * std::cos(3.0f * kPi * t);
}

constexpr const char* kNames[] = {
    "linear",         "spring",       "easeInQuad",     "easeOutQuad",   "easeInOutQuad",
    "easeInCubic",    "easeOutCubic", "easeInOutCubic", "easeInExpo",    "easeOutExpo",
    "easeInOutExpo",  "easeInBack",   "easeOutBack",    "easeInOutBack", "easeOutBounce",
    "easeOutElastic", "easeInSine",   "easeOutSine",    "easeInOutSine",
};
// Catches a missing or extra name but not a swapped pair: the table must follow the order of Ease,
// whose values index it.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Ease::Count));

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

float evaluate(Ease ease, float t) {
    t = clamp01(t);
    // Exact ends for every curve, whatever rounding the formulas have.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::Spring:
            return spring(t);
        case Ease::EaseInQuad:
            return t * t;
        case Ease::EaseOutQuad:
            return t * (2.0f - t);
        case Ease::EaseInOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::EaseInCubic:
            return t * t * t;
        case Ease::EaseOutCubic: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::EaseInOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::EaseInExpo:
            // Near t = 0 this gives about 0.001, not 0; the end check above supplies the exact 0.
            return std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::EaseOutExpo:
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::EaseInOutExpo:
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
        case Ease::EaseInBack:
            return t * t * ((kBack + 1.0f) * t - kBack);
        case Ease::EaseOutBack: {
            float u = t - 1.0f;
            return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
        }
        case Ease::EaseInOutBack: {
            // Each half is drawn at half height, so the constant is enlarged to keep the overshoot
            // near a tenth.
            constexpr float s = kBack * 1.525f;
            if (t < 0.5f) {
                float u = 2.0f * t;
                return 0.5f * u * u * ((s + 1.0f) * u - s);
            }
            float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
        }
        case Ease::EaseOutBounce:
            return outBounce(t);
        case Ease::EaseOutElastic: {
            // The quarter-period shift makes the sine -1 at t = 0, so the curve starts from 0 and
            // then swings around 1.
            constexpr float period = 0.3f;
            return std::pow(2.0f, -10.0f * t) *
                       std::sin((t - period / 4.0f) * (2.0f * kPi) / period) +
                   1.0f;
        }
        case Ease::EaseInSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::EaseOutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::EaseInOutSine:
            return 0.5f * (1.0f - std::cos(kPi * t));
        case Ease::Count:
            // Count is no curve; like a value outside the enum, it comes out linear.
            break;
    }
    return t;
}

// Ignores case; an empty or unknown name gives `fallback`.
Ease easeFromName(std::string_view name, Ease fallback) {
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i)
        if (equalsNoCase(name, kNames[i])) return static_cast<Ease>(i);
    return fallback;
}

const char* easeName(Ease ease) {
    int i = static_cast<int>(ease);
    // Keeps the index inside the table, Count included.
    if (i < 0 || i >= static_cast<int>(Ease::Count)) return "linear";
    return kNames[i];
}

}  // namespace wf::tween
