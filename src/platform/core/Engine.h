// The engine: owns the scenes and objects and runs the frame loop.
//
// One frame: systems read input; game time advances (scaled; 0 stops it); the physics steps the
// accumulator owes run (per-step hooks, then the systems' world step and contact dispatch); due
// timed steps and routines resume; per-frame hooks; systems' frame work (tweens, UI); after-frame
// hooks; systems' late work; end-of-frame destruction; a pending scene load; render.
//
// Headless runs use a fixed frame time and are deterministic. While work that completes in real
// time is pending (a download, a worker-thread check) the loop paces game time to the wall clock,
// so results arrive at the same game time as they would on a device.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

namespace wf {

struct EngineConfig {
    bool headless = true;
    // A headless game run nobody watches: work that only shows (meshes nobody draws, the motion
    // and looks of particles) is skipped; everything the rules read runs as ever.
    bool unwatched = false;
    // Frame time of headless runs (seconds of unscaled time per frame).
    double fixedFrameTime = 1.0 / 60.0;
    // True for a windowed game: frame time is measured on the wall clock.
    bool realtime = false;
    // Pace game time to the wall clock while real-time work is pending.
    bool paceRealtimeWork = true;
    std::string assetsDir;
    std::string dataDir;
    uint64_t seed = 1;
    float fixedStep = 0.02f;
    // Longest frame the loop accepts; longer frames (a stall, a debugger) are clipped.
    double maxFrameTime = 0.1;
};

// A platform module plugged into the frame loop. Hooks run in the order systems were added
// (render last by convention: add it last).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual const char* systemName() const = 0;
    virtual void frameBegin() {}               // before game time advances: input, polling
    virtual void physicsStep(float /*dt*/) {}  // after per-step hooks: world step, contacts
    virtual void frameUpdate() {}              // after per-frame hooks: tweens, UI
    virtual void lateFrame() {}                // after after-frame hooks
    virtual void frameEnd() {}                 // after destruction and scene loads
    virtual void render() {}
    virtual void sceneUnloading(Scene&) {}
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; only one exists at a time.
    static Engine& get();
    static Engine* instance();

    const EngineConfig& config() const { return config_; }
    bool headless() const { return config_.headless; }
    bool unwatched() const { return config_.unwatched; }

    void addSystem(EngineSystem* system);
    void removeSystem(EngineSystem* system);
    template <typename T>
    T* system() const {
        for (auto* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // One frame of `unscaledSeconds` (clipped to maxFrameTime).
    void frame(double unscaledSeconds);
    // One frame of the configured frame time (headless) or of the wall time since the last one.
    void frame();
    void runFrames(int n);
    // Runs frames until `seconds` of unscaled time have passed.
    void runSeconds(double seconds);
    // Runs frames until pred() or `maxSeconds` of unscaled time; returns pred().
    bool runUntil(const std::function<bool()>& pred, double maxSeconds);
    // Main loop: until quit() or, when quitAfter > 0, until that much game time has passed.
    void run(double quitAfterGameSeconds = 0.0);
    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Real-time work in flight (thread safe). Keep begin/end balanced, or use the token.
    void beginRealtimeWork() { realtimeWork_.fetch_add(1); }
    void endRealtimeWork() { realtimeWork_.fetch_sub(1); }
    int realtimeWorkPending() const { return realtimeWork_.load(); }

    // Objects of the loaded scenes (active and kept-alive), templates excluded.
    template <typename T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_) {
            if (o->isDestroyed() || o->isTemplate()) continue;
            if (!includeInactive && !o->activeInHierarchy()) continue;
            if (auto* c = o->getComponent<T>()) return c;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_) {
            if (o->isDestroyed() || o->isTemplate()) continue;
            if (!includeInactive && !o->activeInHierarchy()) continue;
            o->getComponents(out);
        }
        return out;
    }
    size_t objectCount() const { return objects_.size(); }
    size_t liveComponentCount() const { return liveCount_; }
    // Counts every enable and disable: while it stands still, a search among the live objects
    // finds what it found before (an object shows up or leaves with its components).
    uint64_t liveChanges() const { return liveChanges_; }

    // Scenes.
    Scene& activeScene() { return *active_; }
    Scene& keepAliveScene() { return *keepAlive_; }
    // Objects that are templates (loaded from template files); no lifecycle runs on them.
    Scene& templateScene() { return *templates_; }

    // ---- internal: used by the object model, the data loader and the scene functions --------
    GameObject* newObject(std::string name, Scene* scene);
    void componentAttached(Component* c);
    void enableComponent(Component* c);
    void disableComponent(Component* c);
    // Runs awake/onEnable over a subtree that was built with the lifecycle held back.
    void activateHierarchy(GameObject* root);
    void queueDestroy(Object* o, float delay);
    void destroyNow(Object* o);
    void moveToScene(GameObject* root, Scene* scene);
    bool lifecycleHeld() const { return holdLifecycle_ > 0; }
    void holdLifecycle() { ++holdLifecycle_; }
    void releaseLifecycle() { --holdLifecycle_; }
    void requestSceneLoad(std::string name, int buildIndex, std::shared_ptr<AsyncOperation> op);
    // Scheduling.
    RoutineHandle schedule(Component* owner, Routine routine);
    RoutineHandle scheduleCall(Component* owner, std::function<void()> fn, float seconds,
                               bool unscaled);
    void stopScheduled(uint64_t id);
    void stopScheduledOf(const Component* owner, bool routines, bool calls);
    bool isScheduled(uint64_t id) const;
    // The builders and the file loader.
    std::vector<std::pair<std::string, SceneBuilder>>& builders() { return builders_; }
    SceneFileLoader& fileLoader() { return fileLoader_; }
    void setStartFrame();

private:
    struct Scheduled {
        uint64_t id = 0;
        Ref<Component> owner;
        const Component* ownerRaw = nullptr;  // identity only, never dereferenced
        bool hasOwner = false;
        Routine::Handle coro;
        std::function<void()> fn;
        double due = 0;
        bool unscaled = false;
        bool isCall = false;
    };
    struct PendingLoad {
        std::string name;
        int buildIndex = -1;
        std::shared_ptr<AsyncOperation> op;
        int frames = 0;
        bool active = false;
    };

    void runStarts();
    void runScheduled();
    void endOfFrameDestroy();
    void processSceneLoad();
    void doLoadScene(const std::string& name, int buildIndex);
    void destroyObjectTree(GameObject* o);
    void destroyComponent(Component* c);
    void compactLive();
    template <int Hook>
    void runHook();
    void paceIfNeeded(double frameSeconds);

    EngineConfig config_;
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::unique_ptr<Scene> active_, keepAlive_, templates_;
    // Live components per frame hook (fixed, frame, after-frame), in the order they were enabled.
    // A component leaves a list once its hook turns out not to be overridden, so the loop only
    // visits components with work to do.
    std::vector<Component*> hooks_[3];
    bool hookHoles_[3] = {false, false, false};
    size_t liveCount_ = 0;
    uint64_t liveChanges_ = 0;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_;
    std::vector<Object*> destroyQueue_;
    std::vector<Object*> destroyBatch_;
    bool sweepNeeded_ = false;
    bool objectsDied_ = false;
    std::vector<GameObject*> sweepObjects_;
    std::vector<Scheduled> scheduled_;
    uint64_t nextScheduleId_ = 1;
    int holdLifecycle_ = 0;
    PendingLoad pendingLoad_;
    std::vector<std::pair<std::string, SceneBuilder>> builders_;
    SceneFileLoader fileLoader_;
    std::atomic<int> realtimeWork_{0};
    double accumulator_ = 0.0;
    double lastWall_ = 0.0;        // start of the last realtime frame
    double frameStartWall_ = 0.0;  // start of the frame in progress
    double paceWall_ = -1.0;
    double paceGame_ = 0.0;
    bool quit_ = false;
};

// Finds the first component of type T in the loaded scenes.
template <typename T>
T* findObjectOfType(bool includeInactive = false) {
    Engine* e = Engine::instance();
    return e ? e->findObjectOfType<T>(includeInactive) : nullptr;
}
template <typename T>
std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    Engine* e = Engine::instance();
    return e ? e->findObjectsOfType<T>(includeInactive) : std::vector<T*>{};
}

}  // namespace wf
