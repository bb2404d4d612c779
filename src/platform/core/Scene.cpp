/*
 * Keeps a scene's root list and turns load calls into requests to the Engine. A load by index or
 * name first goes through resolve(), which finds the missing half of the pair or logs an error.
 * Only a resolved pair reaches requestSceneLoad(). The build list lives here, while builders, the
 * file loader and the active scene are held by the Engine and reached through it.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace wf {

void Scene::addRoot(GameObject* o) {
    // Adding a root twice has no effect, so the list holds each object once and keeps insertion
    // order.
    if (std::find(roots_.begin(), roots_.end(), o) == roots_.end()) roots_.push_back(o);
}

void Scene::removeRoot(GameObject* o) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
}

namespace scenes {
namespace {
std::vector<std::string>& list() {
    static std::vector<std::string> l;
    return l;
}
}  // namespace

void setBuildList(std::vector<std::string> names) {
    list() = std::move(names);
}
const std::vector<std::string>& buildList() {
    return list();
}
int sceneCountInBuildSettings() {
    return static_cast<int>(list().size());
}

// Linear search; if a name is listed twice, the lower index wins.
int buildIndexOf(std::string_view name) {
    auto& l = list();
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i] == name) return static_cast<int>(i);
    return -1;
}

void registerBuilder(std::string name, SceneBuilder builder) {
    auto& b = Engine::get().builders();
    for (auto& [n, f] : b) {
        if (n == name) {
            // Registering a name again replaces its builder in place, so names stay unique in the
            // list.
            f = std::move(builder);
            return;
        }
    }
    b.emplace_back(std::move(name), std::move(builder));
}

void clearBuilders() {
    Engine::get().builders().clear();
}
void setFileLoader(SceneFileLoader loader) {
    Engine::get().fileLoader() = std::move(loader);
}

Scene& activeScene() {
    return Engine::get().activeScene();
}

namespace {
bool resolve(int index, std::string& name) {
    auto& l = list();
    if (index < 0 || index >= static_cast<int>(l.size())) {
        log::error("scenes: no scene with build index " + std::to_string(index));
        return false;
    }
    name = l[index];
    return true;
}
// On success index may still be -1: a scene known only by its builder has no place in the build
// list, and the load request then carries -1.
bool resolve(std::string_view name, int& index) {
    index = buildIndexOf(name);
    if (index < 0) {
        // Scenes made in code may be loaded by name without being in the build list.
        for (auto& [n, b] : Engine::get().builders())
            if (n == name) return true;
        log::error("scenes: no scene named " + std::string(name) + " in the build");
        return false;
    }
    return true;
}
}  // namespace

void loadScene(int buildIndex) {
    std::string name;
    if (resolve(buildIndex, name)) Engine::get().requestSceneLoad(name, buildIndex, nullptr);
}

void loadScene(std::string_view name) {
    int index = -1;
    if (resolve(name, index)) Engine::get().requestSceneLoad(std::string(name), index, nullptr);
}

std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    std::string name;
    if (resolve(buildIndex, name)) {
        Engine::get().requestSceneLoad(name, buildIndex, op);
    } else {
        // Finishes the operation at once, so a routine waiting on it resumes instead of hanging.
        // Done therefore means the request is over, not that a scene was loaded.
        op->finish();
    }
    return op;
}

std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    int index = -1;
    if (resolve(name, index)) {
        Engine::get().requestSceneLoad(std::string(name), index, op);
    } else {
        op->finish();
    }
    return op;
}

Event<int>& sceneLoaded() {
    // Created on first use, so subscribing works even during static initialisation.
    static Event<int> e;
    return e;
}

}  // namespace scenes
}  // namespace wf
