/*
 * Gives read access to one shared clock state, plus setters for the time scale and target frame
 * rate. Nothing here advances the clocks; the getters return whatever was last stored in the
 * state. Real time since startup is the exception, read from the system's steady clock.
 */
#include "platform/core/Time.h"

#include <chrono>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/TimeState.h"

namespace wf::time {
namespace detail {
State& state() {
    static State s;
    return s;
}
void reset(float fixedStep) {
    State& s = state();
    // The target frame rate is carried across the reset; everything else, including the time
    // scale, returns to its default or takes the given step.
    int fps = s.targetFrameRate;
    s = State{};
    s.fixedDeltaTime = fixedStep;
    s.targetFrameRate = fps;
}
}  // namespace detail

namespace {
const auto g_start = std::chrono::steady_clock::now();
}

float deltaTime() {
    return detail::state().deltaTime;
}
float unscaledDeltaTime() {
    return detail::state().unscaledDeltaTime;
}
float fixedDeltaTime() {
    return detail::state().fixedDeltaTime;
}
double gameTime() {
    return detail::state().time;
}
double unscaledTime() {
    return detail::state().unscaledTime;
}
double fixedTime() {
    return detail::state().fixedTime;
}
float timeScale() {
    return detail::state().timeScale;
}
void setTimeScale(float scale) {
    // NaN compares false with 0, so it needs the isfinite test. Zero is accepted, and a rejected
    // value leaves the old scale in force.
    if (!std::isfinite(scale) || scale < 0.0f) {
        log::error("time: ignored an invalid time scale");
        return;
    }
    detail::state().timeScale = scale;
}
int64_t frameCount() {
    return detail::state().frameCount;
}
bool inFixedStep() {
    return detail::state().inFixedStep;
}
double realtimeSinceStartup() {
    // Counts from this file's static initialisation, and neither reset() nor the time scale
    // affects it.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}
int targetFrameRate() {
    return detail::state().targetFrameRate;
}
void setTargetFrameRate(int fps) {
    detail::state().targetFrameRate = fps;
}

}  // namespace wf::time
