#include "platform/render/RenderSystem.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"
#include "platform/input/SdlBridge.h"
#include "platform/render/Animator.h"
#include "platform/render/Overlay.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/detail/AutoQuality.h"
#include "platform/render/detail/CameraTargets.h"
#include "platform/render/detail/GlContext.h"
#include "platform/render/detail/GlUtil.h"
#include "platform/render/detail/ImGuiLayer.h"
#include "platform/render/detail/Live.h"
#include "platform/render/detail/SceneRenderer.h"

namespace wf::render {

namespace {
RenderSystem* g_instance = nullptr;
using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}
}  // namespace

const char* passName(Pass pass) {
    switch (pass) {
        case Pass::Cull:
            return "cull";
        case Pass::Shadow:
            return "shadow";
        case Pass::Opaque:
            return "opaque";
        case Pass::Sky:
            return "sky";
        case Pass::Transparent:
            return "transparent";
        case Pass::Particles:
            return "particles";
        case Pass::UI:
            return "ui";
    }
    return "?";
}

DebugStats& debugStats() {
    static DebugStats s;
    return s;
}

namespace detail {
LiveList<Camera>& liveCameras() {
    static LiveList<Camera> l;
    return l;
}
LiveList<Light>& liveLights() {
    static LiveList<Light> l;
    return l;
}
LiveList<MeshRenderer>& liveRenderers() {
    static LiveList<MeshRenderer> l;
    return l;
}
LiveList<ParticleSystem>& liveParticles() {
    static LiveList<ParticleSystem> l;
    return l;
}
LiveList<Animator>& liveAnimators() {
    static LiveList<Animator> l;
    return l;
}
}  // namespace detail

struct RenderSystem::Impl {
    RenderOptions options;
    bool headless = true;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    uint64_t generation = 0;
    bool videoInit = false;
    bool fullscreen = false;
    int width = 1920, height = 1080;
    WindowState windowed;  // the size out of full screen, in window points
    std::function<void(const WindowState&)> windowListener;
    double resizedAt = -1;  // unscaled time of a resize not yet told; -1: none
    void tellWindow() {
        resizedAt = -1;
        windowed.fullscreen = fullscreen;
        if (windowListener) windowListener(windowed);
    }
    void windowResized(int w, int h);

    detail::SceneRenderer scene;
    detail::CameraTargets cameraTargets;  // cameras that draw into textures
    detail::ImGuiLayer imgui;
    detail::GpuTimers timers;
    detail::Offscreen shot;                         // full-size copy of the frame for screenshots
    detail::Offscreen scaled{0, 0, 0, 0, 0, true};  // the 3D scene below full resolution
    detail::AutoQuality autoQuality;
    Quality quality = Quality::High;

    FrameStats stats;
    FrameStats lastStats;  // the previous frame's, complete (the debug overlay shows it)
    double simMs = 0;      // animators and particles of this frame
    float frameMsAvg = 0;
    bool debugVisible = false;
    bool syncPasses = false;

    std::string shotDir;
    double shotEvery = 0;
    double nextShot = 0;
    int shotCounter = 0;
    bool shotNow = false;
    bool warnedHeadlessShot = false;
    std::thread writer;
    std::atomic<int> written{0};

    // Runs `work` as the named pass: its main-thread time and, when `gpu`, a timer query.
    template <typename F>
    void pass(Pass p, bool gpu, F&& work) {
        const bool sync = syncPasses && gpu;
        if (sync) glFinish();
        const double cpu0 = sync ? processCpuMs() : 0;
        auto t0 = Clock::now();
        if (gpu) timers.begin(p);
        work();
        if (gpu) timers.end();
        stats.pass(p).cpuMs += msSince(t0);
        if (sync) {
            glFinish();
            PassStats& ps = stats.pass(p);
            ps.syncMs = std::max(0.0, ps.syncMs) + msSince(t0);
            ps.syncCpuMs = std::max(0.0, ps.syncCpuMs) + processCpuMs() - cpu0;
        }
    }
    void drawScenePasses();
    // Scales a reduced-resolution scene up into the back buffer.
    void composeScene();
    GLuint sceneTarget = 0;
    bool openWindow();
    void closeWindow();
    void applyQuality(Quality q);
    // Where automatic quality starts: software GL drivers fill pixels on the CPU.
    Quality startQuality() const { return softwareGl ? Quality::Medium : Quality::High; }
    bool softwareGl = false;  // pixels are filled on the CPU
    // Pixels of the back buffer of the frame being drawn (framebuffer 0, before the swap) or of
    // the offscreen copy.
    bool readPixels(GLuint framebuffer, std::vector<uint8_t>& rgba, int& w, int& h);
    // Draws the last frame again into the offscreen buffer (the back buffer is gone after the
    // swap): the scene as it is now and the last UI draw lists.
    bool redrawOffscreen();
    void startWrite(std::string path, std::vector<uint8_t> rgba, int w, int h);
    void joinWriter() {
        if (writer.joinable()) writer.join();
    }
    void screenshots();
};

bool RenderSystem::Impl::openWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::error(std::string("render: no video (") + SDL_GetError() + "); running headless");
        return false;
    }
    videoInit = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A window larger than the display only makes every frame slower: fit it to the display.
    int w = std::max(64, options.width), h = std::max(64, options.height);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (w > usable.w || h > usable.h)) {
        int fw = std::min(w, usable.w), fh = std::min(h, usable.h);
        log::error("render: a " + std::to_string(w) + "x" + std::to_string(h) +
                   " window does not fit the display (" + std::to_string(usable.w) + "x" +
                   std::to_string(usable.h) + "); opening " + std::to_string(fw) + "x" +
                   std::to_string(fh));
        w = fw;
        h = fh;
    }
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              w, h, flags);
    if (!window) {
        log::error(std::string("render: cannot open a window (") + SDL_GetError() +
                   "); running headless");
        return false;
    }
    gl = SDL_GL_CreateContext(window);
    if (!gl) {
        log::error(std::string("render: no OpenGL 3.3 context (") + SDL_GetError() +
                   "); running headless");
        return false;
    }
    SDL_GL_MakeCurrent(window, gl);
    if (epoxy_is_desktop_gl() && epoxy_gl_version() < 33) {
        log::error("render: OpenGL " + std::to_string(epoxy_gl_version()) +
                   " is below 3.3; running headless");
        return false;
    }
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    generation = detail::nextContextGeneration();
    detail::setLiveContext(generation);
    fullscreen = options.fullscreen;
    windowed = {w, h, fullscreen};
    timers.init();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = renderer ? renderer : "";
    for (const char* soft : {"llvmpipe", "softpipe", "Software", "SwiftShader"})
        if (rendererName.find(soft) != std::string::npos) softwareGl = true;
    detail::setStreamOrphaning(!softwareGl);
    if (!scene.init(options, softwareGl)) {
        log::error("render: the scene shaders failed; running headless");
        scene.shutdown();
        detail::setLiveContext(0);
        return false;
    }
    log::info(std::string("render: window ") + std::to_string(w) + "x" + std::to_string(h) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

void RenderSystem::Impl::windowResized(int w, int h) {
    // Full screen and maximised sizes are the display's; the window keeps its own for later.
    const Uint32 flags = window ? SDL_GetWindowFlags(window) : 0;
    if (fullscreen || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) return;
    if (!usableWindowSize(w, h) || (w == windowed.width && h == windowed.height)) return;
    windowed.width = w;
    windowed.height = h;
    resizedAt = time::unscaledTime();
}

void RenderSystem::Impl::closeWindow() {
    if (gl) {
        SDL_GL_MakeCurrent(window, gl);
        detail::flushReleases();
        cameraTargets.release();
        scene.shutdown();
        timers.shutdown();
        shot.release();
        scaled.release();
        detail::setLiveContext(0);
        SDL_GL_DeleteContext(gl);
        gl = nullptr;
    }
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInit = false;
}

void RenderSystem::Impl::applyQuality(Quality q) {
    quality = q;
    const QualityLevel level = qualityLevel(q);
    scene.setQuality(level);
    ParticleSystem::setEmissionShare(level.particleShare);
}

bool RenderSystem::Impl::redrawOffscreen() {
    if (headless || !gl) return false;
    SDL_GL_MakeCurrent(window, gl);
    shot.ensure(width, height);
    FrameStats scratch;
    scene.drawAll(shot.fbo, width, height, scratch);
    glBindFramebuffer(GL_FRAMEBUFFER, shot.fbo);
    glViewport(0, 0, width, height);
    imgui.redraw();
    return true;
}

bool RenderSystem::Impl::readPixels(GLuint framebuffer, std::vector<uint8_t>& rgba, int& w,
                                    int& h) {
    if (headless || !gl) return false;
    w = framebuffer ? shot.width : width;
    h = framebuffer ? shot.height : height;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (!framebuffer) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom; pictures start at the top.
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = &rgba[y * row];
        uint8_t* b = &rgba[(h - 1 - y) * row];
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
    return true;
}

void RenderSystem::Impl::startWrite(std::string path, std::vector<uint8_t> rgba, int w, int h) {
    joinWriter();  // one file at a time
    writer = std::thread([this, path = std::move(path), px = std::move(rgba), w, h] {
        std::error_code ec;
        auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        if (stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
            ++written;
            log::info("render: screenshot " + path);
        } else {
            log::error("render: cannot write screenshot " + path);
        }
    });
}

void RenderSystem::Impl::screenshots() {
    bool due = shotEvery > 0 && time::gameTime() + 1e-9 >= nextShot;
    if (!due && !shotNow) return;
    if (due)
        while (nextShot <= time::gameTime() + 1e-9) nextShot += shotEvery;
    if (headless) {
        if (!warnedHeadlessShot)
            log::info("render: screenshots need a window; none are written headless");
        warnedHeadlessShot = true;
        shotNow = false;
        return;
    }
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!readPixels(0, px, w, h)) return;
    char name[96];
    std::snprintf(name, sizeof name, "shot-%04d-t%.1f.png", ++shotCounter, time::gameTime());
    std::string dir = shotDir.empty() ? std::string("screenshots") : shotDir;
    startWrite((std::filesystem::path(dir) / name).string(), std::move(px), w, h);
    shotNow = false;
}

void RenderSystem::Impl::drawScenePasses() {
    // Straight into the window's back buffer at full resolution: a copy through an offscreen
    // buffer costs a full-screen blit per frame on software GL. Below full resolution the
    // scene goes to a smaller buffer, which the UI pass scales up.
    // Software GL pays more for scaling a smaller scene up than the smaller scene saves, so it
    // keeps full resolution: at 0.75 the scene's passes saved 5.5 ms of CPU a frame and the
    // scale-up, by shader or by a linear framebuffer blit alike, cost 9 (bench_render).
    const float scale = softwareGl ? 1.0f : qualityLevel(quality).resolutionScale;
    GLuint target = 0;
    int w = width, h = height;
    if (scale < 0.999f && scene.composeReady()) {
        w = std::max(1, static_cast<int>(width * scale + 0.5f));
        h = std::max(1, static_cast<int>(height * scale + 0.5f));
        scaled.ensure(w, h);
        target = scaled.fbo;
    }
    if (scene.begin(target, w, h, stats)) {
        pass(Pass::Cull, false, [&] { scene.cull(); });
        pass(Pass::Shadow, true, [&] { scene.shadowPass(); });
        pass(Pass::Sky, true, [&] { scene.skyPass(); });
        pass(Pass::Opaque, true, [&] { scene.opaquePass(); });
        pass(Pass::Transparent, true, [&] { scene.transparentPass(); });
        pass(Pass::Particles, true, [&] { scene.particlePass(); });
    }
    scene.end();
    // Software GL fills the scene's pixels on its own threads once it is flushed: they work
    // while this thread builds and draws the UI instead of after it.
    glFlush();
    sceneTarget = target;
}

void RenderSystem::Impl::composeScene() {
    if (!sceneTarget) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    scene.compose(scaled.color);
}

// ---- public -----------------------------------------------------------------------------------

RenderSystem::RenderSystem(RenderOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = options;
    registerTypes();
    RenderSettings::reset();
    Engine* e = Engine::instance();
    bool wantWindow = options.mode == RenderOptions::Mode::Window ||
                      (options.mode == RenderOptions::Mode::Auto && e && !e->headless());
    m.headless = true;
    if (wantWindow) {
        if (m.openWindow()) {
            m.headless = false;
        } else {
            m.closeWindow();
        }
    }
    if (m.headless) {
        m.width = std::max(1, options.virtualWidth);
        m.height = std::max(1, options.virtualHeight);
        m.windowed = {options.width, options.height, options.fullscreen};
        m.fullscreen = options.fullscreen;
    } else {
        SDL_GL_GetDrawableSize(m.window, &m.width, &m.height);
    }
    detail::setScreenSize(m.width, m.height);
    m.imgui.create(m.window, m.gl);
    g_instance = this;
    if (m.window) input::setEventPump(this, [this] { pollWindow(); });
    if (options.fixedQuality)
        setQuality(options.quality);
    else
        setAutomaticQuality();
}

RenderSystem::~RenderSystem() {
    Impl& m = *impl_;
    input::removeEventPump(this);
    if (m.resizedAt >= 0) m.tellWindow();  // a resize just before quitting is kept too
    m.joinWriter();
    if (Engine* e = Engine::instance()) e->removeSystem(this);
    if (m.gl) SDL_GL_MakeCurrent(m.window, m.gl);
    m.imgui.destroy();
    m.closeWindow();
    detail::setScreenSize(1920, 1080);
    ParticleSystem::setEmissionShare(1.0f);
    if (g_instance == this) g_instance = nullptr;
}

RenderSystem* RenderSystem::instance() {
    return g_instance;
}

bool RenderSystem::headless() const {
    return impl_->headless;
}
int RenderSystem::width() const {
    return impl_->width;
}
int RenderSystem::height() const {
    return impl_->height;
}
bool RenderSystem::fullscreen() const {
    return impl_->fullscreen;
}

void RenderSystem::setFullscreen(bool fs) {
    Impl& m = *impl_;
    if (m.window && fs != m.fullscreen) {
        if (SDL_SetWindowFullscreen(m.window, fs ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            log::error(std::string("render: full-screen switch failed: ") + SDL_GetError());
            return;
        }
    }
    if (fs == m.fullscreen) return;
    // Without a window manager nothing gives the window its own size back: it would stay the
    // display's, and that size would be kept as the window's.
    if (m.window && !fs) SDL_SetWindowSize(m.window, m.windowed.width, m.windowed.height);
    m.fullscreen = fs;
    log::info(fs ? "render: full screen" : "render: windowed");
    m.tellWindow();
}

WindowState RenderSystem::windowState() const {
    WindowState s = impl_->windowed;
    s.fullscreen = impl_->fullscreen;
    return s;
}

void RenderSystem::setWindowListener(std::function<void(const WindowState&)> listener) {
    impl_->windowListener = std::move(listener);
}

void RenderSystem::setVsync(bool vsync) {
    impl_->options.vsync = vsync;
    if (impl_->gl) SDL_GL_SetSwapInterval(vsync ? 1 : 0);
}

void RenderSystem::setScreenshotSchedule(std::string dir, double everyGameSeconds) {
    Impl& m = *impl_;
    m.shotDir = std::move(dir);
    m.shotEvery = everyGameSeconds > 0 ? everyGameSeconds : 0;
    m.nextShot = time::gameTime() + m.shotEvery;
    if (m.shotEvery > 0) {
        std::error_code ec;
        std::filesystem::create_directories(m.shotDir, ec);
        if (ec)
            log::error("render: cannot create screenshot folder " + m.shotDir + ": " +
                       ec.message());
    }
}

bool RenderSystem::writeScreenshot(const std::string& path) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!impl_->redrawOffscreen() || !impl_->readPixels(impl_->shot.fbo, px, w, h)) {
        log::error("render: no frame to write to " + path + " (headless)");
        return false;
    }
    impl_->startWrite(path, std::move(px), w, h);
    impl_->joinWriter();
    return std::filesystem::exists(path);
}

bool RenderSystem::captureFrame(std::vector<uint8_t>& rgba, int& w, int& h) {
    return impl_->redrawOffscreen() && impl_->readPixels(impl_->shot.fbo, rgba, w, h);
}

int RenderSystem::screenshotsWritten() const {
    impl_->joinWriter();
    return impl_->written.load();
}

void RenderSystem::setQuality(Quality q) {
    impl_->autoQuality.disable();
    impl_->applyQuality(q);
}

void RenderSystem::setAutomaticQuality() {
    Impl& m = *impl_;
    m.autoQuality.enable(m.startQuality(), m.options.frameBudgetMs);
    m.applyQuality(m.autoQuality.level());
}

Quality RenderSystem::quality() const {
    return impl_->quality;
}

bool RenderSystem::automaticQuality() const {
    return impl_->autoQuality.enabled();
}

void RenderSystem::setSynchronousPassTiming(bool on) {
    impl_->syncPasses = on && impl_->window;
}

void RenderSystem::setDebugOverlayVisible(bool v) {
    impl_->debugVisible = v;
}
bool RenderSystem::debugOverlayVisible() const {
    return impl_->debugVisible;
}
const FrameStats& RenderSystem::lastFrameStats() const {
    return impl_->stats;
}

void RenderSystem::pollWindow() {
    Impl& m = *impl_;
    if (!m.window) return;
    SDL_Event e;
    // The close button sends a window close and then a quit; the game may answer the close
    // with its own question, and the quit that follows it is then not an order to stop. A quit
    // of its own (a signal) still ends the loop.
    bool closeTaken = false;
    while (SDL_PollEvent(&e)) {
        input::sdl::handleEvent(e);
        m.imgui.processEvent(e);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            closeTaken = input::requestClose();
        } else if (e.type == SDL_QUIT) {
            if (closeTaken)
                closeTaken = false;
            else if (Engine* en = Engine::instance())
                en->quit();
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            m.windowResized(e.window.data1, e.window.data2);
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            const SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_F1) m.debugVisible = !m.debugVisible;
            if (k == SDLK_F12) m.shotNow = true;
            if (k == SDLK_F11 ||
                ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
                setFullscreen(!fullscreen());
        }
    }
}

void RenderSystem::frameBegin() {
    impl_->simMs = 0;
    if (impl_->resizedAt >= 0 && time::unscaledTime() - impl_->resizedAt >= 0.5)
        impl_->tellWindow();
    // The input system pumps the window before it latches the frame's input; this catches
    // events of a run without one.
    pollWindow();
}

void RenderSystem::frameUpdate() {
    auto t0 = Clock::now();
    // By index: an animator may disable another (or itself) through a pose it writes.
    auto& list = detail::liveAnimators().items;
    for (size_t i = 0; i < list.size(); ++i) {
        Animator* a = list[i];
        a->advance(a->unscaledTime ? time::unscaledDeltaTime() : time::deltaTime());
    }
    impl_->simMs += msSince(t0);
}

void RenderSystem::lateFrame() {
    auto t0 = Clock::now();
    auto& list = detail::liveParticles().items;
    for (size_t i = 0; i < list.size(); ++i) {
        ParticleSystem* p = list[i];
        p->simulate(p->unscaledTime ? time::unscaledDeltaTime() : time::deltaTime());
    }
    impl_->simMs += msSince(t0);
}

void RenderSystem::render() {
    Impl& m = *impl_;
    auto t0 = Clock::now();
    m.stats = FrameStats{};
    if (m.window) {
        SDL_GL_MakeCurrent(m.window, m.gl);
        detail::flushReleases();
        SDL_GL_GetDrawableSize(m.window, &m.width, &m.height);
        m.width = std::max(1, m.width);
        m.height = std::max(1, m.height);
        detail::setScreenSize(m.width, m.height);
        m.timers.beginFrame();
        m.cameraTargets.draw(m.scene);  // before the screen's view, which the UI then shows
        m.drawScenePasses();
    }

    if (!m.window && !m.options.headlessOverlays) {
        m.stats.cpuMs += m.simMs;
        m.stats.frameMs = msSince(t0);
        return;
    }
    auto tUi = Clock::now();
    m.imgui.newFrame(m.width, m.height, time::unscaledDeltaTime());
    m.imgui.drawOverlays(m.width, m.height);
    if (m.debugVisible) m.imgui.drawDebug(m.lastStats, m.frameMsAvg);
    double uiCpu = msSince(tUi);
    m.stats.pass(Pass::UI).cpuMs += uiCpu;
    m.pass(Pass::UI, m.window != nullptr, [&] {
        if (m.window) {
            m.composeScene();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, m.width, m.height);
        }
        m.imgui.render();
    });
    m.timers.endFrame();
    for (int p = 0; p < kPassCount; ++p) m.stats.passes[p].gpuMs = m.timers.latest(Pass(p));

    m.screenshots();  // reads the back buffer before the swap
    if (m.window) {
        auto tSwap = Clock::now();
        SDL_GL_SwapWindow(m.window);
        m.stats.swapMs = msSince(tSwap);
        detail::releaseCompilerAfterUse();
    }
    m.stats.cpuMs += uiCpu + m.simMs;
    m.stats.frameMs = msSince(t0);
    m.lastStats = m.stats;
    if (m.window && m.autoQuality.enabled()) {
        Quality q = m.autoQuality.frame(m.stats.frameMs);
        if (q != m.quality) {
            log::info(std::string("render: quality ") + qualityName(q) + " (automatic)");
            m.applyQuality(q);
        }
    }
    float dt = time::unscaledDeltaTime() * 1000.0f;
    m.frameMsAvg = m.frameMsAvg <= 0 ? dt : m.frameMsAvg * 0.95f + dt * 0.05f;
}

}  // namespace wf::render
