#include "platform/data/Project.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"

namespace wf {
namespace {
ProjectSettings& current() {
    static ProjectSettings p;
    return p;
}
std::vector<std::string> strings(const nlohmann::json& j) {
    std::vector<std::string> out;
    if (!j.is_array()) return out;
    for (auto& v : j) out.push_back(v.is_string() ? v.get<std::string>() : std::string{});
    return out;
}
}  // namespace

const ProjectSettings& project() {
    return current();
}
void setProject(ProjectSettings p) {
    current() = std::move(p);
}

ProjectSettings ProjectSettings::load(const std::string& root) {
    ProjectSettings p;
    auto file = (std::filesystem::path(root) / "project.json").string();
    std::ifstream in(file);
    if (!in) {
        log::error("project: " + file + " cannot be read; built-in defaults apply");
        return p;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        log::error("project: " + file + " is not valid JSON; built-in defaults apply");
        return p;
    }
    if (j.contains("productName") && j["productName"].is_string()) p.productName = j["productName"];
    if (j.contains("version") && j["version"].is_string()) p.version = j["version"];
    if (j.contains("packageIdentifier") && j["packageIdentifier"].is_string())
        p.packageIdentifier = j["packageIdentifier"];
    if (j.contains("layers")) p.layers = strings(j["layers"]);
    if (j.contains("tags")) p.tags = strings(j["tags"]);
    if (j.contains("buildList")) p.buildList = strings(j["buildList"]);
    if (j.contains("physics") && j["physics"].is_object()) {
        auto& ph = j["physics"];
        if (ph.contains("gravity") && ph["gravity"].is_array() && ph["gravity"].size() == 3)
            p.gravity = {ph["gravity"][0].get<float>(), ph["gravity"][1].get<float>(),
                         ph["gravity"][2].get<float>()};
        if (ph.contains("fixedTimestep") && ph["fixedTimestep"].is_number())
            p.fixedTimestep = ph["fixedTimestep"].get<float>();
        if (ph.contains("ignoredLayerPairs") && ph["ignoredLayerPairs"].is_array()) {
            for (auto& pair : ph["ignoredLayerPairs"]) {
                auto s = strings(pair);
                if (s.size() == 2) p.ignoredLayerPairs.emplace_back(s[0], s[1]);
            }
        }
    }
    if (p.layers.size() > 32) p.layers.resize(32);
    return p;
}

void ProjectSettings::apply() const {
    if (!layers.empty()) layers::setNames(layers);
    if (!tags.empty()) layers::setTags(tags);
    if (!buildList.empty()) scenes::setBuildList(buildList);
}

}  // namespace wf
