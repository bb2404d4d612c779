// A real level played in a window: the engine and every game system the level scenes use, a
// theme scene loaded from the assets, and a scripted player. The player presses Play on the
// main menu, holds gas down the ramp, holds the screen for boost once launched, lets go after
// the crash and waits for the result screen. Frames use the fixed frame time, so the same run
// plays out frame for frame every time.
#pragma once

#include <memory>
#include <string>

namespace wf::render {
class RenderSystem;
}

namespace bench {

struct LevelOptions {
    int theme = 1;
    int width = 1280;
    int height = 720;
    // Called after each stage of the start (boot, window, scene) with its name.
    void (*stage)(const char* name) = nullptr;
    // The game's data folder; empty: the source tree's.
    std::string assets;
};

class LevelRun {
public:
    // Null (with a line on stderr) when there is no window or the scene does not load.
    static std::unique_ptr<LevelRun> start(const LevelOptions& options);
    ~LevelRun();

    // One engine frame and one step of the player's script; false once the run is over (the
    // result screen is up) or the script gave up (see failure()).
    bool frame();
    // The frame just played belongs to the run: from Play to the result screen.
    bool inRun() const;
    const std::string& failure() const;
    double gameTime() const;
    wf::render::RenderSystem& render();

    struct Impl;

private:
    LevelRun();
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench
