/*
 * Turns project.json into a ProjectSettings and keeps the copy the running game uses. load()
 * starts from the built-in defaults and overwrites what the file supplies in a usable form; it
 * changes no shared state. The caller passes the result to setProject() so that project() returns
 * it, and calls apply() to hand the names and the build list to the engine. Neither step triggers
 * the other.
 */
#include "platform/data/Project.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/data/JsonFile.h"

namespace wf {
namespace {
ProjectSettings& current() {
    static ProjectSettings p;
    return p;
}
std::vector<std::string> strings(const jsonfile::Json& j) {
    std::vector<std::string> out;
    if (!j.is_array()) return out;
    // An entry that is not a string becomes an empty one, so later entries keep their index: ["A",
    // 5, "B"] gives "A", "", "B".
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
    const std::string file = (std::filesystem::path(root) / "project.json").string();
    std::optional<jsonfile::Json> doc = jsonfile::load(file, files::kDataFile);
    if (!doc || !doc->is_object()) {
        if (doc) log::error("project: " + file + " is not a JSON object");
        log::error("project: built-in defaults apply");
        return p;
    }
    const jsonfile::Json& j = *doc;
    jsonfile::Reader r(file);
    // The lambda writes straight into p, so values read before an escaping JSON error are kept and
    // the rest stay at their defaults.
    jsonfile::guard(file, [&] {
        p.productName = r.text(j, "productName", p.productName);
        p.version = r.text(j, "version", p.version);
        p.packageIdentifier = r.text(j, "packageIdentifier", p.packageIdentifier);
        if (auto* a = r.array(j, "layers")) p.layers = strings(*a);
        if (auto* a = r.array(j, "tags")) p.tags = strings(*a);
        if (auto* a = r.array(j, "buildList")) p.buildList = strings(*a);
        if (auto* ph = r.object(j, "physics")) {
            r.vec3(*ph, "gravity", p.gravity, "physics");
            float step = r.number(*ph, "fixedTimestep", p.fixedTimestep, "physics");
            if (step > 0)
                p.fixedTimestep = step;
            else
                r.error("physics.fixedTimestep", "must be positive; the default applies");
            if (auto* pairs = r.array(*ph, "ignoredLayerPairs", "physics")) {
                for (auto& pair : *pairs) {
                    auto s = strings(pair);
                    if (s.size() == 2) p.ignoredLayerPairs.emplace_back(s[0], s[1]);
                }
            }
        }
    });
    // Names past index 31 are dropped; a shorter list is not padded.
    if (p.layers.size() > 32) p.layers.resize(32);
    return p;
}

void ProjectSettings::apply() const {
    // An empty list leaves the engine's current table alone instead of clearing it.
    if (!layers.empty()) layers::setNames(layers);
    if (!tags.empty()) layers::setTags(tags);
    if (!buildList.empty()) scenes::setBuildList(buildList);
}

}  // namespace wf
