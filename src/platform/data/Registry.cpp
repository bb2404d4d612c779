#include "platform/data/Registry.h"

#include <map>

namespace wf::registry {
namespace {
std::map<std::string, Factory>& table() {
    static std::map<std::string, Factory> t;
    return t;
}
}  // namespace

void add(const char* typeName, Factory factory) { table()[typeName] = std::move(factory); }

std::unique_ptr<Component> create(const std::string& typeName) {
    auto it = table().find(typeName);
    if (it == table().end()) return nullptr;
    return it->second();
}

bool has(const std::string& typeName) { return table().count(typeName) > 0; }

std::vector<std::string> names() {
    std::vector<std::string> n;
    for (auto& [k, v] : table()) n.push_back(k);
    return n;
}

void install() {
    componentFactory() = [](const char* n) { return create(n); };
}

}  // namespace wf::registry
