// Game time. The frame time is scaled by the time scale; a scale of 0 stops game time, timed
// steps and physics while frames still run.
#pragma once

#include <cstdint>

namespace wf::time {

float deltaTime();          // scaled frame time (fixed step length inside physics steps)
float unscaledDeltaTime();  // frame time regardless of the time scale
float fixedDeltaTime();     // physics step length, 0.02 s
double gameTime();          // game clock, seconds
double unscaledTime();      // seconds since start, regardless of the time scale
double fixedTime();         // game clock at the current physics step
float timeScale();
void setTimeScale(float scale);
int64_t frameCount();
bool inFixedStep();
// Wall-clock seconds since the process started.
double realtimeSinceStartup();

// Frame rate the game asks for (the session manager sets it from the settings).
int targetFrameRate();
void setTargetFrameRate(int fps);

}  // namespace wf::time
