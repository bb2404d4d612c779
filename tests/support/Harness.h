// Headless test harness: an engine with a temporary data directory, frame and time stepping,
// scene building, and log capture. Every area's tests build on it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace wf::test {

// A fresh directory under the system temp dir, removed with its contents on destruction.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "wf-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

struct HarnessOptions {
    double frameTime = 1.0 / 60.0;
    uint64_t seed = 1;
    bool captureLog = true;
    // A game run nobody watches (work that only shows is skipped).
    bool unwatched = false;
    // Assets folder; defaults to the source tree's assets.
    std::string assetsDir;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    Engine& engine() { return *engine_; }
    log::Capture& log() { return *capture_; }
    const std::string& dataDir() const { return dataDirStr_; }
    const std::string& assetsDir() const { return engine_->config().assetsDir; }

    void frames(int n) { engine_->runFrames(n); }
    void seconds(double s) { engine_->runSeconds(s); }
    bool until(const std::function<bool()>& pred, double maxSeconds = 10.0) {
        return engine_->runUntil(pred, maxSeconds);
    }

    GameObject* make(const std::string& name, GameObject* parent = nullptr) {
        return GameObject::create(name, parent ? &parent->transform() : nullptr);
    }
    // Registers `builder` under `name` and loads it now (one frame).
    void loadBuiltScene(const std::string& name, SceneBuilder builder);

private:
    TempDir dataDir_;
    std::string dataDirStr_;
    std::unique_ptr<log::Capture> capture_;
    std::unique_ptr<Engine> engine_;
};

// What a shell command prints on its standard output; empty when it cannot run.
std::string commandOutput(const std::string& command);

// For tests that open a real window: the GL driver is unloaded when the window closes; kept
// loaded, its process-lifetime allocations stay matched by the leak checker's suppressions.
void keepGlDriverLoaded();

}  // namespace wf::test
