// The real game in a real window: its size against the display, and its focus and minimise
// reaching the ad layer as the app going to the background and coming back (SDL window events
// pushed into the game's own poll).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "BootedGame.h"
#include "Harness.h"
#include "app/Game.h"
#include "app/Replay.h"
#include "app/Runtime.h"
#include "game/data/PrefKeys.h"
#include "game/flow/WindowSettings.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"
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

struct WindowedGame : ::testing::Test, test::BootedGame {
    test::TempDir data{"wf-appstate"};
    log::Capture log;
    std::string recordFile;

    void SetUp() override { open(640, 480); }
    void open(int width, int height) {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under Xvfb)";
        input::resetAppState();
        app::Options o;
        o.dataDir = data.str();
        o.recordFile = recordFile;
        o.offline = true;
        o.windowWidth = width;
        o.windowHeight = height;
        ASSERT_TRUE(start(o));
        if (!inAWindow()) GTEST_SKIP() << "no window could be opened";
        SDL_SetEventFilter(onlyPushedWindowEvents, nullptr);
        input::resetAppState();
    }
    void TearDown() override {
        SDL_SetEventFilter(nullptr, nullptr);
        stop();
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

// The window the player left, stored as a previous session would have.
struct StoredWindowGame : WindowedGame {
    void SetUp() override {}
    void storeBefore(const std::function<void()>& sets) {
        ASSERT_TRUE(prefs::open(data.str()));
        sets();
        prefs::close();
    }
    SDL_Window* window() { return SDL_GL_GetCurrentWindow(); }
    void pushKey(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        e.type = SDL_KEYUP;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
};

TEST_F(StoredWindowGame, OpensAsStoredAndKeepsEveryResizeAndFullScreenSwitch) {
    storeBefore([] {
        prefs::setInt(PrefKeys::WindowWidth, 900);
        prefs::setInt(PrefKeys::WindowHeight, 640);
        prefs::setInt(PrefKeys::FullScreen, 0);
    });
    open(1280, 720);
    ASSERT_NE(window(), nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 640);

    // A resize is kept once it rests; the UI lays itself out at the new size.
    SDL_SetWindowSize(window(), 1000, 700);
    ASSERT_TRUE(engine->runUntil([] { return prefs::getInt(PrefKeys::WindowWidth) == 1000; }, 10))
        << "the resize was not stored";
    EXPECT_EQ(prefs::getInt(PrefKeys::WindowHeight), 700);
    EXPECT_EQ(render::RenderSystem::instance()->width(), 1000);

    // F11 switches to full screen at once; the windowed size stays the one to come back to.
    pushKey(SDLK_F11);
    engine->runFrames(3);
    EXPECT_TRUE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(prefs::getInt(PrefKeys::FullScreen), 1);
    engine->runSeconds(1.0);
    EXPECT_EQ(prefs::getInt(PrefKeys::WindowWidth), 1000);

    // Leaving it, the window comes back at its own size, and the display's size is never kept as
    // the window's (without a window manager the display-sized window is told as a resize).
    pushKey(SDLK_F11);
    engine->runFrames(3);
    engine->runSeconds(1.0);
    EXPECT_FALSE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(prefs::getInt(PrefKeys::FullScreen), 0);
    EXPECT_EQ(prefs::getInt(PrefKeys::WindowWidth), 1000);
    EXPECT_EQ(prefs::getInt(PrefKeys::WindowHeight), 700);
    SDL_GetWindowSize(window(), &w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 700);
    pushKey(SDLK_F11);
    engine->runFrames(3);
    ASSERT_EQ(prefs::getInt(PrefKeys::FullScreen), 1);

    // The next start opens full screen.
    runtime.reset();
    engine.reset();
    prefs::close();
    open(1280, 720);
    EXPECT_TRUE(render::RenderSystem::instance()->fullscreen());
    EXPECT_TRUE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(StoredWindowGame, AnUnusableStoredWindowOpensTheDefaultWindow) {
    storeBefore([] {
        prefs::setInt(PrefKeys::WindowWidth, 0);
        prefs::setInt(PrefKeys::WindowHeight, 0);
        prefs::setString(PrefKeys::FullScreen, "yes");
    });
    open(1280, 720);
    ASSERT_NE(window(), nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_FALSE(render::RenderSystem::instance()->fullscreen());
    EXPECT_TRUE(log.containsError("the stored window size 0x0 is unusable; opening 1280x720"));
}

TEST(StoredWindow, ReadsBackWhatWasStoredAndFallsBackOnWhatNobodyCouldUse) {
    const render::WindowState fallback{1280, 720, false};
    struct Case {
        const char* name;
        int width, height;       // -1: not stored
        const char* fullscreen;  // nullptr: not stored; stored as an int when it is one
        render::WindowState expected;
    } cases[] = {
        {"nothing stored", -1, -1, nullptr, {1280, 720, false}},
        {"a window", 900, 640, "0", {900, 640, false}},
        {"full screen", 900, 640, "1", {900, 640, true}},
        {"the smallest window", 320, 240, nullptr, {320, 240, false}},
        {"0x0", 0, 0, nullptr, {1280, 720, false}},
        {"negative", -800, -600, nullptr, {1280, 720, false}},
        {"huge", 100000, 100000, nullptr, {1280, 720, false}},
        {"a width without a height", 900, -1, nullptr, {1280, 720, false}},
        {"a full-screen flag of 7", 900, 640, "7", {900, 640, false}},
        {"a full-screen flag as text", 900, 640, "yes", {900, 640, false}},
    };
    test::TempDir dir("wf-window-prefs");
    ASSERT_TRUE(prefs::open(dir.str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs::deleteAll();
        if (c.width != -1) prefs::setInt(PrefKeys::WindowWidth, c.width);
        if (c.height != -1) prefs::setInt(PrefKeys::WindowHeight, c.height);
        if (c.fullscreen) {
            if (std::isdigit(static_cast<unsigned char>(c.fullscreen[0])))
                prefs::setInt(PrefKeys::FullScreen, std::atoi(c.fullscreen));
            else
                prefs::setString(PrefKeys::FullScreen, c.fullscreen);
        }
        const render::WindowState w = windowsettings::stored(fallback);
        EXPECT_EQ(w.width, c.expected.width);
        EXPECT_EQ(w.height, c.expected.height);
        EXPECT_EQ(w.fullscreen, c.expected.fullscreen);
    }

    // Storing writes all three; a size nobody could use leaves the last good one.
    windowsettings::store({1024, 768, true});
    windowsettings::store({0, 0, false});
    const render::WindowState w = windowsettings::stored(fallback);
    EXPECT_EQ(w.width, 1024);
    EXPECT_EQ(w.height, 768);
    EXPECT_FALSE(w.fullscreen);
    prefs::close();
}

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

// A window session that went to the background and came back, recorded, then replayed headless:
// the app-open ad the return brought opens again at the same frame, and the replay reaches the
// recorded state.
struct RecordedWindowedGame : WindowedGame {
    void SetUp() override {
        recordFile = data.str() + "/w.rec";
        open(640, 480);
    }
    // Closes the ad on screen as a player does once it may be closed: with the back key, input
    // the recording holds.
    void closeAdByKey() {
        ASSERT_TRUE(engine->runUntil(
            [&] {
                auto a = ads().openAd();
                return a.open && a.onScreen && a.elapsed >= a.length + 0.25;
            },
            20.0));
        input::scripted()->pressKey(input::Key::Escape);
        engine->runSeconds(3.0);
        ASSERT_FALSE(ads().openAd().open);
    }
};

TEST_F(RecordedWindowedGame, ItsTripsAwayReplayAtTheirFrames) {
    ASSERT_TRUE(engine->runUntil([&] { return appOpenAdOnScreen(); }, 20.0));
    closeAdByKey();
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    engine->runSeconds(1.0);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(appOpenAdOnScreen());
    closeAdByKey();
    engine->runSeconds(2.0);
    ASSERT_EQ(runtime->finish(), 0);
    SDL_SetEventFilter(nullptr, nullptr);
    runtime.reset();
    engine.reset();
    prefs::close();

    std::ifstream rec(recordFile);
    const std::string text((std::istreambuf_iterator<char>(rec)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(R"("app":"background")"), std::string::npos);
    EXPECT_NE(text.find(R"("headless":false)"), std::string::npos);

    app::Options r;
    r.headless = true;
    r.replayFile = recordFile;
    std::string error;
    ASSERT_TRUE(app::prepareReplay(r, error)) << error;
    int code = -1;
    {
        Engine replay(app::engineConfig(r));
        app::Runtime replaying(replay, r);
        ASSERT_TRUE(replaying.start());
        replaying.run(0.0);
        code = replaying.finish();
    }
    prefs::close();
    std::filesystem::remove_all(r.dataDir);
    EXPECT_EQ(code, 0) << "the replay differs from the recorded window session";
    // The headless replay showed the app-open ad the trip away brought.
    EXPECT_GE(log.count("App State is Foreground"), 2);
}
