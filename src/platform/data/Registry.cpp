/*
 * Keeps two process-wide tables keyed by text: component factories by type name, and callable
 * methods by "Type.Method". create() and callMethod() only look names up, so types and methods
 * must be added before data that names them is used. install() makes create() the engine's own
 * component factory.
 */
#include "platform/data/Registry.h"

#include <map>

#include "platform/core/Log.h"

namespace wf::registry {
namespace {
std::map<std::string, Factory>& table() {
    static std::map<std::string, Factory> t;
    return t;
}
}  // namespace

void add(const char* typeName, Factory factory) {
    // Adding a name again replaces its earlier factory.
    table()[typeName] = std::move(factory);
}

std::unique_ptr<Component> create(const std::string& typeName) {
    auto it = table().find(typeName);
    if (it == table().end()) return nullptr;
    return it->second();
}

bool has(const std::string& typeName) {
    return table().count(typeName) > 0;
}

// The table is a std::map, so the names come out sorted.
std::vector<std::string> names() {
    std::vector<std::string> n;
    for (auto& [k, v] : table()) n.push_back(k);
    return n;
}

namespace {
std::map<std::string, Method>& methods() {
    static std::map<std::string, Method> m;
    return m;
}
}  // namespace

void addMethod(const std::string& typeName, const std::string& methodName, Method method) {
    methods()[typeName + "." + methodName] = std::move(method);
}

bool callMethod(GameObject& target, const std::string& typeName, const std::string& methodName,
                const std::string& argument) {
    auto it = methods().find(typeName + "." + methodName);
    if (it == methods().end()) {
        log::error("registry: no method " + typeName + "." + methodName);
        return false;
    }
    for (auto& c : target.components()) {
        if (!c->isDestroyed() && typeName == c->typeName()) {
            // The wrappers made by the addMethod templates static_cast the component to their own
            // type; the type name comparison above is what makes that cast match.
            it->second(*c, argument);
            return true;
        }
    }
    log::error("registry: " + target.name() + " has no " + typeName + " for " + methodName);
    return false;
}

void install() {
    componentFactory() = [](const char* n) { return create(n); };
}

}  // namespace wf::registry
