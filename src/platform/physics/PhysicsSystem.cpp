/*
 * Owns the physics world for one engine and forwards the engine's step and frame callbacks,
 * settings and queries to it. The constructor publishes the system in a file-level pointer, and
 * current() hands it out only while its engine is the running one. The static Physics calls go
 * through current() and fall back to a neutral answer when it is null. Missing-system errors share
 * a single flag, so they are logged once until another system is constructed.
 */
#include <chrono>

#include "platform/core/Log.h"
#include "platform/physics/internal/World.h"

namespace wf {

namespace {
// The most recently constructed system, cleared when that same system is destroyed. Read it
// through current(), which also checks the engine.
PhysicsSystem* g_current = nullptr;
bool g_warnedMissing = false;

void warnMissing(const char* what) {
    if (g_warnedMissing) return;
    g_warnedMissing = true;
    log::error(std::string("Physics.") + what + ": no physics system is running; ignored");
}
}  // namespace

namespace physics_detail {
World* currentWorld() {
    PhysicsSystem* s = PhysicsSystem::current();
    return s ? &s->world() : nullptr;
}
// Uses the same flag as warnMissing, so whichever reports first silences the other.
void reportNoSystem(const Component& c) {
    if (g_warnedMissing) return;
    g_warnedMissing = true;
    log::error(std::string(c.typeName()) + " on " + c.gameObject().path() +
               ": no physics system is running; physics components do nothing");
}
}  // namespace physics_detail

// Bodies join first, then colliders and wheels, and joints last, since a joint refers to bodies.
// Components that are disabled now are skipped.
PhysicsSystem::PhysicsSystem(Engine& engine)
    : engine_(&engine), world_(std::make_unique<physics_detail::World>(engine)) {
    g_current = this;
    g_warnedMissing = false;
    engine.addSystem(this);
    // Components enabled before the system existed join now.
    for (auto* rb : engine.findObjectsOfType<Rigidbody>())
        if (rb->isActiveAndEnabled()) world_->addBody(rb);
    // The search for Collider also returns wheels. They register through their own onEnable rather
    // than as ordinary colliders.
    for (auto* c : engine.findObjectsOfType<Collider>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* w = dynamic_cast<WheelCollider*>(c))
            w->onEnable();
        else
            world_->addCollider(c);
    }
    for (auto* j : engine.findObjectsOfType<Joint>())
        if (j->isActiveAndEnabled()) world_->addJoint(j);
}

// Only the address of engine_ is compared before it is used, so the engine is not touched when
// another one, or none, is running. The pointer check at the end keeps an older system from
// clearing a newer one's entry.
PhysicsSystem::~PhysicsSystem() {
    if (Engine::instance() == engine_) engine_->removeSystem(this);
    world_.reset();
    if (g_current == this) g_current = nullptr;
}

PhysicsSystem* PhysicsSystem::current() {
    if (g_current && Engine::instance() == g_current->engine_) return g_current;
    return nullptr;
}

// Times the whole world step with the steady clock, which a change of the system time cannot move
// backwards.
void PhysicsSystem::physicsStep(float dt) {
    auto t0 = std::chrono::steady_clock::now();
    world_->step(dt);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto& st = world_->stats;
    ++st.steps;
    st.totalStepSeconds += s;
    st.lastStepSeconds = s;
}

void PhysicsSystem::frameEnd() {
    world_->interpolate();
}

Vec3 PhysicsSystem::gravity() const {
    return world_->gravity;
}

void PhysicsSystem::setGravity(Vec3 g) {
    if (!g.isFinite()) {
        log::error("Physics.setGravity: ignored a non-finite gravity");
        return;
    }
    // Setting the gravity it already has (the launch does) must not wake every resting body.
    if (g == world_->gravity) return;
    world_->setGravity(g);
}

// Each pair is stored twice, one bit in each layer's row, so the matrix stays symmetric. Turning
// off 3 against 5 clears bit 5 of row 3 and bit 3 of row 5. The range check also keeps the shifts
// below the 32-bit width. The masks are refreshed last, once both rows agree.
void PhysicsSystem::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::error("Physics.setLayerCollision: layers " + std::to_string(a) + " and " +
                   std::to_string(b) + " are outside 0..31; ignored");
        return;
    }
    auto& m = world_->matrix;
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    world_->refreshMasks();
}

bool PhysicsSystem::layerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (world_->matrix[a] >> b) & 1u;
}

// A layer outside 0..31 gets an empty mask, matching layerCollision, which answers false for it.
LayerMask PhysicsSystem::collisionMask(int layer) const {
    return layer >= 0 && layer < 32 ? world_->matrix[layer] : 0;
}

bool PhysicsSystem::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                            const RaycastOptions& options) {
    return world_->raycast(origin, direction, hit, options);
}

// The counts are taken from the world's containers at the time of the call, while step times come
// from physicsStep. The result refers to the live record, so copy it to compare two moments.
const PhysicsSystem::Stats& PhysicsSystem::stats() const {
    auto& st = world_->stats;
    st.bodies = static_cast<int>(world_->bodies.size());
    st.colliders = static_cast<int>(world_->colliders.size());
    st.wheels = static_cast<int>(world_->wheels.size());
    st.joints = static_cast<int>(world_->joints.size());
    return st;
}

// ---- static access ---------------------------------------------------------------------------

Vec3 Physics::gravity() {
    if (auto* s = PhysicsSystem::current()) return s->gravity();
    // Ordinary earth gravity, without an error line, so code that computes with it still gets a
    // usable value.
    return {0, -9.81f, 0};
}

void Physics::setGravity(Vec3 g) {
    if (auto* s = PhysicsSystem::current())
        s->setGravity(g);
    else
        warnMissing("setGravity");
}

void Physics::setLayerCollision(int a, int b, bool collide) {
    if (auto* s = PhysicsSystem::current())
        s->setLayerCollision(a, b, collide);
    else
        warnMissing("setLayerCollision");
}

// The sense is inverted: ignore = true becomes collide = false.
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    setLayerCollision(a, b, !ignore);
}

bool Physics::getLayerCollision(int a, int b) {
    if (auto* s = PhysicsSystem::current()) return s->layerCollision(a, b);
    // Matches the default in which every layer collides with every other.
    return true;
}

// Shorthand for the options overload; the ignore and filter fields keep their null defaults, so
// nothing is skipped on their account.
bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                      LayerMask layerMask, QueryTriggers triggers) {
    RaycastOptions o;
    o.maxDistance = maxDistance;
    o.layerMask = layerMask;
    o.triggers = triggers;
    return raycast(origin, direction, hit, o);
}

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, const RaycastOptions& options) {
    if (auto* s = PhysicsSystem::current()) return s->raycast(origin, direction, hit, options);
    warnMissing("raycast");
    // `hit` is left as the caller passed it, so read it only after a true result.
    return false;
}

// Names that map to layers 0 and 8 give 1 | 256 = 257. An empty list gives 0, a mask with no layer
// in it.
LayerMask Physics::layerMask(std::initializer_list<std::string_view> names) {
    LayerMask m = 0;
    for (auto n : names) {
        int l = layers::nameToLayer(n);
        if (l >= 0 && l < 32) m |= 1u << l;
    }
    return m;
}

// Each factory makes a new component that the caller owns. The lambdas capture nothing, which is
// what lets them convert to plain function pointers. A new component type needs a line here to be
// passed to `add`.
void forEachPhysicsComponentType(
    const std::function<void(const char*, std::unique_ptr<Component> (*)())>& add) {
    add(Rigidbody::kTypeName, [] { return std::unique_ptr<Component>(new Rigidbody); });
    add(BoxCollider::kTypeName, [] { return std::unique_ptr<Component>(new BoxCollider); });
    add(SphereCollider::kTypeName, [] { return std::unique_ptr<Component>(new SphereCollider); });
    add(CapsuleCollider::kTypeName, [] { return std::unique_ptr<Component>(new CapsuleCollider); });
    add(MeshCollider::kTypeName, [] { return std::unique_ptr<Component>(new MeshCollider); });
    add(WheelCollider::kTypeName, [] { return std::unique_ptr<Component>(new WheelCollider); });
    add(FixedJoint::kTypeName, [] { return std::unique_ptr<Component>(new FixedJoint); });
    add(ConfigurableJoint::kTypeName,
        [] { return std::unique_ptr<Component>(new ConfigurableJoint); });
}

}  // namespace wf
