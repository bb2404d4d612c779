// Internal: the Bullet world behind PhysicsSystem and the records that tie components to Bullet
// objects. Only the physics module's sources include this header.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Handle.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/internal/Pool.h"

namespace wf::physics_detail {

// User index values that mark our Bullet objects and shapes (a bare world may share Bullet's
// global callbacks; anything else is left alone).
inline constexpr int kBodyTag = 0x57460001;
inline constexpr int kColliderTag = 0x57460002;
inline constexpr int kShapeTag = 0x57460010;

inline btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion bt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 wf(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat wf(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline int validLayer(int layer) {
    return layer >= 0 && layer < 32 ? layer : 0;
}
template <typename T>
void eraseValue(std::vector<T>& v, const T& x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

inline int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

inline LayerMask layerBit(int layer) {
    return 1u << static_cast<unsigned>(layer);
}

inline bool finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

struct World;
struct BodyRec;

struct ColliderRec {
    World* world = nullptr;
    Collider* comp = nullptr;
    ColliderId id;
    BodyRec* body = nullptr;  // the body it belongs to; null = static
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<float> meshVerts;
    std::vector<int> meshIndices;
    // Own Bullet object for static colliders and for triggers (triggers never join a compound).
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    bool trigger = false;
    bool shapeDirty = true;
    int childIndex = -1;  // in the body's compound
    int layer = 0;
    uint32_t version = 0;
    Vec3 scale = Vec3::one();
    float volume = 1.0f;
    btTransform frameInBody = btTransform::getIdentity();
    LayerMask layerBit = 1;
    LayerMask collidesWith = kAllLayers;
};

struct WheelRec {
    WheelCollider* comp = nullptr;
    BodyRec* body = nullptr;
    WheelId id;
    bool warned = false;
};

struct JointRec {
    World* world = nullptr;
    Joint* comp = nullptr;
    JointId id;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;  // null = the world
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    btJointFeedback feedback;
    bool framesKnown = false;
    btTransform frameA = btTransform::getIdentity();  // joint frame in A's object space (unscaled)
    btTransform frameB = btTransform::getIdentity();  // in B's object space, or in the world
    bool waitLogged = false;
};

struct BodyRec {
    World* world = nullptr;
    Rigidbody* comp = nullptr;
    BodyId id;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRec*> colliders;  // solid colliders that belong to it
    std::vector<ColliderRec*> children;   // those with a shape, in compound child order
    std::vector<ColliderRec*> triggers;   // attached triggers
    std::vector<WheelRec*> wheels;
    std::vector<JointRec*> joints;  // joints using this body (either side)
    btVector3 comU{0, 0, 0};        // centre of mass in unscaled object space
    Vec3 comApplied;                // local centre of mass the shape was built for
    bool comWasSet = false;
    bool inWorld = false;
    bool shapeDirty = true;
    bool kinematic = false;  // effective (set, or no valid mass)
    btVector3 inertia{1, 1, 1};
    bool massWarned = false;
    int depth = 0;
    uint32_t orderIndex = 0;            // place in World::order
    const Transform* parent = nullptr;  // as of the last ordering
    bool nested = false;                // another body sits above it in the hierarchy
    uint32_t version = 0;
    bool pendingMove = false;
    bool pendingMoveKinematic = false;
    btTransform moveTarget;
    bool interpValid = false;
    bool placed = false;  // its pose was just written from the physics (or interpolated)
    Vec3 prevPos, currPos;
    Quat prevRot, currRot;
    LayerMask layersPresent = 1;
    LayerMask collidesWith = kAllLayers;
};

// One contact or trigger event, copied out of Bullet before any handler runs.
struct ContactEvent {
    enum Kind : uint8_t { Enter, Stay, Exit, TriggerEnter, TriggerExit };
    Kind kind = Enter;
    uint8_t count = 0;
    Ref<Collider> a, b;
    Vec3 points[4];
    Vec3 normals[4];  // from b towards a
    float separations[4] = {};
    Vec3 relVel;  // velocity of b minus a
    Vec3 impulseOnA;
};

struct Touch {
    btPersistentManifold* manifold = nullptr;
    Ref<Collider> a, b;  // a belongs to the manifold's body 0
    bool trigger = false;
    bool pendingEnter = false;
    bool wantsStay = false;  // a component on either side may override onCollisionStay
    Vec3 enterRelVel;
};

class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* c, World* w) : btCollisionDispatcher(c), world_(w) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    // A level is mostly resting obstacles, so nearly every pair in the cache is two sleeping
    // objects, which Bullet's near callback turns away only after two virtual calls. This walks
    // the pairs in the same order and hands the near callback only those it would not turn
    // away for sleep.
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;

private:
    World* world_;
};

struct BroadphaseFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Bullet damps and predicts the motion of every dynamic body each step, asleep or not; a level
// is mostly resting obstacles, so the dynamics world leaves the sleeping ones out (their
// velocity is zero and they are not integrated anyway).
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Our simulated bodies Bullet moved in the last step (awake and dynamic), in its order.
    std::vector<BodyRec*> moved;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
    // Our bodies carry no motion states; where Bullet would update them, it lists the bodies
    // it moved, so the poses go back for those alone.
    void synchronizeMotionStates() override;
};

// Bullet's default pools hold 4096 contact manifolds and pair algorithms, every one touched when
// the pool is made (4 MB resident); the busiest crash of a level keeps a few hundred alive, and
// past its pool Bullet takes them from the heap.
inline btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 2048;
    return info;
}

struct World {
    explicit World(Engine& engine);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Engine* engine;
    btDefaultCollisionConfiguration config{collisionPools()};
    Dispatcher dispatcher{&config, this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    BroadphaseFilter filter;
    btEmptyShape emptyShape;

    Vec3 gravity{0, -9.81f, 0};
    LayerMask matrix[32];
    bool topologyDirty = true;
    bool anyDirty = true;  // some body or collider shape needs building
    bool orderDirty = true;
    bool dispatching = false;
    bool dying = false;
    PhysicsSystem::Stats stats;

    // Set first: the pools stamp it into every handle they give out.
    uint32_t serial;
    Pool<BodyRec, BodyId> bodies{serial};
    Pool<ColliderRec, ColliderId> colliders{serial};
    Pool<WheelRec, WheelId> wheels{serial};
    Pool<JointRec, JointId> joints{serial};
    std::vector<BodyRec*> order;        // bodies parents first, for writing poses back
    std::vector<BodyRec*> nestedOrder;  // the nested ones among them, in the same order
    std::vector<BodyRec*> written;
    std::vector<BodyRec*> untouched;  // simulated bodies the game has not moved since the last sync
    std::vector<Touch> touches;
    // The touches from here on began since the last gathering (new ones go at the end), so they
    // alone can bring Enter events.
    size_t firstNewTouch = 0;
    // Stay events are built and sent only for touches where a component that receives them may
    // override onCollisionStay. A class whose default has run on one instance is known for all;
    // what a touch wants is worked out again for all of them whenever that might change (a
    // component added anywhere, a collider moved to another body, a class found out).
    struct StayWants {
        std::vector<const std::type_info*> staylessClasses;
        size_t wanting = 0;  // touches with wantsStay
        uint32_t componentsAdded = 0;
        uint32_t owners = 0;  // bumped when colliders change bodies
        uint32_t ownersSeen = 0;
        bool stale = true;
    } stay;
    std::vector<ContactEvent> events;
    std::vector<JointRec*> brokenJoints;
    std::vector<Ref<Joint>> breakNotices;
    std::vector<float> breakForces;
    // What the game changed reaches Bullet through these, not a walk over every record: the
    // transforms that moved (records watch their own), bodies with a pending move, and a
    // count of layer changes.
    struct Watchers {
        BodyRec* body = nullptr;
        std::vector<ColliderRec*> colliders;
    };
    std::unordered_map<const Transform*, Watchers> watchers;
    std::vector<Transform*> changed;
    std::vector<Watchers*> changedWatchers;  // theirs, found while syncing the bodies
    std::vector<BodyRec*> moves;
    uint32_t layerChanges = 0;
    // Shapes of removed colliders, kept until the bodies using them are rebuilt.
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;

    // ---- registration (components call these) --------------------------------------------
    void addBody(Rigidbody* rb);
    void removeBody(Rigidbody* rb);
    void addCollider(Collider* c);
    void removeCollider(Collider* c);
    void addWheel(WheelCollider* w);
    void removeWheel(WheelCollider* w);
    void addJoint(Joint* j);
    void removeJoint(Joint* j);
    void markTopology() { topologyDirty = true; }

    // ---- structure ------------------------------------------------------------------------
    // Brings the Bullet world in line with the components (owners, shapes, bodies, joints).
    void flush();
    void resolveOwners();
    // The nearest registered body on the component's object or an ancestor.
    BodyRec* ownerOf(Component& comp);
    void rebuildBody(BodyRec& b);
    void updateBodySettings(BodyRec& b);
    // Applies the kinematic flag and the mass (a body without a valid mass is kinematic).
    void updateMass(BodyRec& b);
    btVector3 bodyInertia(const BodyRec& b, float mass) const;
    void removeBodyFromWorld(BodyRec& b);
    void placeColliderObject(ColliderRec& c);
    void removeColliderObject(ColliderRec& c);
    bool buildShape(ColliderRec& c);
    void createJoint(JointRec& j);
    void destroyJointConstraint(JointRec& j);
    void applyJointLimits(JointRec& j);
    // Every simulated body takes the new gravity and wakes.
    void setGravity(Vec3 g);
    void refreshMasks();
    void refreshBodyMasks(BodyRec& b);
    // Drops the contacts of an object that no longer pass the filter (layer or kind changes).
    void clearFilteredManifolds(const btCollisionObject* obj);
    bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;

    // ---- stepping -------------------------------------------------------------------------
    void step(float dt);
    void syncIn();
    void syncMove(BodyRec& b);
    void syncBody(BodyRec& b);
    void syncColliderLayer(ColliderRec& c);
    void syncCollider(ColliderRec& c);
    void watch(Transform& t, BodyRec* body, ColliderRec* collider);
    void unwatch(Transform& t, BodyRec* body, ColliderRec* collider);
    void writeBack();
    void noteUntouchedBodies();
    void keepUntouchedBodies();
    void checkJoints();
    void runWheels(float dt);
    void runWheel(WheelRec& w, float dt);
    void gatherEvents();
    void refreshStayWants();
    bool touchWantsStay(const Touch& t);
    bool receiversWantStay(Collider& c);
    // Notes the component's class once its default onCollisionStay has run.
    void learnStayless(const Component& c);
    void dispatchEvents();
    // Collider::attachedRigidbody without the trip through the collider's handle.
    Rigidbody* attachedBody(Collider& c);
    void dispatchBreaks();
    void interpolate();

    // ---- contacts (called by Bullet's global callbacks) ----------------------------------
    void contactStarted(btPersistentManifold* m);
    void contactEnded(btPersistentManifold* m);
    ColliderRec* colliderOf(const btCollisionObject* obj, int childIndex) const;

    // ---- queries --------------------------------------------------------------------------
    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, const RaycastOptions& o);

    // ---- helpers --------------------------------------------------------------------------
    btTransform bodyFrameFromTransform(const BodyRec& b) const;
    btTransform colliderFrame(const ColliderRec& c) const;
    Vec3 localCenterOfMass(const BodyRec& b) const;
    bool isOurs(const btCollisionObject* o) const;
    static BodyRec* bodyOf(const btCollisionObject* o);

    // Looks a component's handle up in this world; a handle whose record is gone is logged
    // (what: the call made through it) and gives null.
    BodyRec* find(BodyId id, const char* what);
    ColliderRec* find(ColliderId id, const char* what);
    JointRec* find(JointId id, const char* what);
    void reportStale(const char* kind, const char* what);
};

// The world of the running physics system, or null.
World* currentWorld();
// The live world with this serial, or null.
World* worldWithSerial(uint32_t serial);
// The record behind a component's handle in whichever world issued it. Null for a component
// not registered anywhere (no line) and for a stale handle (one error line per kind and
// world, the rest counted in the stats).
BodyRec* lookUp(BodyId id, const char* what);
ColliderRec* lookUp(ColliderId id, const char* what);
JointRec* lookUp(JointId id, const char* what);
// One error line (until a system starts) for components enabled while none is running.
void reportNoSystem(const Component& c);

}  // namespace wf::physics_detail
