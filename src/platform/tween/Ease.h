// Ease curves of the tween engine: f(0) = 0 and f(1) = 1 for every curve, with overshoot
// (back, spring, elastic) in between where the curve's character asks for it.
#pragma once

#include <string_view>

namespace wf::tween {

enum class Ease : int {
    Linear = 0,
    Spring,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseOutBounce,
    EaseOutElastic,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    Count
};

// Eased progress for linear progress t; t is clamped to 0..1.
float evaluate(Ease ease, float t);

// Names as designers write them: "linear", "spring", "easeOutExpo", ... (case-insensitive).
// Unknown names give `fallback`.
Ease easeFromName(std::string_view name, Ease fallback = Ease::Linear);
const char* easeName(Ease ease);

}  // namespace wf::tween
