// Internal: the clock the engine advances and the time functions read.
#pragma once

#include <cstdint>

namespace wf::time::detail {

struct State {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float frameDeltaTime = 0.0f;  // scaled frame time outside physics steps
    float fixedDeltaTime = 0.02f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    float timeScale = 1.0f;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
};

State& state();
void reset(float fixedStep);

}  // namespace wf::time::detail
