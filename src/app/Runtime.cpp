/*
 * Builds a running game around an engine and takes it down again. The constructor loads the
 * project, registers the types, opens the session tap and then the store, and adds the systems in
 * the order they run in a frame. After that the caller uses start, run and finish in turn;
 * problems met while building are kept in flags, which make start refuse or finish return 1. The
 * session tap threads through all of it: it may supply systems of its own, take over the renderer,
 * drive the frame loop and filter the app's state changes. The destructor cuts the callbacks first
 * and then removes the systems in reverse.
 */
#include "app/Runtime.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ads/AdComponents.h"
#include "ads/AdManager.h"
#include "ads/XMLReader.h"
#include "app/Autoplay.h"
#include "app/Replay.h"
#include "game/data/GameData.h"
#include "game/data/PrefKeys.h"
#include "game/flow/FlowComponents.h"
#include "game/flow/Settingspage.h"
#include "game/flow/WindowSettings.h"
#include "game/props/PropComponents.h"
#include "game/vehicle/VehicleComponents.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFile.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/services/AdServices.h"
#include "platform/services/Network1.h"
#include "platform/services/Notifications.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UISystem.h"
#include "presentation/SoundManager.h"
#include "presentation/UiAnimations.h"
#include "promo/PromoComponents.h"
#include "retention/RetentionComponents.h"
#include "retention/TickStamp.h"

namespace wf::app {

namespace {

// Crashes the game on purpose one second into the run (--debug-crash), from inside the frame
// loop, so the crash report's backtrace shows a real frame.
class CrashDrill final : public EngineSystem {
public:
    explicit CrashDrill(std::string kind) : kind_(std::move(kind)) {}
    const char* systemName() const override { return "crash drill"; }
    void frameUpdate() override {
        // Does nothing until a second of unscaled time has passed, so the crash comes out of a
        // loop that is already turning.
        if (time::unscaledTime() < 1.0) return;
        log::error("crash drill: crashing on purpose (" + kind_ + ")");
        // "abort" and "throw" have their own ways out; any other kind falls through to the memory
        // write below.
        if (kind_ == "abort") std::abort();
        if (kind_ == "throw") throw std::runtime_error("crash drill: an exception nothing catches");
        // A write to an address no mapping holds: the fault a stray pointer makes.
        volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
    }

private:
    std::string kind_;
};

// Hands the F1 overlay the physics figures of the frame (the renderer does not know physics).
class PhysicsDebugFeed final : public EngineSystem {
public:
    const char* systemName() const override { return "physics debug feed"; }
    void frameEnd() override {
        PhysicsSystem* p = PhysicsSystem::current();
        // Without a physics system the overlay keeps the figures it had.
        if (!p) return;
        const PhysicsSystem::Stats& st = p->stats();
        render::DebugStats& d = render::debugStats();
        // Physics measures in seconds and the overlay shows milliseconds: 0.0025 becomes 2.5.
        auto ms = [](double s) { return static_cast<float>(s * 1000.0); };
        d.physicsSteps = static_cast<int>(st.steps);
        d.physicsMs = ms(st.lastStepSeconds);
        d.physicsSyncInMs = ms(st.lastStageSeconds.syncIn);
        d.physicsWheelsMs = ms(st.lastStageSeconds.wheels);
        d.physicsBulletMs = ms(st.lastStageSeconds.bullet);
        d.physicsWriteBackMs = ms(st.lastStageSeconds.writeBack);
        d.physicsEventsMs = ms(st.lastStageSeconds.events);
        d.physicsBodies = st.bodies;
        d.physicsAwakeBodies = st.awakeBodies;
    }
};

}  // namespace

void registerEverything() {
    // The registry is installed before the calls below add to it. All of this has to be done
    // before a scene is loaded, since scenes are built from the registered types.
    registry::install();
    registerGameDataTypes();
    render::registerTypes();
    forEachPhysicsComponentType([](const char* name, std::unique_ptr<Component> (*make)()) {
        // `make` is a plain function pointer and is captured by value, so the registered factory
        // stays valid after this callback returns.
        registry::add(name, [make] { return make(); });
    });
    audio::registerAssetLoader();
    audio::registerComponents();
    ui::registerComponents();
    registerSoundComponents();
    registerUiAnimationComponents();
    registerVehicleComponents();
    registerFlowComponents();
    registerPropComponents();
    ads::registerRemoteConfigTypes();
    registerAdComponents();
    registerPromoComponents();
    registerRetentionComponents();
}

std::unique_ptr<EngineSystem> makePhysicsSystem(Engine& engine, const ProjectSettings& project) {
    auto physicsSystem = std::make_unique<PhysicsSystem>(engine);
    physicsSystem->setGravity(project.gravity);
    for (auto& [a, b] : project.ignoredLayerPairs) {
        int la = layers::nameToLayer(a), lb = layers::nameToLayer(b);
        // A negative number stands for a name no layer has. Only that pair is dropped; the ones
        // after it are still applied.
        if (la < 0 || lb < 0) {
            log::error("project: ignored layer pair names an unknown layer: " + a + ", " + b);
            continue;
        }
        physicsSystem->setLayerCollision(la, lb, false);
    }
    return physicsSystem;
}

namespace {

// The autoplay's presses on UI objects reach the UI through the input module, where the session
// log sees them.
bool pressUiObject(input::ObjectPress kind, GameObject& go) {
    switch (kind) {
        case input::ObjectPress::Click:
            return ui::click(go);
        case input::ObjectPress::Down:
            return ui::pointerDown(go);
        case input::ObjectPress::Up:
            return ui::pointerUp(go);
    }
    // Reached only by a value outside the enumeration; every named kind returns from the switch.
    return false;
}

// Reads stored preferences for the window and the quality, so the store must be open by the time
// this is called.
render::RenderOptions renderOptions(const Options& options) {
    render::RenderOptions ro;
    ro.mode = options.headless ? render::RenderOptions::Mode::Headless
                               : render::RenderOptions::Mode::Auto;
    // The window the player left, unless the command line asks for one.
    const render::WindowState given{options.windowWidth, options.windowHeight, options.fullscreen};
    const render::WindowState window = options.windowGiven ? given : windowsettings::stored(given);
    ro.width = window.width;
    ro.height = window.height;
    // Either source can ask for full screen: with --fullscreen and a stored windowed state the
    // result is still full screen.
    ro.fullscreen = options.fullscreen || window.fullscreen;
    if (!options.replayFile.empty()) {
        // A replay keeps the recorded session's rules and screen, shown or not.
        if (!options.headless) ro.mode = render::RenderOptions::Mode::Window;
        // The virtual size is the recorded screen and is separate from the window's width and
        // height, so the two may differ while a replay is watched.
        if (options.replayScreen) {
            ro.virtualWidth = options.replayScreen->first;
            ro.virtualHeight = options.replayScreen->second;
        }
    }
    ro.headlessOverlays = false;
    // --quality wins over the settings page's stored choice; "auto" or nothing: automatic.
    ro.fixedQuality = render::parseQuality(
        options.quality.empty() ? prefs::getString(PrefKeys::Quality) : options.quality,
        ro.quality);
    return ro;
}

}  // namespace

Runtime::Runtime(Engine& engine, const Options& options) : engine_(engine), options_(options) {
    const EngineConfig& cfg = engine.config();
    assets::setRoot(cfg.assetsDir);
    ProjectSettings project = ProjectSettings::load(cfg.assetsDir);
    project.apply();
    setProject(project);
    registerEverything();
    // A scene file too damaged to build leaves the player an empty world: stop with code 1.
    scenes::setFileLoader([this](Scene& scene, std::string_view name) {
        // The failure is kept in a flag because the loader can only answer true or false to the
        // scene code. quit() ends the frame loop, and finish() later turns the flag into exit code
        // 1.
        if (scenefile::loadSceneByName(scene, name)) return true;
        log::error("the scene " + std::string(name) + " cannot be built; the game stops");
        sceneFailed_ = true;
        engine_.quit();
        return false;
    });
    // Comes before the systems because what follows depends on it: the tap decides which of them
    // are added and how, and renderOptions reads the store.
    openSession(cfg.dataDir);

    // Systems in frame order, each added as it is made; the renderer comes last so it draws
    // what the others produced.
    add(std::make_unique<input::InputSystem>());
    // Held apart from systems_ and released after them in the destructor, so it outlives every
    // system in that list.
    auto net = std::make_unique<net::HttpClient>(engine);
    net->setOffline(options.offline);
    http_ = std::move(net);
    add(makePhysicsSystem(engine, project));
    add(std::make_unique<tween::TweenSystem>());
    add(std::make_unique<ui::UISystem>());
    add(std::make_unique<AudioSystem>());
    // The simulation file is set before the ad services are made. In a replay that recorded such
    // settings it is the copy in the temporary data folder.
    services::AdServices::configure(options.adSimFile);
    add(std::make_unique<services::AdServices>());
    // Headless runs keep to the log; a game in a window uses the desktop's service.
    add(std::make_unique<services::notifications::NotificationSystem>(!engine.headless()));
    if (!options.debugCrash.empty()) add(std::make_unique<CrashDrill>(options.debugCrash));
    input::setObjectPressHandler(pressUiObject);
    // The tap owns this system, so it goes straight to the engine and not through add(). A replay
    // has autoplayRuns at 0, so the recorded presses and the autoplay do not both run.
    if (sessionTap_ && sessionTap_->pressPlayer()) engine.addSystem(sessionTap_->pressPlayer());
    if (options.autoplayRuns > 0) addAutoplay(cfg.assetsDir);
    if (!options.headless) add(std::make_unique<PhysicsDebugFeed>());
    auto renderer = std::make_unique<render::RenderSystem>(renderOptions(options));
    // When the tap takes the renderer, the engine is not given it as well, or it would be run
    // twice a frame. It still goes into systems_, which owns it in both cases.
    if (sessionTap_ && sessionTap_->takeRenderer(*renderer))
        systems_.push_back(std::move(renderer));
    else
        add(std::move(renderer));
    // The window a replay is watched in is the viewer's, not the recorded player's.
    if (options.replayFile.empty()) windowsettings::follow();
    if (sessionTap_ && sessionTap_->viewer()) engine.addSystem(sessionTap_->viewer());
    // An interval of 0 or less becomes 5.0.
    if (auto* r = render::RenderSystem::instance(); r && !options.screenshotDir.empty())
        r->setScreenshotSchedule(options.screenshotDir,
                                 options.screenshotEvery > 0 ? options.screenshotEvery : 5.0);
    followAppState();

    retention::wallclock::setOffsetHours(options.clockOffsetHours);
    if (options.clockOffsetHours != 0)
        log::info("wall clock runs " + std::to_string(options.clockOffsetHours) + " h ahead");
    // Set before start() loads the first scene, so the overrides are in place when its components
    // come up.
    AdManager::SetCommonConfigUrlOverride(options.commonConfigUrl);
    AdManager::SetPromoUrlOverride(options.promoUrl);
}

void Runtime::add(std::unique_ptr<EngineSystem> system) {
    // The engine gets a bare pointer and systems_ keeps the ownership, so a system has to be
    // removed from the engine before systems_ lets go of it. The order of calls is the order
    // within the frame.
    engine_.addSystem(system.get());
    systems_.push_back(std::move(system));
}

void Runtime::openSession(const std::string& dataDir) {
    // A recording copies the store as the session finds it, before anything opens it.
    std::string tapError;
    sessionTap_ = SessionTap::make(options_, dataDir, tapError);
    if (!tapError.empty()) {
        log::error("record/replay: " + tapError);
        // The flag is shared with the autoplay and makes start() return false. The store is opened
        // all the same, because the rest of the constructor still reads it.
        autoplayFailed_ = true;
    }
    prefs::open(dataDir);
    log::info("data directory: " + dataDir);
}

void Runtime::addAutoplay(const std::string& assetsDir) {
    std::string error;
    auto persona = loadPersona(assetsDir + "/autoplay/personas.json",
                               options_.persona.empty() ? "default" : options_.persona, error);
    if (!persona) {
        log::error("autoplay: " + error);
        autoplayFailed_ = true;
        // A blank persona lets the construction go on. It is not played with, since start()
        // refuses once the flag is set.
        persona = Persona{};
    }
    auto ap = std::make_unique<Autoplay>(options_.autoplayRuns, options_.reportFile, options_.seed,
                                         *persona);
    // Kept for finish(), which needs the report; the ownership moves to systems_ on the next line.
    autoplay_ = ap.get();
    add(std::move(ap));
}

// The window's focus and minimise are the phone's app going to the background and back: the ad
// layer shows its app-open ad on return and pauses network 2 while away.
void Runtime::followAppState() {
    // Captures nothing, so the copies held by the tap and by the subscription depend on no
    // object's lifetime.
    auto toAdLayer = [](input::AppState s) {
        services::net1::AppStateEventNotifier::notify(s == input::AppState::Foreground
                                                          ? services::net1::AppState::Foreground
                                                          : services::net1::AppState::Background);
    };
    // There are two ways to the ad layer. The tap calls this one itself, for state changes it took
    // from a recording; the subscription below handles the window's own changes and asks the tap
    // first whether they may pass.
    if (sessionTap_) sessionTap_->setAppStateDelivery(toAdLayer);
    input::appStateChanged().subscribe(this, [this, toAdLayer](input::AppState s) {
        if (!sessionTap_ || sessionTap_->appStateChanged(s)) toAdLayer(s);
    });
}

Runtime::~Runtime() {
    // The subscription and the press handler go first, so that neither is called into a runtime
    // whose systems are being removed.
    input::appStateChanged().unsubscribe(this);
    input::setObjectPressHandler(nullptr);
    if (sessionTap_) {
        // The tap's systems are not in systems_, so the loop below would miss them. They leave the
        // engine while the tap that owns them is still alive.
        if (sessionTap_->viewer()) engine_.removeSystem(sessionTap_->viewer());
        if (sessionTap_->pressPlayer()) engine_.removeSystem(sessionTap_->pressPlayer());
    }
    // Last added, first removed. All of them are out of the engine before the first one is
    // destroyed.
    for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) engine_.removeSystem(it->get());
    systems_.clear();
    http_.reset();
}

bool Runtime::start() {
    if (autoplayFailed_) return false;
    if (scenes::sceneCountInBuildSettings() == 0) {
        log::error("the build list is empty; nothing to load");
        return false;
    }
    // Applied before the first scene is loaded, so that its objects already start under the
    // player's settings.
    Settingspage::applyStoredSettings();
    scenes::loadScene(0);
    return true;
}

void Runtime::run(double quitAfter) {
    // With a tap the loop is its own, because a replay has to supply the recorded frame times.
    // Without one the engine runs directly.
    if (sessionTap_)
        sessionTap_->run(engine_, quitAfter);
    else
        engine_.run(quitAfter);
}

int Runtime::finish() {
    int code = sceneFailed_ ? 1 : 0;
    if (!options_.dumpAdConfigFile.empty()) {
        std::ofstream out(options_.dumpAdConfigFile);
        if (out) {
            out << ads::dumpAdConfigJson() << "\n";
        } else {
            log::error("cannot write the ad configuration to " + options_.dumpAdConfigFile);
            code = 1;
        }
    }
    // Codes are combined by the larger, so a later success cannot hide an earlier failure: a
    // failed scene gives 1 even when the tap returns 0. Both finish() calls are made whatever the
    // code is by then, so their reports are still written. The autoplay belongs to systems_, so
    // this has to run before the runtime is destroyed.
    if (sessionTap_) code = std::max(code, sessionTap_->finish());
    if (autoplay_) code = std::max(code, autoplay_->finish());
    return code;
}

}  // namespace wf::app
