// Pair filtering, contact and trigger events, and ray casts.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "platform/core/Log.h"
#include "platform/physics/internal/BoxRay.h"
#include "platform/physics/internal/World.h"

namespace wf::physics_detail {

namespace {

// The tag tells which record the user pointer holds, so code that casts that pointer has to pass
// this test first.
bool oursObj(const btCollisionObject* o) {
    int tag = o->getUserIndex();
    return tag == kBodyTag || tag == kColliderTag;
}

World* worldOf(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyTag) return static_cast<BodyRec*>(o->getUserPointer())->world;
    if (o->getUserIndex() == kColliderTag)
        return static_cast<ColliderRec*>(o->getUserPointer())->world;
    // Objects with neither tag belong to no world of ours.
    return nullptr;
}

// What a Bullet object stands for, for filtering.
struct Side {
    BodyRec* body = nullptr;          // the body (own, or the trigger's)
    ColliderRec* collider = nullptr;  // set for static colliders and triggers
    bool trigger = false;
    bool dynamic = false;
    LayerMask present = 0, with = 0;
};

// Call this for tagged objects alone: whatever is not a body is cast to ColliderRec. A collider
// without a body leaves `body` null, which the filters read as static, and `dynamic` stays false
// for separate collider objects even when their body is dynamic.
Side sideOf(const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == kBodyTag) {
        s.body = static_cast<BodyRec*>(o->getUserPointer());
        s.dynamic = !s.body->kinematic;
        s.present = s.body->layersPresent;
        s.with = s.body->collidesWith;
    } else {
        s.collider = static_cast<ColliderRec*>(o->getUserPointer());
        s.body = s.collider->body;
        s.trigger = s.collider->trigger;
        s.present = s.collider->layerBit;
        s.with = s.collider->collidesWith;
    }
    return s;
}

// Bullet's contact callbacks carry no world, so the manifold is traced back through its first
// object. Manifolds that involve an untagged object are ignored.
void onStarted(btPersistentManifold* const& m) {
    if (!oursObj(m->getBody0()) || !oursObj(m->getBody1())) return;
    if (World* w = worldOf(m->getBody0())) w->contactStarted(m);
}

void onEnded(btPersistentManifold* const& m) {
    if (!oursObj(m->getBody0()) || !oursObj(m->getBody1())) return;
    if (World* w = worldOf(m->getBody0())) w->contactEnded(m);
}

// Children of compound bodies carry their own layers.
bool childPair(const btCollisionShape* a, const btCollisionShape* b) {
    // Untagged shapes are let through, as there is no layer to look up. Otherwise the row of a's
    // layer is tested at the bit of b's layer: layer 9 on b tests bit 9.
    if (a->getUserIndex() != kShapeTag || b->getUserIndex() != kShapeTag) return true;
    auto* ca = static_cast<ColliderRec*>(a->getUserPointer());
    return (ca->world->matrix[ca->layer] & (1u << b->getUserIndex2())) != 0;
}

// Linear velocity plus the part due to spin at world point p; Bullet wants the offset from the
// centre of mass. Objects that are not rigid bodies count as standing still.
Vec3 pointVelocity(const btCollisionObject* o, const btVector3& p) {
    if (const btRigidBody* rb = btRigidBody::upcast(o))
        return wf(rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition()));
    return {};
}

}  // namespace

// These hooks are process-wide globals in Bullet, shared by every Bullet world, which is why the
// handlers sort out foreign objects themselves.
void installCallbacks() {
    gContactStartedCallback = &onStarted;
    gContactEndedCallback = &onEnded;
    gCompoundChildShapePairCallback = &childPair;
}

bool World::isOurs(const btCollisionObject* o) const {
    return oursObj(o);
}

BodyRec* World::bodyOf(const btCollisionObject* o) {
    return o->getUserIndex() == kBodyTag ? static_cast<BodyRec*>(o->getUserPointer()) : nullptr;
}

// First gate, before a pair is stored at all. It looks at ownership and bodies, not at layers;
// those are tested in pairAllowed when the pair is dispatched.
bool BroadphaseFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // A pair with a foreign object keeps Bullet's usual group and mask rule, which must hold both
    // ways.
    if (!oursObj(o0) || !oursObj(o1)) {
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    }
    Side a = sideOf(o0), b = sideOf(o1);
    // A trigger without a body counts as static here too, so it can meet bodies but not bare
    // static colliders.
    if (!a.body && !b.body) return false;          // static against static
    if (a.body && a.body == b.body) return false;  // parts of one body
    return true;
}

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    // Bullet's own test goes first, as it also turns away pairs with both sides inactive and pairs
    // told to ignore each other.
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    if (!oursObj(a) || !oursObj(b)) return true;
    return world_->pairAllowed(a, b);
}

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache,
                                           const btDispatcherInfo& info, btDispatcher* dispatcher) {
    // Only the plain walk of a hashed cache with Bullet's own near callback is known here;
    // anything else takes Bullet's way.
    auto* hashed = dynamic_cast<btHashedOverlappingPairCache*>(cache);
    // In deterministic mode Bullet sorts the pairs before it walks them, which dispatchAwakePairs
    // does not do.
    if (!hashed || info.m_deterministicOverlappingPairs ||
        getNearCallback() != &btCollisionDispatcher::defaultNearCallback) {
        btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
        return;
    }
    // Our pair callback always keeps the pair, so the walk never sees one removed.
    dispatchAwakePairs(hashed->getOverlappingPairArray(), *this, info);
}

bool World::pairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const {
    Side a = sideOf(o0), b = sideOf(o1);
    // One shared bit is enough: with = 0101 against present = 0110 passes, against 0010 it fails.
    // A body can carry several layers, so a pass here may still be narrowed child by child in
    // childPair.
    if ((a.with & b.present) == 0) return false;
    // Decided before the dynamic test, so a kinematic body still sets off triggers.
    if (a.trigger || b.trigger) return true;
    return a.dynamic || b.dynamic;  // kinematic and static things pass through each other
}

// Maps a Bullet object and child index to the collider behind it. The index counts for compound
// bodies; for a single shape, or an index out of range such as -1, the first child is returned. A
// body without children gives null, which callers must handle.
ColliderRec* World::colliderOf(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderTag) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyTag) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (b->compound && childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
        return b->children[static_cast<size_t>(childIndex)];
    return b->children[0];
}

// ---- events ----------------------------------------------------------------------------------

void World::contactStarted(btPersistentManifold* m) {
    // Without a point there is nothing to tell which children touch. The first point names the two
    // colliders for the whole touch.
    if (dying || m->getNumContacts() == 0) return;
    const btManifoldPoint& cp = m->getContactPoint(0);
    ColliderRec* a = colliderOf(m->getBody0(), cp.m_index0);
    ColliderRec* b = colliderOf(m->getBody1(), cp.m_index1);
    if (!a || !b) return;
    Touch t;
    t.manifold = m;
    t.a = a->comp;
    t.b = b->comp;
    t.trigger = a->trigger || b->trigger;
    t.pendingEnter = true;
    // Taken before the solver resolves the contact: the velocity of the impact.
    t.enterRelVel = pointVelocity(m->getBody1(), cp.getPositionWorldOnB()) -
                    pointVelocity(m->getBody0(), cp.getPositionWorldOnA());
    // New touches go at the end, so those from firstNewTouch on are the ones gatherEvents has not
    // reported yet.
    touches.push_back(std::move(t));
}

void World::contactEnded(btPersistentManifold* m) {
    if (dying) return;
    auto it = std::find_if(touches.begin(), touches.end(),
                           [m](const Touch& t) { return t.manifold == m; });
    // contactStarted may have turned this manifold down, so a missing touch is normal.
    if (it == touches.end()) return;
    // Keeps the border between reported and new touches in place. With firstNewTouch at 5, erasing
    // index 2 moves it to 4, while erasing index 6 leaves it at 5.
    if (static_cast<size_t>(it - touches.begin()) < firstNewTouch) --firstNewTouch;
    // The count has to drop along with the touch, or gatherEvents would go on walking the old
    // touches for nothing.
    if (it->wantsStay) --stay.wanting;
    // A touch that ends before its Enter was gathered leaves no Exit either, so receivers don't
    // see an Exit without an Enter.
    if (!it->pendingEnter) {
        ContactEvent e;
        e.kind = it->trigger ? ContactEvent::TriggerExit : ContactEvent::Exit;
        e.a = it->a;
        e.b = it->b;
        // At a rigid body's own origin the offset from the centre of mass is zero, so this is the
        // difference of linear velocities, without spin.
        e.relVel = pointVelocity(m->getBody1(), m->getBody1()->getWorldTransform().getOrigin()) -
                   pointVelocity(m->getBody0(), m->getBody0()->getWorldTransform().getOrigin());
        events.push_back(std::move(e));
    }
    touches.erase(it);
}

// Learning goes by class: one component that reports its Stay handler unused settles the matter
// for every object of exactly that type.
void World::learnStayless(const Component& c) {
    const std::type_info* type = &typeid(c);
    if (std::find(stay.staylessClasses.begin(), stay.staylessClasses.end(), type) !=
        stay.staylessClasses.end())
        return;
    stay.staylessClasses.push_back(type);
    stay.stale = true;  // touches waiting on this class may want nothing now
}

bool World::receiversWantStay(Collider& c) {
    // The same receivers the events go to: the collider's object and its body's.
    ColliderRec* r = colliders.get(c.id_);
    // Until the topology is flushed, the record's body may be out of date, and the wrong receivers
    // would be asked.
    if (!r || topologyDirty) {
        stay.stale = true;  // not known yet: send, and look again next time
        return true;
    }
    GameObject* targets[2] = {&c.gameObject(), nullptr};
    if (r->body && &r->body->comp->gameObject() != targets[0])
        targets[1] = &r->body->comp->gameObject();
    for (GameObject* o : targets) {
        if (!o) continue;
        for (const auto& cp : o->components()) {
            const Component& comp = *cp;
            if (comp.isDestroyed()) continue;
            // A component that already knows is taken at its word, which spares its class a trial
            // event.
            if (comp.collisionStayUnused()) {
                learnStayless(comp);
                continue;
            }
            const std::type_info* type = &typeid(comp);
            // A class not yet known to ignore Stay counts as wanting it; one such component is
            // enough to keep the events coming.
            if (std::find(stay.staylessClasses.begin(), stay.staylessClasses.end(), type) ==
                stay.staylessClasses.end())
                return true;
        }
    }
    return false;
}

bool World::touchWantsStay(const Touch& t) {
    // Triggers have Enter and Exit but no Stay, so they don't count towards `wanting`.
    if (t.trigger) return false;
    Collider* a = t.a.get();
    Collider* b = t.b.get();
    if (!a || !b) return false;  // its events are dropped anyway
    return receiversWantStay(*a) || receiversWantStay(*b);
}

// Recounts which reported touches want Stay, but only when something could have changed the
// answer: a component was added, the owners count moved, or the stale flag was set.
void World::refreshStayWants() {
    if (GameObject::componentsAdded() != stay.componentsAdded || stay.owners != stay.ownersSeen)
        stay.stale = true;
    if (!stay.stale) return;
    // Cleared before the loop because touchWantsStay may set it again for a collider it can't
    // judge yet; clearing it afterwards would lose that request.
    stay.stale = false;
    stay.componentsAdded = GameObject::componentsAdded();
    stay.ownersSeen = stay.owners;
    stay.wanting = 0;
    // Stops at firstNewTouch, since gatherEvents counts the newer touches itself and they would
    // otherwise be counted twice.
    for (size_t i = 0; i < firstNewTouch; ++i) {
        Touch& t = touches[i];
        t.wantsStay = touchWantsStay(t);
        if (t.wantsStay) ++stay.wanting;
    }
}

// Turns the current touches into queued events, and runs no handlers itself; dispatchEvents does
// that. A new touch gives one Enter, an older one a Stay if it is wanted and one side is awake.
void World::gatherEvents() {
    refreshStayWants();
    for (size_t i = firstNewTouch; i < touches.size(); ++i) {
        Touch& t = touches[i];
        t.wantsStay = touchWantsStay(t);
        if (t.wantsStay) ++stay.wanting;
    }
    // While no touch wants Stay events only the new ones have anything to report: the walk
    // passes over the rest, most of them asleep.
    const size_t from = stay.wanting == 0 ? firstNewTouch : 0;
    for (size_t i = from; i < touches.size(); ++i) {
        Touch& t = touches[i];
        btPersistentManifold* m = t.manifold;
        bool enter = t.pendingEnter;
        if (!enter) {
            if (!t.wantsStay) continue;
            if (!m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;  // asleep
        }
        ContactEvent e;
        e.a = t.a;
        e.b = t.b;
        // Old trigger touches have wantsStay false and were skipped above, so a trigger that gets
        // here is a new one.
        if (t.trigger) {
            e.kind = ContactEvent::TriggerEnter;
        } else {
            e.kind = enter ? ContactEvent::Enter : ContactEvent::Stay;
            // The event and the array in sendCollision have room for four points, so this bound
            // must match both.
            int n = std::min(m->getNumContacts(), 4);
            btVector3 impulse(0, 0, 0);
            for (int i = 0; i < n; ++i) {
                const btManifoldPoint& cp = m->getContactPoint(i);
                e.points[i] = wf((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
                e.normals[i] = wf(cp.m_normalWorldOnB);
                e.separations[i] = cp.getDistance();
                // Bullet's normal points from B towards A, so the sum is the push on A. Friction
                // impulses are not part of getAppliedImpulse.
                impulse += cp.m_normalWorldOnB * cp.getAppliedImpulse();
            }
            e.count = static_cast<uint8_t>(n);
            e.impulseOnA = wf(impulse);
            if (enter) {
                e.relVel = t.enterRelVel;
            } else if (n > 0) {
                // A Stay reports the velocity as it is now, at the first point; with no points
                // left, relVel keeps its default.
                const btManifoldPoint& cp = m->getContactPoint(0);
                e.relVel = pointVelocity(m->getBody1(), cp.getPositionWorldOnB()) -
                           pointVelocity(m->getBody0(), cp.getPositionWorldOnA());
            }
        }
        // From here on the touch counts as reported, and its end will produce an Exit.
        t.pendingEnter = false;
        events.push_back(std::move(e));
    }
    firstNewTouch = touches.size();
}

namespace {

// Sends to the collider's object and to its body's object when that is another one. Handlers
// may destroy or deactivate anything: every call re-checks its receiver.
template <typename Fn>
void sendToReceivers(World& w, Collider& self, Fn&& call) {
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* rb = w.attachedBody(self)) {
        // The second slot stays empty when the body sits on the collider's own object, so its
        // components aren't called twice.
        if (&rb->gameObject() != targets[0]) targets[1] = &rb->gameObject();
    }
    for (GameObject* o : targets) {
        if (!o) continue;
        // Size and element are fetched anew each time round, because a handler may add or remove
        // components and so move the list.
        for (size_t i = 0; i < o->components().size(); ++i) {
            // Leaves this object alone; the body's object still gets its turn.
            if (o->isDestroyed() || !o->activeInHierarchy()) break;
            Component* c = o->components()[i].get();
            if (c->isDestroyed()) continue;
            call(*c);
        }
    }
}

// Builds the collision as `self` sees it. Events are stored from A's side, so for B `flip` negates
// normals, relative velocity and impulse: a normal of (0, 1, 0) becomes (0, -1, 0).
void sendCollision(World& w, ContactEvent::Kind kind, Collider& self, Collider& other,
                   const ContactEvent& e, bool flip) {
    ContactPoint pts[4];
    for (int i = 0; i < e.count; ++i) {
        pts[i].point = e.points[i];
        pts[i].normal = flip ? -e.normals[i] : e.normals[i];
        pts[i].separation = e.separations[i];
        pts[i].thisCollider = &self;
        pts[i].otherCollider = &other;
    }
    Collision col;
    col.collider = &other;
    col.thisCollider = &self;
    col.rigidbody = w.attachedBody(other);
    col.gameObject = &other.gameObject();
    // The transform is the body's when there is one, while gameObject stays the other collider's
    // own object; the two can differ for a collider on a child.
    col.transform = col.rigidbody ? &col.rigidbody->transform() : &other.transform();
    col.relativeVelocity = flip ? -e.relVel : e.relVel;
    col.impulse = flip ? -e.impulseOnA : e.impulseOnA;
    // A view of the local array above, valid only during the call; a handler that wants the points
    // later has to copy them.
    col.contacts = std::span<const ContactPoint>(pts, e.count);
    sendToReceivers(w, self, [&](Component& c) {
        if (kind == ContactEvent::Enter)
            c.onCollisionEnter(col);
        else if (kind == ContactEvent::Stay) {
            c.onCollisionStay(col);
            // Asked right after the call, so a single delivered Stay can be enough to stop sending
            // them to this class.
            if (c.collisionStayUnused()) w.learnStayless(c);
        } else
            c.onCollisionExit(col);
    });
}

void sendTrigger(World& w, ContactEvent::Kind kind, Collider& self, Collider& other) {
    sendToReceivers(w, self, [&](Component& c) {
        if (kind == ContactEvent::TriggerEnter)
            c.onTriggerEnter(other);
        else
            c.onTriggerExit(other);
    });
}

}  // namespace

Rigidbody* World::attachedBody(Collider& c) {
    ColliderRec* r = colliders.get(c.id_);
    // An unregistered collider has no record here, so its component is asked instead.
    if (!r) return c.attachedRigidbody();
    // Pending changes are applied first so that the body link is current.
    if (topologyDirty) flush();
    return r->body ? r->body->comp : nullptr;
}

// Runs the handlers for the queued events, A's side before B's. Events whose colliders are
// destroyed, unregistered or inactive by now are dropped, exits included.
void World::dispatchEvents() {
    dispatching = true;
    // Handlers may add events (exits of what they remove); the index loop sees those too.
    for (size_t i = 0; i < events.size(); ++i) {
        // Moved out, not copied: nothing reads it again, and a copy would take and drop two
        // shares of each collider's liveness token. Handlers may grow the list meanwhile.
        ContactEvent e = std::move(events[i]);
        auto live = [](Collider* c) { return c && c->id_ && c->gameObject().activeInHierarchy(); };
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!live(a) || !live(b)) continue;
        bool trigger = e.kind == ContactEvent::TriggerEnter || e.kind == ContactEvent::TriggerExit;
        if (trigger)
            sendTrigger(*this, e.kind, *a, *b);
        else
            sendCollision(*this, e.kind, *a, *b, e, false);
        // A's handlers may have destroyed or disabled either collider, so both are looked up and
        // tested again before B's side is told.
        a = e.a.get();
        b = e.b.get();
        if (!live(a) || !live(b)) continue;
        if (trigger)
            sendTrigger(*this, e.kind, *b, *a);
        else
            sendCollision(*this, e.kind, *b, *a, e, true);
    }
    // Cleared after the loop, so events queued by handlers during it are delivered in this same
    // call.
    events.clear();
    dispatching = false;
}

// ---- ray casts -------------------------------------------------------------------------------

namespace {

bool inHierarchy(const Transform& t, const Transform* root) {
    return root && t.isChildOf(root);
}

// The object's current layer: a query right after a layer change sees it.
bool layerIn(const ColliderRec& c, LayerMask mask) {
    // For layer 3 this reads bit 3, so a mask of 1000 in binary accepts it.
    return (mask >> validLayer(c.comp->gameObject().layer())) & 1u;
}

// Filters a ray in two stages: needsCollision turns away whole objects before any shape test, and
// addSingleResult judges the collider actually hit and keeps the nearest one accepted.
struct RayCallback : btCollisionWorld::RayResultCallback {
    const World& world;
    const RaycastOptions& o;
    ColliderRec* hitCollider = nullptr;
    btVector3 normal;

    RayCallback(const World& w, const RaycastOptions& opts) : world(w), o(opts) {
        // Triangles seen from behind are skipped, so a ray that starts behind a mesh surface goes
        // out through it.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!oursObj(obj)) return false;
        // No layer test for a body: its children may lie on different layers, so that waits until
        // addSingleResult knows which child was hit.
        if (obj->getUserIndex() == kBodyTag) {
            auto* b = static_cast<BodyRec*>(obj->getUserPointer());
            if (o.ignoreBody == b->comp) return false;
            return !inHierarchy(b->comp->transform(), o.ignoreHierarchy);
        }
        auto* c = static_cast<ColliderRec*>(obj->getUserPointer());
        if (c->trigger && o.triggers == QueryTriggers::Ignore) return false;
        if (!layerIn(*c, o.layerMask)) return false;
        // A separate collider object that belongs to the ignored body, such as one of its
        // triggers, has to be skipped as well.
        if (o.ignoreBody && c->body && c->body->comp == o.ignoreBody) return false;
        return !inHierarchy(c->comp->transform(), o.ignoreHierarchy);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For compound shapes the child number arrives in m_triangleIndex; without shape info, -1
        // makes colliderOf take the first child.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = world.colliderOf(r.m_collisionObject, child);
        // Returning the old fraction rejects the hit without shortening the ray, so a collider
        // behind a rejected one can still be found.
        if (!c || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        if (!layerIn(*c, o.layerMask)) return m_closestHitFraction;
        if (inHierarchy(c->comp->transform(), o.ignoreHierarchy)) return m_closestHitFraction;
        // The caller's filter comes last, after the cheaper tests. It may accept a collider that a
        // nearer one later replaces, so being asked does not mean being the final hit.
        if (o.filter && !o.filter(*c->comp, o.filterContext)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hitCollider = c;
        // BoxFirstRay hands over world normals, while other shapes may give them in the object's
        // space, to be rotated here.
        normal = normalInWorld
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

}  // namespace

// Finds the nearest accepted collider along the ray. The direction need not be a unit vector: (0,
// 0, 2) is scaled to (0, 0, 1), so distances are in metres. On a miss or a refused ray `hit` is
// left untouched.
bool World::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, const RaycastOptions& o) {
    if (!origin.isFinite() || !direction.isFinite() || std::isnan(o.maxDistance)) {
        log::error("Physics.raycast: ignored a ray with a non-finite origin, direction or length");
        return false;
    }
    float len = direction.length();
    if (len < 1e-9f || !(o.maxDistance > 0.0f)) return false;
    // Applies pending changes first, so the query sees colliders as they are now and not as of the
    // last step.
    flush();
    // An infinite maxDistance is allowed; the cap keeps the end point finite.
    float dist = std::min(o.maxDistance, 1e6f);
    Vec3 dir = direction / len;
    btVector3 from = bt(origin), to = bt(origin + dir * dist);
    RayCallback cb(*this, o);
    BoxFirstRay walk(from, to, cb);
    broadphase.rayTest(from, to, walk);
    if (!cb.hitCollider) return false;
    float f = cb.m_closestHitFraction;
    // The fraction is relative to the capped length: 0.2 of a 50 m ray is a hit at 10 m.
    hit.point = origin + dir * (dist * f);
    hit.normal = wf(cb.normal.normalized());
    hit.distance = dist * f;
    hit.collider = cb.hitCollider->comp;
    hit.rigidbody = cb.hitCollider->body ? cb.hitCollider->body->comp : nullptr;
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &hit.collider->transform();
    return true;
}

}  // namespace wf::physics_detail
