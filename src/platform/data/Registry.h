// Component types by registered name, so data files can name them and templates can be copied.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace wf::registry {

using Factory = std::function<std::unique_ptr<Component>()>;

void add(const char* typeName, Factory factory);
template <typename T>
void add() {
    add(T::kTypeName, [] { return std::make_unique<T>(); });
}
std::unique_ptr<Component> create(const std::string& typeName);
bool has(const std::string& typeName);
std::vector<std::string> names();
// Installs the registry as the engine's component factory (template copies use it).
void install();

}  // namespace wf::registry
