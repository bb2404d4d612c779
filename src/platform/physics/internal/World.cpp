/*
 * Ties game components to Bullet: each registered body, collider, wheel and joint gets a pooled
 * record, and the component holds the handle to it. Registering and removing mostly edit records
 * and raise the dirty flags; flush() then does the building, in a fixed order: owners, body
 * shapes, loose collider objects, joints, and last the parents-first list of bodies. Solid
 * colliders become part of the nearest body above them, while triggers and colliders without a
 * body get a Bullet object of their own. A rebuild drops the constraints of the body's joints, and
 * the same flush makes them again. Changes of mass, gravity and layer masks go straight to the
 * existing Bullet objects, and joint breaks are collected first and told to listeners later.
 */
#include "platform/physics/internal/World.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace wf::physics_detail {

void installCallbacks();

namespace {

// Bullet multiplies the frictions of the two sides; this gives the common default of 0.6.
constexpr float kFriction = 0.7746f;
// Seconds a body must stay below its sleep speeds (0.2 m/s, 0.2 rad/s) before it sleeps.
constexpr float kSleepAfterSeconds = 0.5f;

// A function-local static is built on first use, so a world made during static initialisation
// still finds the list ready.
std::vector<World*>& liveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}

uint32_t nextSerial() {
    static uint32_t serial = 0;
    // Zero is skipped when the counter wraps: after 4294967295 the increment gives 0, and 1 is
    // handed out instead.
    if (++serial == 0) serial = 1;
    return serial;
}

// Kinematic bodies keep a zero mass but not Bullet's static flag (which setMassProps(0) sets):
// the world then keeps them among its moving bodies, so they can turn dynamic again in place.
void makeKinematic(btRigidBody& body) {
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    // Has to follow setMassProps: a mass of 0 makes Bullet set the static flag again, which this
    // line then clears.
    body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                           ~btCollisionObject::CF_STATIC_OBJECT);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
}

}  // namespace

World::World(Engine& e) : engine(&e), serial(nextSerial()) {
    liveWorlds().push_back(this);
    // The matrix has no initialiser of its own, so every layer starts out colliding with all
    // layers here, before any collider copies its row.
    for (auto& m : matrix) m = kAllLayers;
    installCallbacks();
    dynamics.setGravity(bt(gravity));
    // Sleeping and static objects keep their bounds; we refresh the ones we move.
    dynamics.setForceUpdateAllAabbs(false);
    // A body that stays below the sleep speeds this long sleeps, as in the engines this layer
    // stands in for; Bullet's own 2 s kept a settled field simulated for most of a run's end.
    gDeactivationTime = kSleepAfterSeconds;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
}

World* worldWithSerial(uint32_t serial) {
    for (World* w : liveWorlds())
        if (w->serial == serial) return w;
    return nullptr;
}

// Tears down in order of dependence. With dying set, destroyJointConstraint no longer wakes
// bodies, and leaving the live list first means worldWithSerial cannot return a world that is half
// gone. Constraints go before the bodies they point at. Every component's handle is cleared, so
// one that outlives the world does not keep a handle into it.
World::~World() {
    dying = true;
    eraseValue(liveWorlds(), this);
    for (auto& j : joints) {
        destroyJointConstraint(*j);
        j->comp->id_ = {};
    }
    for (auto& b : bodies) {
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
        b->comp->transform().unwatch();
        b->comp->id_ = {};
    }
    for (auto& c : colliders) {
        removeColliderObject(*c);
        c->comp->transform().unwatch();
        c->comp->id_ = {};
    }
    for (auto& w : wheels) w->comp->wheelId_ = {};
    touches.clear();
    events.clear();
}

// ---- registration ----------------------------------------------------------------------------

void World::addBody(Rigidbody* rb) {
    // A component that already holds a handle is registered, so a second call changes nothing. The
    // Bullet body is not made here: a new record starts with shapeDirty set, and the next flush
    // builds it.
    if (rb->id_) return;
    BodyRec& rec = bodies.add();
    rec.world = this;
    rec.comp = rb;
    rb->id_ = rec.id;
    watch(rb->transform(), &rec, nullptr);
    topologyDirty = true;
    orderDirty = true;
}

// Detaches everything that points at the record before the pool takes it back. The handle is
// cleared even when the lookup fails, so a stale one is not used twice. The colliders stay
// registered without an owner and are placed as static objects by the next flush, unless a body
// further up claims them.
void World::removeBody(Rigidbody* rb) {
    BodyRec* b = find(rb->id_, "removeBody");
    rb->id_ = {};
    if (!b) return;
    removeBodyFromWorld(*b);
    for (auto& c : colliders) {
        if (c->body != b) continue;
        c->body = nullptr;  // static from now on (unless another body claims it)
        c->shapeDirty = true;
    }
    anyDirty = true;
    for (auto& w : wheels) {
        if (w->body == b) w->body = nullptr;
    }
    // Walks all joints rather than the body's own list, because a joint enters that list only once
    // its constraint has been made; one still waiting for its other body would be missed.
    for (auto& j : joints) {
        if (j->a == b || j->b == b) {
            destroyJointConstraint(*j);
            if (j->a == b) j->a = nullptr;
            if (j->b == b) j->b = nullptr;
        }
    }
    unwatch(rb->transform(), b, nullptr);
    // These lists hold raw pointers to the record, so each must drop it before bodies.remove().
    eraseValue(moves, b);
    eraseValue(order, b);
    eraseValue(nestedOrder, b);
    eraseValue(written, b);
    eraseValue(untouched, b);
    bodies.remove(*b);
    topologyDirty = true;
    orderDirty = true;
}

void World::addCollider(Collider* c) {
    if (c->id_) return;
    ColliderRec& rec = colliders.add();
    rec.world = this;
    rec.comp = c;
    rec.layer = validLayer(c->gameObject().layer());
    rec.layerBit = layerBit(rec.layer);
    // The mask is a copy of the matrix row, so a later change of the matrix reaches it through
    // refreshMasks().
    rec.collidesWith = matrix[rec.layer];
    rec.trigger = c->isTrigger();
    c->id_ = rec.id;
    watch(c->transform(), nullptr, &rec);
    topologyDirty = true;
}

void World::removeCollider(Collider* comp) {
    ColliderRec* c = find(comp->id_, "removeCollider");
    comp->id_ = {};
    if (!c) return;
    if (c->body) {
        eraseValue(c->body->colliders, c);
        eraseValue(c->body->children, c);
        eraseValue(c->body->triggers, c);
        // Triggers are not part of the body's shape, so removing one does not cost a rebuild.
        if (!c->trigger) c->body->shapeDirty = true;
    }
    removeColliderObject(*c);
    unwatch(comp->transform(), nullptr, c);
    // A body still using the shape is rebuilt before the next step; keep the shape alive until
    // then by moving it out of the record.
    if (c->body && !c->trigger && c->shape) retiredShapes.push_back(std::move(c->shape));
    colliders.remove(*c);
    topologyDirty = true;
    anyDirty = true;
}

void World::addWheel(WheelCollider* w) {
    if (w->wheelId_) return;
    WheelRec& rec = wheels.add();
    rec.comp = w;
    w->wheelId_ = rec.id;
    topologyDirty = true;
}

void World::removeWheel(WheelCollider* w) {
    WheelRec* r = wheels.get(w->wheelId_);
    w->wheelId_ = {};
    if (!r) return;
    if (r->body) eraseValue(r->body->wheels, r);
    wheels.remove(*r);
}

void World::addJoint(Joint* j) {
    if (j->id_) return;
    JointRec& rec = joints.add();
    rec.world = this;
    rec.comp = j;
    j->id_ = rec.id;
    topologyDirty = true;
}

void World::removeJoint(Joint* j) {
    JointRec* r = find(j->id_, "removeJoint");
    j->id_ = {};
    if (!r) return;
    destroyJointConstraint(*r);
    // Every body is searched, not just the joint's two: resolveOwners() can point a joint at other
    // bodies without taking it off the old ones' lists, and a pointer left there would outlive the
    // record.
    for (auto& b : bodies) eraseValue(b->joints, r);
    joints.remove(*r);
}

// ---- structure -------------------------------------------------------------------------------

void World::flush() {
    if (topologyDirty) resolveOwners();
    if (anyDirty) {
        anyDirty = false;
        for (auto& b : bodies)
            if (b->shapeDirty) rebuildBody(*b);
        for (auto& c : colliders) {
            bool ownObject = !c->body || c->trigger;
            if (ownObject && (c->shapeDirty || !c->objectInWorld)) placeColliderObject(*c);
        }
        retiredShapes.clear();
    }
    for (auto& j : joints)
        if (!j->constraint && !j->comp->broken_) createJoint(*j);
    if (orderDirty) {
        order.clear();
        for (auto& b : bodies) {
            const Transform& t = b->comp->transform();
            b->depth = depthOf(t);
            b->parent = t.parent();
            b->nested = false;
            for (const Transform* p = t.parent(); p && !b->nested; p = p->parent()) {
                // A Rigidbody component alone does not count; it must have a live record in this
                // world. The climb ends at the first one found.
                const Rigidbody* above = p->gameObject().getComponent<Rigidbody>();
                b->nested = above && bodies.get(above->id_);
            }
            order.push_back(b);
        }
        // A parent's depth is less than its child's, so sorting by depth puts parents first:
        // depths 2, 0, 1 become 0, 1, 2. The stable sort keeps bodies of equal depth in pool
        // order.
        std::stable_sort(order.begin(), order.end(),
                         [](const BodyRec* x, const BodyRec* y) { return x->depth < y->depth; });
        nestedOrder.clear();
        for (size_t i = 0; i < order.size(); ++i) {
            order[i]->orderIndex = static_cast<uint32_t>(i);
            if (order[i]->nested) nestedOrder.push_back(order[i]);
        }
        orderDirty = false;
    }
}

BodyRec* World::ownerOf(Component& comp) {
    for (Transform* t = &comp.transform(); t; t = t->parent()) {
        Rigidbody* rb = t->gameObject().getComponent<Rigidbody>();
        // A Rigidbody without a live record here is passed over and the climb goes on, so a
        // collider under an unregistered body can belong to one higher up.
        if (BodyRec* rec = rb ? bodies.get(rb->id_) : nullptr) return rec;
    }
    return nullptr;
}

// Compares each record's stored links with the hierarchy as it is now and touches only those that
// differ. A solid collider that moves from body A to body B marks both for a rebuild; a trigger
// that does the same marks neither, since it is in no body's shape.
void World::resolveOwners() {
    topologyDirty = false;
    orderDirty = true;
    anyDirty = true;
    for (auto& cp : colliders) {
        ColliderRec& c = *cp;
        BodyRec* owner = ownerOf(*c.comp);
        bool trigger = c.comp->isTrigger();
        if (owner == c.body && trigger == c.trigger) continue;
        if (c.body) {
            eraseValue(c.body->colliders, &c);
            eraseValue(c.body->triggers, &c);
            if (!c.trigger) c.body->shapeDirty = true;
        }
        // A collider has its own Bullet object when it has no body or is a trigger. A static one
        // that gains a body gives the object up here, or it would collide twice; a solid one that
        // turns into a trigger gets its object later, in placeColliderObject().
        bool hadOwnObject = !c.body || c.trigger;
        bool needsOwnObject = !owner || trigger;
        if (hadOwnObject && !needsOwnObject) removeColliderObject(c);
        if (c.shape && (c.body && !c.trigger)) {
            // The old body still references the shape until it is rebuilt below.
            retiredShapes.push_back(std::move(c.shape));
        }
        c.body = owner;
        // Counts a change of the trigger flag too, even when the body stays the same.
        ++stay.owners;
        c.trigger = trigger;
        c.shapeDirty = true;
        if (owner) {
            if (trigger) {
                owner->triggers.push_back(&c);
            } else {
                owner->colliders.push_back(&c);
                owner->shapeDirty = true;
            }
        }
    }
    for (auto& wp : wheels) {
        WheelRec& w = *wp;
        BodyRec* owner = ownerOf(*w.comp);
        if (owner == w.body) continue;
        if (w.body) eraseValue(w.body->wheels, &w);
        w.body = owner;
        if (owner) owner->wheels.push_back(&w);
    }
    for (auto& jp : joints) {
        JointRec& j = *jp;
        // Side A must sit on the joint's own object; unlike colliders and wheels, a joint does not
        // look further up the hierarchy.
        Rigidbody* own = j.comp->getComponent<Rigidbody>();
        BodyRec* a = own ? bodies.get(own->id_) : nullptr;
        Rigidbody* other = j.comp->connectedBody();
        BodyRec* b = other ? bodies.get(other->id_) : nullptr;
        if (a == j.a && b == j.b) continue;
        // Done while j.a and j.b still name the old bodies, so that those are the ones woken.
        destroyJointConstraint(j);
        j.a = a;
        j.b = b;
    }
}

// The constraints go first, because Bullet does not drop them when a body leaves the world. The
// btRigidBody itself is kept, so that rebuildBody() can use it again.
void World::removeBodyFromWorld(BodyRec& b) {
    for (JointRec* j : b.joints) destroyJointConstraint(*j);
    if (b.inWorld) dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;
}

// Rebuilds shape, centre of mass and mass from the component, reusing the btRigidBody if there is
// one. The old motion is read before removeBodyFromWorld(), since dropping the joints there can
// wake the body and its sleeping state would be lost.
void World::rebuildBody(BodyRec& b) {
    Rigidbody& rb = *b.comp;
    Transform& t = rb.transform();
    int oldState = b.body ? b.body->getActivationState() : 0;
    btVector3 oldCom = b.body ? b.body->getCenterOfMassPosition() : btVector3(0, 0, 0);
    btVector3 oldV = b.body ? b.body->getLinearVelocity() : btVector3(0, 0, 0);
    btVector3 oldW = b.body ? b.body->getAngularVelocity() : btVector3(0, 0, 0);
    bool existed = b.body != nullptr;
    bool wasInWorld = b.inWorld;
    removeBodyFromWorld(b);

    b.children.clear();
    for (ColliderRec* c : b.colliders) {
        if (c->shapeDirty || !c->shape) buildShape(*c);
        if (c->shape) b.children.push_back(c);
    }
    b.comApplied = localCenterOfMass(b);
    b.comWasSet = rb.comSet_;
    Vec3 comWorld = t.transformPoint(b.comApplied);
    // Undoes position and rotation but leaves the scale in. An unrotated object with scale 2 and a
    // local centre of (0, 1, 0) gets comU (0, 2, 0).
    b.comU = bt(t.rotation().inverse() * (comWorld - t.position()));
    btTransform frame = bodyFrameFromTransform(b);
    btTransform inv = frame.inverse();
    bool direct = false;
    for (ColliderRec* c : b.children) c->frameInBody = inv * colliderFrame(*c);
    if (b.children.size() == 1) {
        const btTransform& f = b.children[0]->frameInBody;
        // A single collider that coincides with the body frame is used without a compound around
        // it. The limits are an offset under 1e-5 units and a turn under about 0.16 degrees, since
        // w is the cosine of half the angle. The absolute value is needed because q and -q are the
        // same rotation.
        direct = f.getOrigin().length2() < 1e-10f && btFabs(f.getRotation().w()) > 1.0f - 1e-6f;
    }
    btCollisionShape* shape = &emptyShape;
    // An existing body still points at the freed compound until setCollisionShape() below, so it
    // has to be out of the world by now and nothing in between may use its shape.
    b.compound.reset();
    if (direct) {
        shape = b.children[0]->shape.get();
        b.children[0]->childIndex = 0;
    } else if (!b.children.empty()) {
        // The flag turns on Bullet's bounding-box tree over the children: 8 children are tested
        // one by one, 9 get a tree.
        b.compound = std::make_unique<btCompoundShape>(b.children.size() > 8);
        for (size_t i = 0; i < b.children.size(); ++i) {
            b.compound->addChildShape(b.children[i]->frameInBody, b.children[i]->shape.get());
            // The index must match the compound's child order, as it links a Bullet child back to
            // its collider record.
            b.children[i]->childIndex = static_cast<int>(i);
        }
        shape = b.compound.get();
    }

    // Zero, negative, infinite and NaN masses all fail this test. The error is logged once per
    // body, as massWarned is kept on the record.
    bool massOk = std::isfinite(rb.mass_) && rb.mass_ > 0.0f;
    if (!massOk && !rb.isKinematic_ && !b.massWarned) {
        log::error("Rigidbody on " + rb.gameObject().path() + " has mass " +
                   std::to_string(rb.mass_) +
                   "; it is simulated as kinematic until given a "
                   "mass above 0");
        b.massWarned = true;
    }
    b.kinematic = rb.isKinematic_ || !massOk;
    // Without a valid mass the inertia is worked out for a mass of 1, so it does not take in a
    // zero or NaN.
    b.inertia = bodyInertia(b, massOk ? rb.mass_ : 1.0f);

    if (!existed) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape, btVector3(0, 0, 0));
        info.m_friction = kFriction;
        info.m_restitution = 0.0f;
        info.m_linearSleepingThreshold = 0.2f;
        info.m_angularSleepingThreshold = 0.2f;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kBodyTag);
    } else {
        b.body->setCollisionShape(shape);
    }
    btRigidBody& body = *b.body;
    body.setWorldTransform(frame);
    body.setInterpolationWorldTransform(frame);
    if (b.kinematic) {
        makeKinematic(body);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // A new body was constructed with mass 0 and therefore flagged static; a mass above 0
        // makes Bullet clear that flag.
        body.setMassProps(rb.mass_, b.inertia);
        if (existed) {
            // Keep the motion of the material points across a centre-of-mass shift.
            btVector3 newCom = frame.getOrigin();
            // A body spinning at (0, 0, 2) whose centre moves by (1, 0, 0) gains (0, 2, 0), the
            // speed that point of the body already had.
            body.setLinearVelocity(oldV + oldW.cross(newCom - oldCom));
            body.setAngularVelocity(oldW);
        }
    }
    body.updateInertiaTensor();
    // Bullet sorts a body by its flags as it is added: static ones stay off the list of moving
    // bodies, and the default collision group depends on the kind. The flags must be final before
    // this call.
    dynamics.addRigidBody(&body);
    b.inWorld = true;
    // Has to come after addRigidBody(), which gives a dynamic body the world's gravity and would
    // undo the zero gravity of one that does not use it.
    updateBodySettings(b);
    if (!existed && rb.startAsleep_) {
        body.setActivationState(ISLAND_SLEEPING);
    } else if (existed && wasInWorld && oldState == ISLAND_SLEEPING) {
        body.setActivationState(ISLAND_SLEEPING);
    } else {
        body.activate(true);
    }
    b.version = t.version();
    for (ColliderRec* c : b.colliders) c->version = c->comp->transform().version();
    b.interpValid = false;
    b.shapeDirty = false;
    refreshBodyMasks(b);
    // Joint frames live in the centre-of-mass frames; rebuild the joints of this body.
    for (JointRec* j : b.joints) destroyJointConstraint(*j);
}

// Copies drag, frozen axes and gravity from the component. With drag 1 and a step of 0.02 s, d is
// 1 - 1.02^-50, about 0.63, and Bullet's (1 - d)^0.02 then gives 1 / 1.02 for each step.
void World::updateBodySettings(BodyRec& b) {
    if (!b.body) return;
    Rigidbody& rb = *b.comp;
    btRigidBody& body = *b.body;
    // Bullet damps by (1 - d)^dt; pick d so that one step damps by 1 / (1 + drag * dt).
    float dt = time::fixedDeltaTime() > 0 ? time::fixedDeltaTime() : 0.02f;
    auto damping = [dt](float drag) {
        // Written as a negation so that a NaN drag gives no damping, as zero and negative drag do.
        if (!(drag > 0.0f)) return 0.0f;
        return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
    };
    body.setDamping(damping(rb.drag_), damping(rb.angularDrag_));
    auto freeAxis = [&](RigidbodyConstraints f) {
        return hasFlag(rb.constraints_, f) ? 0.0f : 1.0f;
    };
    body.setLinearFactor(btVector3(freeAxis(RigidbodyConstraints::FreezePositionX),
                                   freeAxis(RigidbodyConstraints::FreezePositionY),
                                   freeAxis(RigidbodyConstraints::FreezePositionZ)));
    body.setAngularFactor(btVector3(freeAxis(RigidbodyConstraints::FreezeRotationX),
                                    freeAxis(RigidbodyConstraints::FreezeRotationY),
                                    freeAxis(RigidbodyConstraints::FreezeRotationZ)));
    if (rb.useGravity_) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(bt(gravity));
    } else {
        // The flag is needed besides the zero: without it, a change of the world's gravity would
        // write the new value into this body.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

// While the body stays dynamic, only mass and inertia change and its motion goes on. A switch
// between kinematic and dynamic zeroes the velocities and wakes it. Before the Bullet body exists
// this does no more than log a bad mass; rebuildBody() applies the rest.
void World::updateMass(BodyRec& b) {
    Rigidbody& rb = *b.comp;
    bool massOk = std::isfinite(rb.mass_) && rb.mass_ > 0.0f;
    if (!massOk && !rb.isKinematic_ && !b.massWarned) {
        log::error("Rigidbody on " + rb.gameObject().path() + " has mass " +
                   std::to_string(rb.mass_) +
                   "; it is simulated as kinematic until given a "
                   "mass above 0");
        b.massWarned = true;
    }
    bool kinematic = rb.isKinematic_ || !massOk;
    if (!b.body) return;
    btRigidBody& body = *b.body;
    if (kinematic == b.kinematic) {
        if (!kinematic) {
            b.inertia = bodyInertia(b, rb.mass_);
            body.setMassProps(rb.mass_, b.inertia);
            body.updateInertiaTensor();
        }
        return;
    }
    b.kinematic = kinematic;
    if (kinematic) {
        makeKinematic(body);
        // Bullet derives a kinematic body's velocity from the gap between these two transforms, so
        // they are made equal, or the first step would see a push that did not happen.
        body.setInterpolationWorldTransform(body.getWorldTransform());
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b.inertia = bodyInertia(b, rb.mass_);
        body.setMassProps(rb.mass_, b.inertia);
        // Drops the velocity Bullet worked out while the body was kinematic, so it starts from
        // rest.
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        // A kinematic body may have fallen behind its transform; start from where it shows.
        btTransform f = bodyFrameFromTransform(b);
        body.setWorldTransform(f);
        body.setInterpolationWorldTransform(f);
        b.version = rb.transform().version();
    }
    body.updateInertiaTensor();
    updateBodySettings(b);
    body.activate(true);
    b.interpValid = false;
    clearFilteredManifolds(&body);
}

void World::placeColliderObject(ColliderRec& c) {
    // Taking the object out first keeps it from being added twice when it is already in the world.
    // If no shape can be built it stays out.
    removeColliderObject(c);
    if (c.shapeDirty || !c.shape) buildShape(c);
    if (!c.shape) return;
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kColliderTag);
        c.object->setFriction(kFriction);
    }
    // The object is reused, so the flags of its former role are cleared first: a trigger may have
    // turned solid, or a static collider may have joined a body.
    int flags = c.object->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |=
        (c.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
    c.object->setCollisionFlags(flags);
    c.object->setCollisionShape(c.shape.get());
    c.object->setWorldTransform(colliderFrame(c));
    // Never simulated: only its partners' activity makes Bullet test the pair.
    c.object->forceActivationState(ISLAND_SLEEPING);
    dynamics.addCollisionObject(c.object.get());
    c.objectInWorld = true;
    c.version = c.comp->transform().version();
    c.collidesWith = matrix[c.layer];
}

void World::removeColliderObject(ColliderRec& c) {
    if (c.object && c.objectInWorld) dynamics.removeCollisionObject(c.object.get());
    c.objectInWorld = false;
}

void World::setGravity(Vec3 g) {
    gravity = g;
    dynamics.setGravity(bt(g));
    // Bullet's own setGravity() passes over sleeping bodies, so each one is given the new value
    // here and then woken to respond to it.
    for (BodyRec* b : bodies) {
        if (b->body && b->inWorld) {
            updateBodySettings(*b);
            b->body->activate(true);
        }
    }
}

// Joins the layers of all the body's solid colliders. Colliders on layers 3 and 5 give
// layersPresent 8 + 32 = 40, and collidesWith is the union of those two matrix rows. A body
// without a shape falls back to its object's layer, so the mask is not empty.
void World::refreshBodyMasks(BodyRec& b) {
    LayerMask present = 0, with = 0;
    for (ColliderRec* c : b.children) {
        present |= c->layerBit;
        with |= matrix[c->layer];
    }
    if (!present) {
        int l = validLayer(b.comp->gameObject().layer());
        present = layerBit(l);
        with = matrix[l];
    }
    b.layersPresent = present;
    b.collidesWith = with;
}

void World::refreshMasks() {
    for (auto& b : bodies) refreshBodyMasks(*b);
    for (auto& c : colliders) c->collidesWith = matrix[c->layer];
    for (int i = dispatcher.getNumManifolds() - 1; i >= 0; --i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() > 0 && !pairAllowed(m->getBody0(), m->getBody1())) {
            // This empties the contact points but leaves the manifold with the dispatcher, so the
            // count and the indices of the loop stay valid.
            m->clearManifold();
        }
    }
}

void World::clearFilteredManifolds(const btCollisionObject* obj) {
    for (int i = dispatcher.getNumManifolds() - 1; i >= 0; --i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getBody0() != obj && m->getBody1() != obj) continue;
        if (m->getNumContacts() > 0 && !pairAllowed(m->getBody0(), m->getBody1())) {
            m->clearManifold();
        }
    }
}

// ---- joints ----------------------------------------------------------------------------------

void World::createJoint(JointRec& j) {
    Joint& joint = *j.comp;
    if (!j.a || !j.a->inWorld) {
        if (!j.waitLogged && !joint.getComponent<Rigidbody>()) {
            log::error("Joint on " + joint.gameObject().path() +
                       " needs a Rigidbody on the same object; it does nothing");
            j.waitLogged = true;
        }
        return;
    }
    // The component is asked as well as the record, because a null j.b alone means the world: a
    // joint to an unregistered body would otherwise be pinned in place.
    if (joint.connectedBody_ && (!j.b || !j.b->inWorld)) return;  // waits for the other body
    Transform& ta = joint.transform();
    btTransform objA(bt(ta.rotation()), bt(ta.position()));
    // The frames are taken once, at the pose of the first creation, so a constraint made again
    // after a rebuild keeps that relation instead of the drift since. With A unrotated at (0, 2,
    // 0) and an anchor of (0, -1, 0), frameA is offset by (0, -1, 0), and with no second body
    // frameB lies at (0, 1, 0) in the world.
    if (!j.framesKnown) {
        btTransform jointWorld(bt(ta.rotation()), bt(ta.transformPoint(joint.anchor_)));
        j.frameA = objA.inverse() * jointWorld;
        if (j.b) {
            Transform& tb = j.b->comp->transform();
            btTransform objB(bt(tb.rotation()), bt(tb.position()));
            j.frameB = objB.inverse() * jointWorld;
        } else {
            j.frameB = jointWorld;
        }
        j.framesKnown = true;
    }
    btTransform comA(btQuaternion::getIdentity(), j.a->comU);
    // Bullet measures joint frames from the centre of mass, so comU is taken off: an offset of (0,
    // -1, 0) with comU (0, 0.5, 0) becomes (0, -1.5, 0).
    btTransform fa = comA.inverse() * j.frameA;
    btTransform fb = j.frameB;
    btRigidBody* other = &btTypedConstraint::getFixedBody();
    if (j.b) {
        btTransform comB(btQuaternion::getIdentity(), j.b->comU);
        fb = comB.inverse() * j.frameB;
        other = j.b->body.get();
    }
    j.constraint =
        std::make_unique<btGeneric6DofSpring2Constraint>(*j.a->body, *other, fa, fb, RO_XYZ);
    // Bullet keeps the pointer and writes the applied forces through it at each solve;
    // checkJoints() reads them from the record.
    j.constraint->setJointFeedback(&j.feedback);
    j.constraint->enableFeedback(true);
    applyJointLimits(j);
    // Bullet's argument says whether to disable collisions between the two bodies, hence the
    // negation.
    dynamics.addConstraint(j.constraint.get(), !joint.enableCollision_);
    // Destroying a constraint leaves the joint on the body's list, so making it again must not add
    // it a second time.
    if (std::find(j.a->joints.begin(), j.a->joints.end(), &j) == j.a->joints.end())
        j.a->joints.push_back(&j);
    if (j.b && std::find(j.b->joints.begin(), j.b->joints.end(), &j) == j.b->joints.end())
        j.b->joints.push_back(&j);
}

// Keeps the joint's body pointers and frames, so flush() can make the constraint again from the
// same record. The bodies are woken because a sleeping one would go on hanging where the joint had
// held it.
void World::destroyJointConstraint(JointRec& j) {
    if (!j.constraint) return;
    dynamics.removeConstraint(j.constraint.get());
    j.constraint.reset();
    if (!dying) {
        if (j.a && j.a->body) j.a->body->activate(true);
        if (j.b && j.b->body) j.b->body->activate(true);
    }
}

// Axes 0 to 2 are linear and 3 to 5 angular. Locked leaves both limits at 0, which allows no
// travel.
void World::applyJointLimits(JointRec& j) {
    if (!j.constraint) return;
    for (int axis = 0; axis < 6; ++axis) {
        float lo = 0, hi = 0;
        switch (j.comp->motion(axis)) {
            case ConfigurableJointMotion::Locked:
                break;
            case ConfigurableJointMotion::Limited:
                j.comp->limits(axis, lo, hi);
                break;
            case ConfigurableJointMotion::Free:
                lo = 1;
                hi = -1;  // lower above upper: no limit
                break;
        }
        // Degrees become radians for the angular axes, so -90 to 90 turns into about -1.57 to
        // 1.57. The second test leaves the reversed pair that marks a free axis as it is.
        if (axis >= 3 && lo <= hi) {
            lo *= kDeg2Rad;
            hi *= kDeg2Rad;
        }
        j.constraint->setLimit(axis, lo, hi);
    }
    if (j.a && j.a->body) j.a->body->activate(true);
    if (j.b && j.b->body) j.b->body->activate(true);
}

void World::checkJoints() {
    for (auto& jp : joints) {
        JointRec& j = *jp;
        if (!j.constraint) continue;
        Joint& joint = *j.comp;
        btVector3 f = j.feedback.m_appliedForceBodyA;
        btVector3 anchor = j.constraint->getCalculatedTransformA().getOrigin();
        btVector3 arm = anchor - j.a->body->getCenterOfMassPosition();
        // Bullet gives the torque about A's centre of mass, which includes the force's leverage.
        // With an arm of (0, 1, 0) and a force of (10, 0, 0) that share is (0, 0, -10); taking it
        // off leaves the torque at the anchor.
        btVector3 tq = j.feedback.m_appliedTorqueBodyA - arm.cross(f);
        joint.force_ = wf(f);
        joint.torque_ = wf(tq);
        float fl = f.length(), tl = tq.length();
        // Either limit is enough, and the comparison is strict, so an infinite limit cannot be
        // passed.
        if (fl > joint.breakForce_ || tl > joint.breakTorque_) {
            destroyJointConstraint(j);
            // Without this mark the next flush would make the constraint again.
            joint.broken_ = true;
            log::info("physics: joint on " + joint.gameObject().path() + " broke (force " +
                      std::to_string(fl) + ", torque " + std::to_string(tl) + ")");
            // Listeners are not called here, so their code cannot add or remove joints during this
            // walk. The two lists grow together, and dispatchBreaks() pairs them by index.
            breakNotices.emplace_back(&joint);
            breakForces.push_back(fl);
        }
    }
}

// Tells every listener on the joint's object, then destroys the joint. The loops go by index and
// read the size anew each time, because a listener may add components or cause further notices. A
// joint destroyed since it broke gives a null reference and is skipped.
void World::dispatchBreaks() {
    for (size_t i = 0; i < breakNotices.size(); ++i) {
        Joint* j = breakNotices[i].get();
        if (!j) continue;
        float force = breakForces[i];
        GameObject& o = j->gameObject();
        for (size_t k = 0; k < o.components().size(); ++k) {
            Component* c = o.components()[k].get();
            if (c->isDestroyed()) continue;
            if (auto* l = dynamic_cast<JointBreakListener*>(c)) l->onJointBreak(force);
        }
        if (!j->isDestroyed()) GameObject::destroyImmediate(j);
    }
    breakNotices.clear();
    breakForces.clear();
}

}  // namespace wf::physics_detail
