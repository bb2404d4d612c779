/*
 * Runs the frame loop and drives objects and components through awake, enable, start, per-frame
 * hooks, disable and destruction. Enabling a component puts it in the hook lists and in a queue of
 * pending starts, and frame() works through both in a fixed order. Game code runs in the middle of
 * these passes and may enable, destroy, schedule or load, so the passes tolerate change: list
 * slots are nulled, schedule ids are zeroed and dead objects are marked. The real removal waits
 * for a point where no pass is running: compactLive for the hook lists, the end of runScheduled
 * for timed work, endOfFrameDestroy for memory. Scene loads wait for the end of the frame for the
 * same reason.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/TimeState.h"

namespace wf {
namespace {
// The engine created last. The destructor clears it only when it still points to that engine, so
// destroying a replaced engine leaves its successor in place.
Engine* g_engine = nullptr;
}

// Game time and the random generator are set up before the first scene exists, so a run starts
// from the configured step and seed. The three scenes count as loaded from the start.
Engine::Engine(EngineConfig config) : config_(std::move(config)) {
    if (g_engine) {
        log::error("Engine: a second engine was created; the first one is replaced");
    }
    g_engine = this;
    time::detail::reset(config_.fixedStep);
    random::seed(config_.seed);
    active_ = std::make_unique<Scene>();
    active_->name_ = "Untitled";
    active_->loaded_ = true;
    keepAlive_ = std::make_unique<Scene>();
    keepAlive_->name_ = "DontDestroyOnLoad";
    keepAlive_->keepAlive_ = true;
    keepAlive_->loaded_ = true;
    templates_ = std::make_unique<Scene>();
    templates_->name_ = "Templates";
    templates_->templateStore_ = true;
    templates_->loaded_ = true;
    lastWall_ = time::realtimeSinceStartup();
}

Engine::~Engine() {
    // Tear down every object with its lifecycle, kept-alive ones included, then the templates.
    for (Scene* s : {active_.get(), keepAlive_.get()}) {
        // A copy, because destroyObjectTree takes each root out of the scene's own list while this
        // loop runs.
        auto roots = s->roots_;
        for (GameObject* r : roots) destroyObjectTree(r);
    }
    // Frames of routines still waiting are destroyed by hand, since a Scheduled entry does not
    // free its coroutine when it goes away.
    for (auto& sch : scheduled_)
        if (sch.coro) sch.coro.destroy();
    scheduled_.clear();
    for (auto& list : hooks_) list.clear();
    objects_.clear();
    // Cleared last, so onDestroy handlers run by the teardown above can still reach the engine
    // through get().
    if (g_engine == this) g_engine = nullptr;
}

Engine& Engine::get() {
    if (!g_engine) {
        std::fprintf(stderr, "[error] Engine: used before an engine was created\n");
        std::abort();
    }
    return *g_engine;
}

Engine* Engine::instance() {
    return g_engine;
}

// The engine keeps a bare pointer and does not delete it. Adding the same system twice has no
// effect, so its hooks run once per frame.
void Engine::addSystem(EngineSystem* s) {
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void Engine::removeSystem(EngineSystem* s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

// ---- objects and components ------------------------------------------------------------------

GameObject* Engine::newObject(std::string name, Scene* scene) {
    // The list holds pointers to the objects, so the returned address stays valid when the list
    // grows, until endOfFrameDestroy frees the object.
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(std::move(name), scene)));
    return objects_.back().get();
}

// While the lifecycle is held, or on a template, nothing runs here; held objects are caught up
// later by activateHierarchy. awoken_ is set before awake() so that a nested call cannot run it
// twice, and the state is checked again afterwards because awake() may disable or destroy the
// component.
void Engine::componentAttached(Component* c) {
    if (lifecycleHeld() || c->owner_->isTemplate()) return;
    if (!c->owner_->activeInHierarchy()) return;  // awake waits for the first activation
    if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
    }
    if (c->enabled_ && !c->isDestroyed() && c->owner_->activeInHierarchy()) enableComponent(c);
}

// Returns at once for a live component, so callers may repeat the call. live_ and the hook slots
// are set before onEnable(), which lets a component that disables itself there be undone properly
// by disableComponent. A set bit in unusedHooks_ skips that list: with bits 0 and 2 set, the
// component joins only hooks_[1].
void Engine::enableComponent(Component* c) {
    if (c->live_ || c->isDestroyed()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
        if (c->isDestroyed() || !c->enabled_ || !c->owner_->activeInHierarchy()) return;
    }
    c->live_ = true;
    ++liveCount_;
    ++liveChanges_;
    for (int h = 0; h < 3; ++h) {
        if (c->unusedHooks_ & (1 << h)) continue;
        c->hookSlot_[h] = static_cast<int>(hooks_[h].size());
        hooks_[h].push_back(c);
    }
    // A component disabled and enabled again before its start is queued twice; runStarts skips the
    // second entry because started_ is set by then.
    if (!c->started_) pendingStart_.emplace_back(c);
    c->onEnable();
}

// The slot is nulled instead of erased because runHook may be walking the list: erasing would
// shift later components and make the pass skip one. compactLive closes the hole at the end of the
// frame.
void Engine::disableComponent(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    --liveCount_;
    ++liveChanges_;
    for (int h = 0; h < 3; ++h) {
        int slot = c->hookSlot_[h];
        if (slot >= 0 && slot < static_cast<int>(hooks_[h].size()) && hooks_[h][slot] == c) {
            hooks_[h][slot] = nullptr;
            hookHoles_[h] = true;
        }
        c->hookSlot_[h] = -1;
    }
    c->onDisable();
}

// Parents wake before their children. The loops go by index and read the size afresh each round,
// since awake() and onEnable() may add components or children and reallocate the lists.
void Engine::activateHierarchy(GameObject* root) {
    if (root->isDestroyed() || root->isTemplate() || !root->activeInHierarchy()) return;
    for (size_t i = 0; i < root->components_.size(); ++i) {
        Component* c = root->components_[i].get();
        if (c->isDestroyed()) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->awake();
        }
        if (c->enabled_ && !c->isDestroyed() && root->activeInHierarchy()) enableComponent(c);
    }
    for (size_t i = 0; i < root->transform_.children_.size(); ++i) {
        activateHierarchy(&root->transform_.children_[i]->gameObject());
    }
}

// Closes the holes while keeping the order of enabling, and rewrites each hookSlot_ to match: [A,
// null, B] becomes [A, B] and B's slot goes from 2 to 1. It moves entries, so it must not run
// during a runHook pass.
void Engine::compactLive() {
    for (int h = 0; h < 3; ++h) {
        if (!hookHoles_[h]) continue;
        auto& list = hooks_[h];
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (list[r]) {
                list[r]->hookSlot_[h] = static_cast<int>(w);
                list[w++] = list[r];
            }
        }
        list.resize(w);
        hookHoles_[h] = false;
    }
}

// Walks one hook list by index, because a hook may enable components and make the list reallocate.
// Components that have not had start() yet are passed over.
template <int Hook>
void Engine::runHook() {
    auto& list = hooks_[Hook];
    const size_t n = list.size();  // components enabled during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_) continue;
        if constexpr (Hook == 0) c->fixedUpdate();
        if constexpr (Hook == 1) c->update();
        if constexpr (Hook == 2) c->lateUpdate();
        // A component that destroyed or disabled itself is already out of the list.
        if (list[i] == c && (c->unusedHooks_ & (1 << Hook))) {
            // The unused bit is looked at after the call, so a hook found to be unused is called
            // once and then dropped from this list; the component stays live and keeps its other
            // slots.
            list[i] = nullptr;
            c->hookSlot_[Hook] = -1;
            hookHoles_[Hook] = true;
        }
    }
}

// A delayed destroy becomes an ownerless call on game time that holds a reference, so it does
// nothing if the object has gone by then. Without a delay the object is queued and lives on until
// endOfFrameDestroy.
void Engine::queueDestroy(Object* o, float delay) {
    if (o->isDestroyed()) return;
    if (delay > 0.0f) {
        RefBase ref(o);
        scheduleCall(
            nullptr,
            [this, ref] {
                if (Object* t = ref.object()) queueDestroy(t, 0.0f);
            },
            delay, false);
        return;
    }
    destroyQueue_.push_back(o);
}

// Runs the lifecycle callbacks at once, but the memory stays until the sweep in endOfFrameDestroy,
// so raw pointers held by a running pass can still be read.
void Engine::destroyNow(Object* o) {
    if (o->isDestroyed()) return;
    if (auto* g = dynamic_cast<GameObject*>(o)) {
        destroyObjectTree(g);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        destroyComponent(c);
    }
}

// onDisable comes before onDestroy, and a component that never woke gets neither. Its routines and
// calls are stopped, and the owner is noted so that the sweep visits only objects that lost a
// component.
void Engine::destroyComponent(Component* c) {
    if (c->isDestroyed()) return;
    if (c->live_) disableComponent(c);
    if (c->awoken_) c->onDestroy();
    c->markDestroyed();
    stopScheduledOf(c, true, true);
    sweepNeeded_ = true;
    sweepObjects_.push_back(c->owner_);
}

void Engine::destroyObjectTree(GameObject* o) {
    if (o->isDestroyed()) return;
    if (!o->isTemplate()) o->deactivateComponents();
    // Components of this object, then the children.
    for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (c->isDestroyed()) continue;
        if (c->live_) disableComponent(c);
        if (c->awoken_) c->onDestroy();
        c->markDestroyed();
        stopScheduledOf(c, true, true);
    }
    // A copy, because each child erases itself from this list when it detaches.
    auto children = o->transform_.children_;
    for (Transform* ch : children) destroyObjectTree(&ch->gameObject());
    // Detach.
    if (Transform* p = o->transform_.parent_) {
        auto& c = p->children_;
        c.erase(std::remove(c.begin(), c.end(), &o->transform_), c.end());
        o->transform_.parent_ = nullptr;
    } else if (o->scene_) {
        o->scene_->removeRoot(o);
    }
    o->markDestroyed();
    sweepNeeded_ = true;
    objectsDied_ = true;
}

// Destroys first and frees afterwards. onDestroy may queue more objects; the swap sends those into
// a fresh queue, and the loop repeats until none are left.
void Engine::endOfFrameDestroy() {
    while (!destroyQueue_.empty()) {
        destroyBatch_.swap(destroyQueue_);
        // Entries may repeat; destroyNow ignores what is already destroyed. Memory is only
        // freed by the sweep below, so every queued pointer is still valid here.
        for (Object* o : destroyBatch_) destroyNow(o);
        destroyBatch_.clear();
    }
    if (!sweepNeeded_) return;
    sweepNeeded_ = false;
    // Only objects that lost a component are swept; dead objects free their components with
    // them below.
    for (GameObject* o : sweepObjects_) {
        if (o->isDestroyed()) continue;
        auto& comps = o->components_;
        comps.erase(
            std::remove_if(comps.begin(), comps.end(),
                           [](const std::unique_ptr<Component>& c) { return c->isDestroyed(); }),
            comps.end());
    }
    // The component sweep has to finish before objects_ is purged, since sweepObjects_ may point
    // to objects that died in the same frame.
    sweepObjects_.clear();
    if (objectsDied_) {
        objectsDied_ = false;
        objects_.erase(
            std::remove_if(objects_.begin(), objects_.end(),
                           [](const std::unique_ptr<GameObject>& o) { return o->isDestroyed(); }),
            objects_.end());
    }
}

// The whole subtree gets the new scene, but only an object without a parent is entered in a
// scene's root list.
void Engine::moveToScene(GameObject* root, Scene* scene) {
    if (!root->transform_.parent_ && root->scene_) root->scene_->removeRoot(root);
    std::vector<Transform*> stack{&root->transform_};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->owner_.scene_ = scene;
        for (Transform* c : t->children_) stack.push_back(c);
    }
    if (!root->transform_.parent_) scene->addRoot(root);
}

// ---- scheduling ------------------------------------------------------------------------------

RoutineHandle Engine::schedule(Component* owner, Routine routine) {
    // release() hands the coroutine frame to the engine, which must destroy it: just below if the
    // routine finishes at once, otherwise in the sweep of runScheduled or in the destructor.
    Routine::Handle h = routine.release();
    if (!h) return {};
    // Run at once up to the first wait, as a routine started from game code expects.
    h.resume();
    if (h.done()) {
        h.destroy();
        return {};
    }
    Scheduled s;
    s.id = nextScheduleId_++;
    s.owner = owner;
    s.ownerRaw = owner;
    s.hasOwner = owner != nullptr;
    s.coro = h;
    scheduled_.push_back(std::move(s));
    return RoutineHandle{scheduled_.back().id};
}

RoutineHandle Engine::scheduleCall(Component* owner, std::function<void()> fn, float seconds,
                                   bool unscaled) {
    Scheduled s;
    s.id = nextScheduleId_++;
    s.owner = owner;
    s.ownerRaw = owner;
    s.hasOwner = owner != nullptr;
    s.fn = std::move(fn);
    s.isCall = true;
    s.unscaled = unscaled;
    // The due time is on the clock the caller chose, and negative delays count as zero: at game
    // time 10 a delay of 2 gives 12. Even a zero delay waits for a runScheduled pass.
    s.due = (unscaled ? time::unscaledTime() : time::gameTime()) + std::max(0.0f, seconds);
    scheduled_.push_back(std::move(s));
    return RoutineHandle{scheduled_.back().id};
}

// Ids start at 1, so 0 can mark both an empty handle and a dead entry. Entries are marked, not
// erased, because a routine or call running inside runScheduled may get here.
void Engine::stopScheduled(uint64_t id) {
    if (id == 0) return;
    for (auto& s : scheduled_) {
        if (s.id == id) {
            s.id = 0;  // swept after the pass; its frame is destroyed then
            return;
        }
    }
}

// Compares the raw pointer, since destroyComponent calls this after marking the owner destroyed.
void Engine::stopScheduledOf(const Component* owner, bool routines, bool calls) {
    for (auto& s : scheduled_) {
        if (s.id == 0 || !s.hasOwner || s.ownerRaw != owner) continue;
        if ((s.isCall && calls) || (!s.isCall && routines)) s.id = 0;
    }
}

bool Engine::isScheduled(uint64_t id) const {
    for (auto& s : scheduled_)
        if (s.id == id) return true;
    return false;
}

// The count is taken up front, so work scheduled during the pass waits for the next one. Entries
// whose owner has gone are dropped without running.
void Engine::runScheduled() {
    size_t n = scheduled_.size();
    for (size_t i = 0; i < n; ++i) {
        Scheduled& s = scheduled_[i];
        if (s.id == 0) continue;
        if (s.hasOwner && !s.owner) {
            s.id = 0;
            continue;
        }
        if (s.isCall) {
            double now = s.unscaled ? time::unscaledTime() : time::gameTime();
            if (now + 1e-9 < s.due) continue;
            // Cleared before the call, because s may no longer be valid once fn has run.
            s.id = 0;
            auto fn = std::move(s.fn);  // s may move when fn schedules more
            fn();
        } else {
            if (!s.coro.promise().ready()) continue;
            Routine::Handle h = s.coro;
            h.promise().wait = Routine::WaitKind::None;
            h.resume();
            // The vector may have grown; index again.
            if (h.done()) scheduled_[i].id = 0;
        }
    }
    // Sweep finished and stopped entries.
    size_t w = 0;
    // Stopped routines are destroyed here and not where they were stopped, so a routine that stops
    // itself is not freed while it runs. Survivors keep their order: ids 5, 0, 7 become 5, 7.
    for (size_t r = 0; r < scheduled_.size(); ++r) {
        if (scheduled_[r].id == 0) {
            if (scheduled_[r].coro) scheduled_[r].coro.destroy();
            continue;
        }
        if (w != r) scheduled_[w] = std::move(scheduled_[r]);
        ++w;
    }
    scheduled_.resize(w);
}

// ---- scenes ----------------------------------------------------------------------------------

void Engine::requestSceneLoad(std::string name, int buildIndex,
                              std::shared_ptr<AsyncOperation> op) {
    // The latest request wins. The replaced operation is finished so that code waiting on it does
    // not wait for ever.
    if (pendingLoad_.active) {
        log::info("scenes: a new load of " + name + " replaces the pending load of " +
                  pendingLoad_.name);
        if (pendingLoad_.op) pendingLoad_.op->finish();
    }
    pendingLoad_ = PendingLoad{std::move(name), buildIndex, std::move(op), 0, true};
}

void Engine::processSceneLoad() {
    if (!pendingLoad_.active) return;
    if (pendingLoad_.op) {
        // Asynchronous loads take a few frames, reporting progress up to 0.9 before the switch.
        ++pendingLoad_.frames;
        float p = std::min(0.9f, 0.15f * static_cast<float>(pendingLoad_.frames));
        // Passes 1 to 6 report 0.15, 0.30 and so on up to 0.9 and return; the seventh goes on to
        // the switch. Loads without an operation skip this and switch at the end of the frame that
        // asked.
        pendingLoad_.op->setProgress(p);
        // One whole frame at 0.9 before the switch, as a real load that waits for activation.
        if (pendingLoad_.frames <= 6) return;
    }
    // Taken out and reset before loading, so that a load requested by the new scene's awake() or
    // by a sceneLoaded handler stays pending for a later frame.
    PendingLoad load = std::move(pendingLoad_);
    pendingLoad_ = PendingLoad{};
    doLoadScene(load.name, load.buildIndex);
    if (load.op) load.op->finish();
}

void Engine::doLoadScene(const std::string& name, int buildIndex) {
    // Systems are told first, while the old scene's objects still exist.
    for (auto* s : systems_) s->sceneUnloading(*active_);
    auto roots = active_->roots_;
    for (GameObject* r : roots) destroyObjectTree(r);
    active_->loaded_ = false;
    // Frees the old objects before their Scene is replaced below. Kept-alive objects and templates
    // are in other scenes and stay.
    endOfFrameDestroy();
    // Delayed calls with no owner (timed destroys) die with their targets' refs; keep them.

    auto scene = std::make_unique<Scene>();
    scene->name_ = name;
    scene->buildIndex_ = buildIndex;
    active_ = std::move(scene);

    // With the lifecycle held, building only creates objects; no awake() runs until all of the
    // scene is there to be found.
    holdLifecycle();
    bool built = false;
    bool known = false;
    for (auto& [n, b] : builders_) {
        if (n == name) {
            known = true;
            built = b(*active_);
            break;
        }
    }
    // The file loader is tried only when no builder has this name; a builder that fails does not
    // fall back to it.
    if (!known && fileLoader_) built = fileLoader_(*active_, name);
    releaseLifecycle();
    if (!built) log::error("scenes: scene " + name + " could not be built; it stays empty");
    active_->loaded_ = true;
    auto newRoots = active_->roots_;
    for (GameObject* r : newRoots) activateHierarchy(r);
    log::info("scenes: loaded " + name + " (build index " + std::to_string(buildIndex) + ")");
    // By now the new objects have had awake() and onEnable(), but their start() waits for the next
    // frame's runStarts.
    scenes::sceneLoaded().raise(buildIndex);
}

void Engine::setStartFrame() {
    lastWall_ = time::realtimeSinceStartup();
}

// ---- the frame -------------------------------------------------------------------------------

void Engine::runStarts() {
    // Repeats until the queue is empty, since a start() may enable further components.
    while (!pendingStart_.empty()) {
        startBatch_.swap(pendingStart_);
        for (auto& ref : startBatch_) {
            Component* c = ref.get();
            // A component disabled before its start is dropped here; enabling it again puts it
            // back in the queue.
            if (!c || c->started_ || !c->live_) continue;
            c->started_ = true;
            c->start();
        }
        startBatch_.clear();
    }
}

void Engine::frame(double dt) {
    frameStartWall_ = time::realtimeSinceStartup();
    // With the default limit of 0.1, a stall of 2 seconds counts as 0.1, and a negative time as 0.
    dt = std::clamp(dt, 0.0, config_.maxFrameTime);
    auto& ts = time::detail::state();
    ts.unscaledDeltaTime = static_cast<float>(dt);
    ts.frameDeltaTime = static_cast<float>(dt * ts.timeScale);
    ts.deltaTime = ts.frameDeltaTime;
    ts.time += ts.frameDeltaTime;
    ts.unscaledTime += dt;
    ++ts.frameCount;

    for (auto* s : systems_) s->frameBegin();
    runStarts();

    accumulator_ += ts.frameDeltaTime;
    int steps = 0;
    const float step = ts.fixedDeltaTime;
    // At 60 frames a second and a step of 0.02, the first frame owes no step and the next five owe
    // one each. The small tolerance keeps rounding from pushing a step that is just due into the
    // next frame. At most 10 steps run: a frame of 0.3 game seconds owes 15 and loses the rest.
    while (accumulator_ + 1e-9 >= step && steps < 10) {
        ts.inFixedStep = true;
        // Code in a physics step reads the step length as deltaTime; the frame's own value is put
        // back after each step.
        ts.deltaTime = step;
        ts.fixedTime += step;
        runHook<0>();
        for (auto* s : systems_) s->physicsStep(step);
        ts.inFixedStep = false;
        ts.deltaTime = ts.frameDeltaTime;
        accumulator_ -= step;
        ++steps;
        runStarts();
    }
    if (steps == 10) accumulator_ = 0.0;  // far behind: drop the debt rather than spiral

    runScheduled();
    runStarts();

    runHook<1>();
    for (auto* s : systems_) s->frameUpdate();
    runHook<2>();
    for (auto* s : systems_) s->lateFrame();

    endOfFrameDestroy();
    compactLive();
    processSceneLoad();
    // Run again because a scene load disables the old scene's components and leaves new holes.
    compactLive();
    for (auto* s : systems_) s->frameEnd();
    for (auto* s : systems_) s->render();
    paceIfNeeded(dt);
}

void Engine::paceIfNeeded(double frameSeconds) {
    // Frames are paced from their start, so the time a frame took counts towards its length.
    double now = time::realtimeSinceStartup();
    // A negative target means no pacing, and a frame already past its target does not sleep. With
    // a target rate of 60, a frame that took 5 ms sleeps for about 11.7 ms.
    double target = -1.0;
    if (!config_.realtime && config_.paceRealtimeWork && realtimeWorkPending() > 0) {
        target = frameStartWall_ + frameSeconds;
    } else if (config_.realtime && time::targetFrameRate() > 0) {
        target = frameStartWall_ + 1.0 / time::targetFrameRate();
    }
    if (target > now) std::this_thread::sleep_for(std::chrono::duration<double>(target - now));
}

void Engine::frame() {
    if (config_.realtime) {
        // The frame time is the wall time from the start of the last frame to this one.
        double now = time::realtimeSinceStartup();
        double dt = now - lastWall_;
        lastWall_ = now;
        frame(dt);
    } else {
        frame(config_.fixedFrameTime);
    }
}

void Engine::runFrames(int n) {
    for (int i = 0; i < n && !quit_; ++i) frame();
}

void Engine::runSeconds(double seconds) {
    // The small margin keeps rounding in the summed frame times from costing one more frame: one
    // second at 1/60 takes 60 frames.
    double end = time::unscaledTime() + seconds - 1e-9;
    while (time::unscaledTime() < end && !quit_) frame();
}

// The condition is tested before the first frame, so one that already holds costs no frame, and
// once more when time runs out.
bool Engine::runUntil(const std::function<bool()>& pred, double maxSeconds) {
    double end = time::unscaledTime() + maxSeconds;
    while (!pred()) {
        if (time::unscaledTime() >= end || quit_) return pred();
        frame();
    }
    return true;
}

void Engine::run(double quitAfter) {
    // Restarts the wall-clock measure, so time spent between creating the engine and entering the
    // loop does not count as the first frame.
    setStartFrame();
    while (!quit_) {
        frame();
        // Compares total game time, not time since this call, and while game time is stopped only
        // quit() ends the loop.
        if (quitAfter > 0.0 && time::gameTime() >= quitAfter) break;
    }
}

}  // namespace wf
