// The game's data files as a designer or a damaged install may leave them. Each input is read
// by every loader, as the project settings, a typed resource (configuration assets, materials,
// animation controllers), a scene, a template, the ad unit and remote document settings and an
// ad simulation file, in a scratch data folder where the real resources and templates are also
// found, so an input may name them.
//
// Byte changes mostly break the JSON before a loader sees a value, so most changes are made to
// the document instead: a value of another type (a number written as a string), out of range,
// removed, doubled or copied from elsewhere in the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/SceneFile.h"
#include "platform/services/AdSimConfig.h"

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

using nlohmann::json;

void collectValues(json& j, std::vector<json*>& out) {
    out.push_back(&j);
    if (j.is_structured())
        for (auto& v : j) collectValues(v, out);
}

json strangeValue(const json& was, std::mt19937& rng) {
    static const json kValues[] = {nullptr,
                                   true,
                                   false,
                                   0,
                                   -1,
                                   1e39,
                                   -1e39,
                                   2147483648.0,
                                   -2147483649.0,
                                   4294967296,
                                   1.5,
                                   "",
                                   "1",
                                   "#FF8000",
                                   ".",
                                   "./",
                                   "/",
                                   "template:Vehicles/Dunebuggy",
                                   "Meshes/Cube",
                                   "Materials/Vehicles/Tyre",
                                   json::array(),
                                   json::object(),
                                   json::array({0, 0}),
                                   json::array({0, 0, 0}),
                                   json::array({0, 0, 0, 0})};
    switch (rng() % 4) {
        case 0:  // the same text, of the other kind
            if (was.is_number() || was.is_boolean()) return was.dump();
            if (was.is_string()) {
                json parsed = json::parse(was.get<std::string>(), nullptr, false);
                if (!parsed.is_discarded()) return parsed;
            }
            break;
        case 1:  // one level deeper or shallower
            if (was.is_array() && !was.empty()) return was[rng() % was.size()];
            return json::array({was});
        default:
            break;
    }
    return kValues[rng() % std::size(kValues)];
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    std::mt19937 rng(seed);
    json doc = json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded() || rng() % 5 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    std::vector<json*> values;
    collectValues(doc, values);
    json& target = *values[rng() % values.size()];
    switch (rng() % 4) {
        case 0:
            target = strangeValue(target, rng);
            break;
        case 1:  // copied from elsewhere in the file
            target = json(*values[rng() % values.size()]);
            break;
        case 2:
            if (target.is_array() && !target.empty()) {
                target.erase(target.begin() + static_cast<long>(rng() % target.size()));
            } else if (target.is_object() && !target.empty()) {
                auto it = target.begin();
                std::advance(it, rng() % target.size());
                target.erase(it);
            }
            break;
        default:
            if (target.is_array() && !target.empty())
                target.push_back(target[rng() % target.size()]);
            break;
    }
    std::string text = doc.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::copy(text.begin(), text.end(), data);
    return text.size();
}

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
    (void)wf::AdController::UnitSettings::load(inputFile().string());
    (void)wf::AdManager::RemoteSettings::load(inputFile().string());
    (void)wf::services::AdSimConfig::loadFile(inputFile().string());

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
