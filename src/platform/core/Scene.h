// Scenes and scene loading. The build list names the scenes by index (0 the start scene);
// loading replaces every object except those kept alive.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"

namespace wf {

class GameObject;

class Scene {
public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    void addRoot(GameObject* o);
    void removeRoot(GameObject* o);

    std::string name_;
    int buildIndex_ = -1;
    bool loaded_ = false;
    bool keepAlive_ = false;
    bool templateStore_ = false;
    std::vector<GameObject*> roots_;
};

// Progress of an asynchronous operation (scene load, download): progress 0..1 and done.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    void setProgress(float p) { progress_ = p; }
    void finish() {
        progress_ = 1.0f;
        done_ = true;
    }

private:
    float progress_ = 0.0f;
    bool done_ = false;
};

// Fills a fresh scene with its objects. Returns false when the scene cannot be built.
using SceneBuilder = std::function<bool(Scene& scene)>;
// Builds a scene by name from data (the data module installs one).
using SceneFileLoader = std::function<bool(Scene& scene, std::string_view name)>;

namespace scenes {

void setBuildList(std::vector<std::string> names);
const std::vector<std::string>& buildList();
int sceneCountInBuildSettings();
// Build index of a scene name, -1 when absent.
int buildIndexOf(std::string_view name);

// A scene made in code, used before the file loader (tests, the fallback start scene).
void registerBuilder(std::string name, SceneBuilder builder);
void clearBuilders();
void setFileLoader(SceneFileLoader loader);

Scene& activeScene();
// Replaces the active scene at the end of this frame. Unknown names and indices log an error
// and load nothing.
void loadScene(int buildIndex);
void loadScene(std::string_view name);
// Loads over the next frames; the operation reports progress and done.
std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);

// Raised after a scene has loaded and its objects were created, with its build index.
Event<int>& sceneLoaded();

}  // namespace scenes
}  // namespace wf
