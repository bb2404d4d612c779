// The real game in a real window: its size against the display, and its focus and minimise
// reaching the ad layer as the app going to the background and coming back (SDL window events
// pushed into the game's own poll).
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "Harness.h"
#include "app/Game.h"
#include "app/Runtime.h"
#include "platform/input/AppState.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/AdServices.h"
#include "platform/services/Network2.h"

using namespace wf;
using services::AdFormat;

namespace {

// Other windows on the same X server take and give focus while this test runs; only the
// events the test pushes (marked in data1) may reach the game.
constexpr Sint32 kPushed = 0x57f0c05;
int onlyPushedWindowEvents(void*, SDL_Event* e) {
    if (e->type != SDL_WINDOWEVENT) return 1;
    switch (e->window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_SHOWN:
            return e->window.data1 == kPushed;
        default:
            return 1;
    }
}

// The GL driver is unloaded when the window closes; kept loaded, its process-lifetime
// allocations stay matched by the leak checker's suppressions.
void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

struct WindowedGame : ::testing::Test {
    test::TempDir data{"wf-appstate"};
    log::Capture log;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<app::Runtime> runtime;

    void SetUp() override { open(640, 480); }
    void open(int width, int height) {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under Xvfb)";
        input::resetAppState();
        app::Options o;
        o.dataDir = data.str();
        o.offline = true;
        o.windowWidth = width;
        o.windowHeight = height;
        EngineConfig cfg = app::engineConfig(o);
        cfg.realtime = false;  // fixed frame time: the same frames every run
        engine = std::make_unique<Engine>(cfg);
        runtime = std::make_unique<app::Runtime>(*engine, o);
        ASSERT_TRUE(runtime->start());
        auto* r = render::RenderSystem::instance();
        if (!r || r->headless()) GTEST_SKIP() << "no window could be opened";
        keepGlDriverLoaded();
        SDL_SetEventFilter(onlyPushedWindowEvents, nullptr);
        input::resetAppState();
    }
    void TearDown() override {
        SDL_SetEventFilter(nullptr, nullptr);
        runtime.reset();
        engine.reset();
        prefs::close();
        input::resetAppState();
    }

    services::AdServices& ads() { return *services::AdServices::current(); }
    bool appOpenAdOnScreen() {
        auto a = ads().openAd();
        return a.open && a.format == AdFormat::AppOpen;
    }
    // Closes the app-open ad on screen and waits out the load of the next one.
    void closeAppOpenAd() {
        ASSERT_TRUE(appOpenAdOnScreen());
        ads().closeOpenAd(true);
        engine->runSeconds(3.0);
        ASSERT_FALSE(appOpenAdOnScreen());
    }
    void windowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.data1 = kPushed;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        engine->runFrames(2);
    }
};

}  // namespace

struct OversizedWindow : WindowedGame {
    void SetUp() override { open(16384, 16384); }
};

TEST_F(OversizedWindow, IsFittedToTheDisplayWithALineThatSaysSo) {
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    EXPECT_TRUE(log.containsError("a 16384x16384 window does not fit the display (" +
                                  std::to_string(usable.w) + "x" + std::to_string(usable.h) + ")"));
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    ASSERT_NE(w, nullptr);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_LE(ww, usable.w);
    EXPECT_LE(wh, usable.h);
    engine->runFrames(3);
}

TEST_F(WindowedGame, FocusAndMinimiseSendTheAppAwayAndBackThroughTheAdLayer) {
    // The launch ad first: it is the app-open ad too.
    ASSERT_TRUE(engine->runUntil([&] { return appOpenAdOnScreen(); }, 20.0));
    closeAppOpenAd();

    struct Step {
        Uint8 away, back;
    };
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
    };
    int round = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++round);
        log.clear();
        windowEvent(s.away);
        EXPECT_EQ(log.count("App State is Background"), 1);
        EXPECT_TRUE(services::net2::Agent::isPaused());
        EXPECT_FALSE(appOpenAdOnScreen());
        windowEvent(s.back);
        EXPECT_EQ(log.count("App State is Foreground"), 1);
        EXPECT_FALSE(services::net2::Agent::isPaused());
        EXPECT_TRUE(appOpenAdOnScreen());
        closeAppOpenAd();
    }

    // Minimising also takes the focus: one trip away, and back only when both return.
    log.clear();
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(log.count("App State is Background"), 1);
    EXPECT_EQ(log.count("App State is Foreground"), 0);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(log.count("App State is Foreground"), 1);
}
