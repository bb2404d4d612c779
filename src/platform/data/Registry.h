// Component types by registered name, so data files can name them and templates can be copied.
#pragma once

#include <cstdlib>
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

// Methods that data files may call by name (a button's click wired to "C_GameManager.StartGame").
// The argument is the call's text argument, empty when none.
using Method = std::function<void(Component& target, const std::string& argument)>;
void addMethod(const std::string& typeName, const std::string& methodName, Method method);
template <typename T>
void addMethod(const std::string& methodName, void (T::*fn)()) {
    addMethod(T::kTypeName, methodName,
              [fn](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); });
}
template <typename T>
void addMethod(const std::string& methodName, void (T::*fn)(int)) {
    addMethod(T::kTypeName, methodName, [fn](Component& c, const std::string& a) {
        (static_cast<T&>(c).*fn)(a.empty() ? 0 : std::atoi(a.c_str()));
    });
}
template <typename T>
void addMethod(const std::string& methodName, void (T::*fn)(bool)) {
    addMethod(T::kTypeName, methodName, [fn](Component& c, const std::string& a) {
        (static_cast<T&>(c).*fn)(a == "true" || a == "1");
    });
}
// Calls a registered method on the first component of that type on `target`; false (and an
// error line) when there is no such component or method.
bool callMethod(GameObject& target, const std::string& typeName, const std::string& methodName,
                const std::string& argument);

}  // namespace wf::registry
