// Everything a running game needs around the engine: project tables, asset store, component
// registry, preference store, the platform systems (window or headless), the first scene, and
// the work at exit (autoplay report, configuration dump).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GamePorts.h"
#include "platform/core/Engine.h"

namespace wf {
struct ProjectSettings;
}

namespace wf::app {

class Autoplay;

// Registers every component and asset type of the game with the registries.
void registerEverything();

// The physics system with the project's gravity and layer pairs that do not collide (a pair
// naming an unknown layer is logged and skipped). It adds itself to the engine.
std::unique_ptr<EngineSystem> makePhysicsSystem(Engine& engine, const ProjectSettings& project);

class SessionTap;

class Runtime {
public:
    Runtime(Engine& engine, const Options& options);
    ~Runtime();
    // Loads the first scene of the build; false (logged) when the build list is empty.
    bool start();
    // The frame loop, until the game quits (or `quitAfter` seconds of game time, when above 0).
    void run(double quitAfter);
    // Work at exit (reports, dumps); returns the exit code (1 when a scene could not be built).
    int finish();

private:
    // Adds a system the runtime owns, after those added before it.
    void add(std::unique_ptr<EngineSystem> system);
    // The session log or the replay, then the store.
    void openSession(const std::string& dataDir);
    void addAutoplay(const std::string& assetsDir);
    // The app's trips to the background and back, to the ad layer (through the session tap).
    void followAppState();

    Engine& engine_;
    Options options_;
    GamePorts ports_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unique_ptr<EngineSystem> http_;
    Autoplay* autoplay_ = nullptr;
    bool sceneFailed_ = false;
    bool autoplayFailed_ = false;  // the persona or the recording cannot be used
    std::unique_ptr<SessionTap> sessionTap_;
};

}  // namespace wf::app
