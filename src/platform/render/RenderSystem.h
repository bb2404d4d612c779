// The render system: window, GL context, the frame's drawing, ImGui, screenshots.
//
// Add it to the engine last, so it renders after every other system:
//     wf::render::RenderSystem render({});   // window unless the engine is headless
//     engine.addSystem(&render);
// Each frame it polls the window's events (frameBegin) and hands them to the input module and
// ImGui, advances animators (frameUpdate) and particles (lateFrame), and draws (render): the
// scene through Camera::main(), then an ImGui frame with the overlays (UI) and the F1 debug
// overlay. F12 writes a screenshot.
//
// Headless (no window, no GL, no SDL video): animators and particles still advance, the ImGui
// frame still runs at the virtual size with the UI fonts, nothing is drawn and captureFrame and
// screenshots report that there is nothing to capture. A window that cannot be made (no display)
// falls back to headless with an error line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace wf::render {

// Quality levels: what a frame spends on shadows, particles and pixels.
enum class Quality : int { Low = 0, Medium = 1, High = 2 };
// How the scene samples smooth textures: each step up reads more texels per pixel.
enum class TextureFilter : int {
    Bilinear,    // the full-size image only: no mip level to pick, distant ones shimmer
    NearestMip,  // bilinear on the nearest mip level
    Trilinear,   // blended between two mip levels
};
struct QualityLevel {
    int shadowMapSize;            // texels per side
    bool softShadows;             // filtered 2x2 shadow edges; hard edges otherwise
    int shadowRefreshFrames;      // while casters or the view move, the shadow map is redrawn every
                                  // this many frames (1: every frame)
    float particleShare;          // share of the authored particle emission
    float resolutionScale;        // 3D scene pixels per window pixel along each axis (the UI stays
                                  // at full resolution)
    TextureFilter textureFilter;  // of the scene's smooth textures
};
QualityLevel qualityLevel(Quality q);
const char* qualityName(Quality q);  // "low", "medium", "high"
// "low", "medium" or "high"; false for anything else.
bool parseQuality(const std::string& name, Quality& out);

struct RenderOptions {
    enum class Mode { Auto, Headless, Window };
    Mode mode = Mode::Auto;  // Auto: headless when the engine is
    int width = 1280;        // window size in pixels
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool shadows = true;
    // Fixed quality level; automatic when unset: a software GL driver starts at medium, any
    // other at high, and the level steps down while the median render time of the last two
    // seconds is over frameBudgetMs (and back up when far under it).
    bool fixedQuality = false;
    Quality quality = Quality::High;
    float frameBudgetMs = 12.0f;
    int shadowMapSize = 1024;      // the quality level's size replaces it
    float shadowDistance = 70.0f;  // metres in front of the camera that get shadows
    std::string title = "Wreckfield";
    // Size reported by screenWidth()/screenHeight() and used by ImGui when headless.
    int virtualWidth = 1920;
    int virtualHeight = 1080;
    // Headless: still build the overlays' draw lists each frame (tests inspect them). A headless
    // game run turns this off, since nobody sees them.
    bool headlessOverlays = true;
};

// The window as the player left it: its size in window points out of full screen, and whether it
// is full screen. Sizes outside kWindowMin..kWindowMax are not windows anyone can use.
struct WindowState {
    int width = 0;
    int height = 0;
    bool fullscreen = false;
};
inline constexpr int kWindowMinWidth = 320, kWindowMinHeight = 240, kWindowMaxSide = 16384;
inline bool usableWindowSize(int width, int height) {
    return width >= kWindowMinWidth && height >= kWindowMinHeight && width <= kWindowMaxSide &&
           height <= kWindowMaxSide;
}

// Filled by whoever knows the numbers (the app), shown by the F1 overlay.
struct DebugStats {
    int physicsSteps = 0;
    float physicsMs = 0;
    // The stages of the last physics step, ms: transforms in, wheels, Bullet, poses out, events.
    float physicsSyncInMs = 0, physicsWheelsMs = 0, physicsBulletMs = 0, physicsWriteBackMs = 0,
          physicsEventsMs = 0;
    int physicsBodies = 0, physicsAwakeBodies = 0;
};
DebugStats& debugStats();

// The named passes of a frame, in the order the render system runs them. Cull builds the
// frame's lists (no GL); the others draw.
enum class Pass : int { Cull, Shadow, Sky, Opaque, Transparent, Particles, UI };
inline constexpr int kPassCount = 7;
const char* passName(Pass pass);

struct PassStats {
    double cpuMs = 0;    // main-thread time of the pass (on software GL this includes the
                         // driver's vertex work)
    double gpuMs = -1;   // GL timer query of the pass, from a frame or two ago; -1 while unknown
    double syncMs = -1;  // with synchronous pass timing: the pass's wall time to completion
    // With synchronous pass timing: the CPU time all the process's threads (a software
    // rasteriser's too) spent on the pass, which a loaded machine stretches less than the wall
    // time.
    double syncCpuMs = -1;
};

// Counts of the last drawn frame.
struct FrameStats {
    int drawCalls = 0;
    int objectsDrawn = 0;  // mesh renderers inside the view
    int objectsCulled = 0;
    int particlesDrawn = 0;
    int shadowCasters = 0;
    int vertices = 0;  // vertices the scene's draws ran through the vertex shader
    int shadowVertices = 0;
    bool shadowRefreshed = false;  // the shadow map was redrawn this frame
    double cpuMs = 0;              // CPU time of the frame's render work outside GL calls
    double frameMs = 0;            // whole render() including GL
    double swapMs = 0;  // presenting the frame (on software GL: finishing and copying it)
    PassStats passes[kPassCount];
    PassStats& pass(Pass p) { return passes[static_cast<int>(p)]; }
    const PassStats& pass(Pass p) const { return passes[static_cast<int>(p)]; }
};

class RenderSystem : public wf::EngineSystem {
public:
    explicit RenderSystem(RenderOptions options = {});
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    static RenderSystem* instance();

    const char* systemName() const override { return "render"; }
    void frameBegin() override;
    void frameUpdate() override;
    void lateFrame() override;
    void render() override;

    bool headless() const;
    // Framebuffer size in pixels (the virtual size when headless).
    int width() const;
    int height() const;

    void setFullscreen(bool fullscreen);
    bool fullscreen() const;
    // The size out of full screen (the options' when headless) and the full-screen state.
    WindowState windowState() const;
    // Told when the window changes: at once on a full-screen switch (F11, Alt+Enter or
    // setFullscreen), and once a resize has rested for half a second of unscaled time (a drag
    // sends many sizes). One listener; an empty function removes it.
    void setWindowListener(std::function<void(const WindowState&)> listener);
    void setVsync(bool vsync);

    // Writes shot-NNNN-tS.s.png into `dir` every `everyGameSeconds` of game time; <= 0 stops.
    void setScreenshotSchedule(std::string dir, double everyGameSeconds);
    // Writes the last drawn frame as a PNG; false (logged) when headless or the file fails.
    bool writeScreenshot(const std::string& path);
    // The last drawn frame, RGBA rows from the top. False when headless.
    bool captureFrame(std::vector<uint8_t>& rgba, int& width, int& height);
    // Screenshots written so far by the schedule or F12 (tests, logs).
    int screenshotsWritten() const;

    // Profiling: finish the GL work before and after every pass, so each pass's wall time
    // (PassStats::syncMs) is its whole cost. Slower frames; for measurements on GL drivers whose
    // timer queries overlap (software rasterisers run all passes of a tile together).
    void setSynchronousPassTiming(bool on);

    // A fixed level, or automatic (see RenderOptions).
    void setQuality(Quality q);
    void setAutomaticQuality();
    Quality quality() const;  // the level in effect
    bool automaticQuality() const;

    void setDebugOverlayVisible(bool visible);
    bool debugOverlayVisible() const;

    const FrameStats& lastFrameStats() const;

    struct Impl;

private:
    // Drains the window's events into the input module (and F1, F12, F11/Alt+Enter).
    void pollWindow();
    std::unique_ptr<Impl> impl_;
};

}  // namespace wf::render
