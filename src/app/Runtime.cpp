#include "app/Runtime.h"

#include <filesystem>

#include "game/data/GameData.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFile.h"
#include "platform/prefs/Prefs.h"

namespace wf::app {

Runtime::Runtime(Engine& engine, const Options& options) : engine_(engine), options_(options) {
    const EngineConfig& cfg = engine.config();
    assets::setRoot(cfg.assetsDir);
    ProjectSettings project = ProjectSettings::load(cfg.assetsDir);
    project.apply();
    setProject(project);
    registry::install();
    registerGameDataTypes();
    scenes::setFileLoader(scenefile::loadSceneByName);
    prefs::open(cfg.dataDir);
    log::info("data directory: " + cfg.dataDir);
}

Runtime::~Runtime() {
    for (auto& s : systems_) engine_.removeSystem(s.get());
}

void Runtime::start() {
    if (scenes::sceneCountInBuildSettings() == 0) {
        log::error("the build list is empty; nothing to load");
        return;
    }
    // A start scene that is not authored yet falls back to an empty one, so the loop still runs.
    const std::string& first = scenes::buildList().front();
    auto file = std::filesystem::path(assets::root()) / "scenes" / (first + ".json");
    if (!std::filesystem::exists(file)) {
        scenes::registerBuilder(first, [](Scene&) {
            GameObject::create("Main Camera");
            return true;
        });
    }
    scenes::loadScene(0);
}

int Runtime::finish() { return 0; }

}  // namespace wf::app
