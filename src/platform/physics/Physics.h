// The physics world and its game-facing queries.
//
// PhysicsSystem owns the world. Add one to the engine (it adds itself); it steps at the engine's
// fixed step: moved transforms go into the world, wheels apply their forces, the world steps,
// body poses come back to the transforms, joints break, and then contact and trigger events are
// dispatched (never from inside the solver). Bodies and colliders created, enabled, disabled,
// reparented or destroyed at any time are picked up at the next step or query.
//
// Physics offers the same as static calls on the running system, for game code.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/core/Engine.h"

namespace wf {

class Collider;
class Rigidbody;
class Component;
namespace physics_detail {
struct World;
}

using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // null for static colliders
    Transform* transform = nullptr;  // the body's transform, else the collider's
};

// Return false to skip a collider.
using RaycastFilter = bool (*)(const Collider& collider, void* context);

struct RaycastOptions {
    float maxDistance = INFINITY;
    LayerMask layerMask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Ignore;
    // Colliders on this transform or below it are skipped (a vehicle's own hierarchy).
    const Transform* ignoreHierarchy = nullptr;
    // Colliders of this body are skipped.
    const Rigidbody* ignoreBody = nullptr;
    RaycastFilter filter = nullptr;
    void* filterContext = nullptr;
};

class PhysicsSystem : public EngineSystem {
public:
    struct Stats {
        int64_t steps = 0;
        double totalStepSeconds = 0.0;  // wall time spent in physicsStep
        double lastStepSeconds = 0.0;
        int bodies = 0;
        int awakeBodies = 0;
        int colliders = 0;
        int wheels = 0;
        int joints = 0;
        // Wall time of each stage of the steps so far, seconds: transforms and moves into
        // Bullet, wheels, Bullet's own step, poses back out, joint breaks and contact events.
        struct Stages {
            double syncIn = 0, wheels = 0, bullet = 0, writeBack = 0, events = 0;
        };
        Stages stageSeconds;
        Stages lastStageSeconds;   // of the last step
        int64_t staleHandles = 0;  // calls made through a handle whose record was gone
    };

    // Adds itself to `engine` and picks up the physics components already enabled there.
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The system of the running engine, or null.
    static PhysicsSystem* current();

    const char* systemName() const override { return "physics"; }
    void physicsStep(float dt) override;
    void frameEnd() override;

    Vec3 gravity() const;
    void setGravity(Vec3 g);
    // Layers 0..31; symmetric. Everything collides with everything by default.
    void setLayerCollision(int a, int b, bool collide);
    bool layerCollision(int a, int b) const;
    // Layers that layer `layer` collides with.
    LayerMask collisionMask(int layer) const;

    // Nearest hit along the ray; false when nothing is hit. `direction` need not be normalized.
    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, const RaycastOptions& options = {});

    const Stats& stats() const;
    physics_detail::World& world() { return *world_; }

private:
    Engine* engine_;
    std::unique_ptr<physics_detail::World> world_;
};

// Static access for game code; without a running system queries find nothing and settings are
// ignored (one error line).
struct Physics {
    static Vec3 gravity();
    static void setGravity(Vec3 g);
    static void setLayerCollision(int a, int b, bool collide);
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getLayerCollision(int a, int b);
    static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = INFINITY,
                        LayerMask layerMask = kAllLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                        const RaycastOptions& options);
    // Mask of the named layers (unknown names add nothing).
    static LayerMask layerMask(std::initializer_list<std::string_view> layerNames);
};

// Calls `add` with the registered name and a factory of every physics component type, for the
// component registry of the data loader.
void forEachPhysicsComponentType(
    const std::function<void(const char* typeName, std::unique_ptr<Component> (*make)())>& add);

}  // namespace wf
