/*
 * Names a live object by scene, path and rank among equal paths, and finds it again from that
 * name; both ways share one depth-first walk and one match test, so the rank counted in one holds
 * in the other.
 */
#include "app/detail/ReplayObjects.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace wf::app::detail {

namespace {

// Every live object of the scene, depth first in the scene's order, until `fn` says stop.
template <typename Fn>
void eachObject(Scene& scene, Fn&& fn) {
    std::vector<Transform*> stack;
    // Pushed backwards because the stack pops the last one first: roots A and B, with C under A,
    // are visited as A, C, B.
    for (auto it = scene.rootObjects().rbegin(); it != scene.rootObjects().rend(); ++it)
        stack.push_back(&(*it)->transform());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (!t->gameObject().isDestroyed() && fn(t->gameObject())) return;
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
            stack.push_back(*it);
    }
}

}  // namespace

ObjectName nameOf(GameObject& target) {
    ObjectName n;
    n.keptScene = target.scene() == &Engine::get().keepAliveScene();
    n.path = target.path();
    Scene& scene = n.keptScene ? Engine::get().keepAliveScene() : Engine::get().activeScene();
    eachObject(scene, [&](GameObject& g) {
        if (&g == &target) return true;
        if (g.name() == target.name() && g.path() == n.path) ++n.nth;
        return false;
    });
    return n;
}

GameObject* findNamed(const ObjectName& n) {
    Scene& scene = n.keptScene ? Engine::get().keepAliveScene() : Engine::get().activeScene();
    // Without a slash, npos + 1 wraps to 0 and the whole path is the leaf.
    const std::string leaf = n.path.substr(n.path.rfind('/') + 1);
    GameObject* found = nullptr;
    int seen = 0;
    eachObject(scene, [&](GameObject& g) {
        if (g.name() != leaf || g.path() != n.path) return false;
        // With nth 2, two matches go by and the third is taken.
        if (seen++ == n.nth) found = &g;
        return found != nullptr;
    });
    return found;
}

}  // namespace wf::app::detail
