// The game's data files as a designer or a damaged install may leave them. Each input is read
// by every loader, as the project settings, a typed resource (configuration assets, materials,
// animation controllers), a scene and a template, in a scratch data folder where the real
// resources and templates are also found, so an input may name them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/SceneFile.h"

namespace fs = std::filesystem;

namespace {

const char* const kInputPath = "Fuzz/Input";

fs::path& inputFile() {
    static fs::path file;
    return file;
}

// <scratch>/input.json, seen as project.json, scenes/Fuzz.json and Fuzz/Input among the
// resources and the templates; the real resource and template folders sit beside it.
void makeDataFolder(const fs::path& root) {
    inputFile() = root / "input.json";
    wf::fuzz::writeFile(inputFile(), "{}");
    for (const char* kind : {"resources", "templates"}) {
        fs::create_directories(root / kind / "Fuzz");
        for (auto& entry : fs::directory_iterator(fs::path(WF_FUZZ_ASSETS) / kind))
            if (entry.is_directory())
                fs::create_directory_symlink(entry.path(), root / kind / entry.path().filename());
        fs::create_symlink(inputFile(), root / kind / "Fuzz" / "Input.json");
    }
    fs::create_directories(root / "scenes");
    fs::create_symlink(inputFile(), root / "scenes" / "Fuzz.json");
    fs::create_symlink(inputFile(), root / "project.json");
}

// The real templates, loaded once: inputs that name them reuse them (they are only copied,
// never changed), which keeps an input that names a vehicle from rebuilding it every run.
std::set<wf::GameObject*>& realTemplates() {
    static std::set<wf::GameObject*> roots;
    return roots;
}

void loadRealTemplates() {
    fs::path dir = fs::path(WF_FUZZ_ASSETS) / "templates";
    for (auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::string path = fs::relative(entry.path(), dir).replace_extension().string();
        (void)wf::scenefile::templateObject(path);
    }
    for (wf::GameObject* g : wf::Engine::get().templateScene().rootObjects())
        realTemplates().insert(g);
}

void destroyRoots(wf::Engine& engine, wf::Scene& scene, const std::set<wf::GameObject*>& keep) {
    std::vector<wf::GameObject*> roots = scene.rootObjects();
    for (wf::GameObject* g : roots)
        if (!keep.count(g)) engine.destroyNow(g);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wf::fuzz::quietLog();
    fs::path root = wf::fuzz::scratchDir() / "assets";
    makeDataFolder(root);
    wf::EngineConfig config;
    config.headless = true;
    config.assetsDir = root.string();
    config.dataDir = (wf::fuzz::scratchDir() / "data").string();
    static wf::Engine engine(config);
    wf::assets::setRoot(config.assetsDir);
    // The game's own layer names and tags, so that inputs naming them resolve.
    wf::ProjectSettings project = wf::ProjectSettings::load(WF_FUZZ_ASSETS);
    project.apply();
    wf::setProject(project);
    wf::app::registerEverything();
    loadRealTemplates();
    wf::fuzz::quietLog().clear();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wf::fuzz::writeFile(inputFile(), std::string_view(reinterpret_cast<const char*>(data), size));
    wf::Engine& engine = wf::Engine::get();

    (void)wf::ProjectSettings::load(wf::assets::root());

    wf::assets::forget(kInputPath);
    (void)wf::assets::load(kInputPath);
    wf::assets::forget(kInputPath);

    (void)wf::scenefile::loadSceneByName(engine.activeScene(), "Fuzz");
    (void)wf::scenefile::templateObject(kInputPath);

    // Nothing the input made outlives it. Real resources it loaded stay cached: no input can
    // change them, and reloading them each run would cost more than the input.
    destroyRoots(engine, engine.activeScene(), {});
    destroyRoots(engine, engine.templateScene(), realTemplates());
    wf::assets::forget(kInputPath);
    engine.runFrames(1);
    wf::fuzz::quietLog().clear();
    return 0;
}
