// Internal: the render components that are currently enabled in an active object, in the order
// they were enabled. Components add themselves in onEnable and leave in onDisable.
#pragma once

#include <algorithm>
#include <vector>

namespace wf::render {
class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class Animator;
}  // namespace wf::render

namespace wf::render::detail {

template <typename T>
struct LiveList {
    std::vector<T*> items;
    // The engine enables a component only while it is not live and disables it only while it
    // is, so an entry is never added twice: a search for it cost a level's load a pass over
    // every renderer for each one.
    void add(T* p) { items.push_back(p); }
    void remove(T* p) {
        auto it = std::find(items.begin(), items.end(), p);
        if (it != items.end()) items.erase(it);  // keeps the order: evaluation is deterministic
    }
};

LiveList<Camera>& liveCameras();
LiveList<Light>& liveLights();
LiveList<MeshRenderer>& liveRenderers();
LiveList<ParticleSystem>& liveParticles();
LiveList<Animator>& liveAnimators();

}  // namespace wf::render::detail
