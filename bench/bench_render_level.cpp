/*
 * Start builds the engine and its systems in a fixed order, loads one theme scene and plays a
 * first frame. Each later frame call runs the script first and the engine second, so what the
 * script presses is in place for that same engine frame. The script is a state machine kept in
 * Impl, and its waits count game time, not wall time. Success and giving up both end in Done; only
 * giving up sets the failure text. The destructor also cleans up when start returns early.
 */
#include "bench_render_level.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/Runtime.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_UIController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/SceneFile.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UISystem.h"

namespace bench {

namespace {
enum class Step { Menu, Start, Drive, Air, Crashed, Settle, Done };

// The active button whose click calls `method` of `component`.
wf::GameObject* wiredButton(const char* component, const char* method) {
    // The first active match wins. Names are compared as text, so renaming the component or method
    // in the scene data makes this return null.
    for (wf::ui::Button* b : wf::findObjectsOfType<wf::ui::Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        for (const wf::ui::ActionCall& c : b->onClickCalls)
            if (c.component == component && c.method == method) return &b->gameObject();
    }
    return nullptr;
}
}  // namespace

struct LevelRun::Impl {
    // Stays empty until the temporary folder exists, which tells the destructor whether there is
    // anything to delete.
    std::string dataDir;
    std::unique_ptr<wf::Engine> engine;
    // Owned here, while the engine is handed raw pointers; each system must be removed from the
    // engine before it dies.
    std::vector<std::unique_ptr<wf::EngineSystem>> systems;
    wf::render::RenderSystem* render = nullptr;
    LevelOptions options;
    Step step = Step::Menu;
    double stepSince = 0;
    bool inRun = false;
    std::string failure;

    // Restarts the step's clock, so every timeout counts from the last change of step.
    void enter(Step s) {
        step = s;
        stepSince = wf::time::gameTime();
    }
    double inStep() const { return wf::time::gameTime() - stepSince; }
    void give_up(const char* why) {
        failure = why;
        enter(Step::Done);
    }
    void script();
};

LevelRun::LevelRun() : impl_(std::make_unique<Impl>()) {}

// The order matters: held input is let go, systems leave the engine in reverse order of adding,
// the engine goes, and only then are the systems destroyed. Prefs close before their folder is
// deleted.
LevelRun::~LevelRun() {
    Impl& m = *impl_;
    if (wf::input::scripted()) wf::input::scripted()->releaseAll();
    if (m.engine) {
        for (auto it = m.systems.rbegin(); it != m.systems.rend(); ++it)
            m.engine->removeSystem(it->get());
        m.engine.reset();
    }
    m.systems.clear();
    wf::prefs::close();
    std::error_code ec;
    // Passing an error code makes a failed delete report there instead of throwing from a
    // destructor.
    if (!m.dataDir.empty()) std::filesystem::remove_all(m.dataDir, ec);
}

std::unique_ptr<LevelRun> LevelRun::start(const LevelOptions& options) {
    // The constructor is private, so make_unique cannot reach it. From here on, returning null
    // destroys the run and undoes the stages done so far.
    std::unique_ptr<LevelRun> run(new LevelRun);
    Impl& m = *run->impl_;
    m.options = options;
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/bench-render-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::fprintf(stderr, "bench_render: no temporary data directory\n");
        return nullptr;
    }
    m.dataDir = tmpl;

    wf::log::setVerbose(false);
    wf::EngineConfig cfg;
    cfg.headless = true;  // fixed frame time, no sound device; the window is asked for below
    cfg.dataDir = m.dataDir;
    cfg.assetsDir = options.assets.empty() ? std::string(WF_BENCH_ASSETS) : options.assets;
    m.engine = std::make_unique<wf::Engine>(cfg);
    wf::assets::setRoot(cfg.assetsDir);
    wf::ProjectSettings project = wf::ProjectSettings::load(cfg.assetsDir);
    project.apply();
    wf::setProject(project);
    wf::app::registerEverything();
    wf::scenes::setFileLoader(wf::scenefile::loadSceneByName);
    wf::prefs::open(m.dataDir);
    if (options.stage) options.stage("engine and data");

    auto add = [&](std::unique_ptr<wf::EngineSystem> s) {
        // The raw pointer is registered before the move, which leaves s empty.
        m.engine->addSystem(s.get());
        m.systems.push_back(std::move(s));
    };
    add(std::make_unique<wf::input::InputSystem>());
    add(wf::app::makePhysicsSystem(*m.engine, project));
    add(std::make_unique<wf::tween::TweenSystem>());
    add(std::make_unique<wf::ui::UISystem>());
    add(std::make_unique<wf::AudioSystem>());
    wf::render::RenderOptions ro;
    ro.mode = wf::render::RenderOptions::Mode::Window;
    ro.width = options.width;
    ro.height = options.height;
    // With vsync on, the display's refresh rate would cap the measured frame rate.
    ro.vsync = false;
    auto r = std::make_unique<wf::render::RenderSystem>(ro);
    m.render = r.get();
    add(std::move(r));
    // A window was asked for, so being headless here means that none was opened.
    if (m.render->headless()) {
        std::fprintf(stderr, "bench_render: no window (run under xvfb-run)\n");
        return nullptr;
    }
    if (options.stage) options.stage("systems and window");
    wf::scenes::loadScene("Theme" + std::to_string(options.theme));
    m.engine->frame();
    if (!wf::C_GameManager::Instance()) {
        std::fprintf(stderr, "bench_render: Theme%d has no game manager\n", options.theme);
        return nullptr;
    }
    if (options.stage) options.stage("scene loaded, first frame");
    // Menu is already the default step; entering it stamps the clock after the loading frame, so
    // the two second wait begins here.
    m.enter(Step::Menu);
    return run;
}

// Makes at most one change of step per call. Manager, car and input are looked up afresh each
// time, so no pointer is kept across frames.
void LevelRun::Impl::script() {
    wf::C_GameManager* gm = wf::C_GameManager::Instance();
    if (!gm) return give_up("the game manager is gone");
    wf::C_CarController* car = gm->playerVehicle.get();
    wf::C_InputManager* input = wf::C_InputManager::Instance();
    wf::GameObject* gas = input && input->gas ? &input->gas->gameObject() : nullptr;
    switch (step) {
        case Step::Menu:
            // The button is first looked for after 2 s, then again on each call until the step
            // passes 10 s.
            if (inStep() < 2.0) return;
            if (wf::GameObject* play = wiredButton("C_GameManager", "StartGame")) {
                wf::ui::click(*play);
                inRun = true;
                enter(Step::Start);
            } else if (inStep() > 10.0) {
                give_up("no Play button on the main menu");
            }
            return;
        case Step::Start:
            if (inStep() < 0.6) return;
            if (!gas) return give_up("no gas button");
            wf::ui::pointerDown(*gas);
            return enter(Step::Drive);
        case Step::Drive:
            // Gas has been held since Start. It is released before the screen press, whose point
            // is a fraction of the window: 1280x720 gives (640, 396).
            if (car && car->Islaunched) {
                if (gas) wf::ui::pointerUp(*gas);
                wf::input::scripted()->pointerDown(
                    {options.width * 0.5f, options.height * 0.55f});  // boost
                return enter(Step::Air);
            }
            if (inStep() > 40.0) give_up("the vehicle never launched");
            return;
        case Step::Air:
            if (car && car->isCrashed) return enter(Step::Crashed);
            if (inStep() > 40.0) give_up("the vehicle never crashed");
            return;
        case Step::Crashed:
            // Boost stays held for 0.6 s of game time past the crash.
            if (inStep() < 0.6) return;
            wf::input::scripted()->pointerUp();
            return enter(Step::Settle);
        case Step::Settle:
            if (gm->finishMenu && gm->finishMenu->activeSelf()) {
                // Cleared before the engine plays, so the frame that follows no longer counts as
                // part of the run.
                inRun = false;
                return enter(Step::Done);
            }
            if (inStep() > 90.0) give_up("no result screen");
            return;
        case Step::Done:
            return;
    }
}

bool LevelRun::frame() {
    Impl& m = *impl_;
    // Once done, further calls play nothing. The call in which the script reaches Done still plays
    // its engine frame, then returns false.
    if (m.step == Step::Done) return false;
    m.script();
    m.engine->frame();
    return m.step != Step::Done;
}

bool LevelRun::inRun() const {
    return impl_->inRun;
}
const std::string& LevelRun::failure() const {
    return impl_->failure;
}
double LevelRun::gameTime() const {
    return wf::time::gameTime();
}
wf::render::RenderSystem& LevelRun::render() {
    // The system belongs to this run, so the reference dies with it.
    return *impl_->render;
}

}  // namespace bench
