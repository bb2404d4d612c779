// Stepping: what the game changed goes in, the step runs, poses come back out.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/internal/World.h"

namespace wf::physics_detail {

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

void DynamicsWorld::synchronizeMotionStates() {
    moved.clear();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->getActivationState() == ISLAND_SLEEPING || body->getUserIndex() != kBodyTag)
            continue;
        auto* rec = static_cast<BodyRec*>(body->getUserPointer());
        if (!rec->kinematic) moved.push_back(rec);
    }
}

void World::step(float dt) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    Clock::time_point t0 = Clock::now();
    flush();
    syncIn();
    if (topologyDirty || anyDirty) flush();
    Clock::time_point t1 = Clock::now();
    runWheels(dt);
    Clock::time_point t2 = Clock::now();
    dynamics.stepSimulation(dt, 0, dt);
    Clock::time_point t3 = Clock::now();
    writeBack();
    Clock::time_point t4 = Clock::now();
    checkJoints();
    gatherEvents();
    dispatchEvents();
    dispatchBreaks();
    Clock::time_point t5 = Clock::now();
    PhysicsSystem::Stats::Stages& last = stats.lastStageSeconds;
    last = {seconds(t0, t1), seconds(t1, t2), seconds(t2, t3), seconds(t3, t4), seconds(t4, t5)};
    PhysicsSystem::Stats::Stages& total = stats.stageSeconds;
    total.syncIn += last.syncIn;
    total.wheels += last.wheels;
    total.bullet += last.bullet;
    total.writeBack += last.writeBack;
    total.events += last.events;
}

void World::watch(Transform& t, BodyRec* body, ColliderRec* collider) {
    t.watch();
    Watchers& w = watchers[&t];
    if (body) w.body = body;
    if (collider) w.colliders.push_back(collider);
    changed.push_back(&t);  // a new record catches up at the next sync
}

void World::unwatch(Transform& t, BodyRec* body, ColliderRec* collider) {
    t.unwatch();
    auto it = watchers.find(&t);
    if (it == watchers.end()) return;
    if (body && it->second.body == body) it->second.body = nullptr;
    if (collider) eraseValue(it->second.colliders, collider);
    if (!it->second.body && it->second.colliders.empty()) watchers.erase(it);
}

void World::syncIn() {
    Transform::takeChanges(changed);
    // A body waiting for its move keeps waiting while it is out of the world.
    for (size_t i = 0; i < moves.size();) {
        if (!moves[i]->inWorld) {
            ++i;
            continue;
        }
        syncMove(*moves[i]);
        moves[i] = moves.back();
        moves.pop_back();
    }
    // Bodies before colliders: a collider's frame in its body depends on the body's pose. Each
    // transform is looked up once; nothing here adds or drops a watch.
    changedWatchers.clear();
    for (Transform* t : changed) {
        auto it = watchers.find(t);
        if (it == watchers.end()) continue;  // no longer watched since it changed
        changedWatchers.push_back(&it->second);
        BodyRec* b = it->second.body;
        if (b && b->inWorld && !b->pendingMove) syncBody(*b);
    }
    if (layerChanges != GameObject::layerChanges()) {
        layerChanges = GameObject::layerChanges();
        for (auto& cp : colliders) syncColliderLayer(*cp);
    }
    for (Watchers* w : changedWatchers)
        for (ColliderRec* c : w->colliders) syncCollider(*c);
    changedWatchers.clear();
    changed.clear();
}

void World::syncMove(BodyRec& b) {
    Transform& t = b.comp->transform();
    btRigidBody& body = *b.body;
    b.pendingMove = false;
    Vec3 p = wf(b.moveTarget.getOrigin());
    Quat q = wf(b.moveTarget.getRotation());
    t.setPositionAndRotation(p, q);
    btTransform f = bodyFrameFromTransform(b);
    body.setWorldTransform(f);
    if (!b.kinematic) body.setInterpolationWorldTransform(f);
    body.activate(true);
    b.version = t.version();
    b.interpValid = false;
}

void World::syncBody(BodyRec& b) {
    Transform& t = b.comp->transform();
    btRigidBody& body = *b.body;
    if (t.version() == b.version) return;
    b.version = t.version();
    if (depthOf(t) != b.depth || t.parent() != b.parent) orderDirty = true;
    btTransform f = bodyFrameFromTransform(b);
    if (f == body.getWorldTransform()) return;
    body.setWorldTransform(f);
    // Kinematic bodies keep their previous pose there, so Bullet derives their velocity.
    if (!b.kinematic) body.setInterpolationWorldTransform(f);
    body.activate(true);
    b.interpValid = false;
}

void World::syncColliderLayer(ColliderRec& c) {
    int layer = validLayer(c.comp->gameObject().layer());
    if (layer == c.layer) return;
    c.layer = layer;
    c.layerBit = layerBit(layer);
    c.collidesWith = matrix[layer];
    if (c.shape) c.shape->setUserIndex2(layer);
    if (c.body && !c.trigger) {
        refreshBodyMasks(*c.body);
        if (c.body->body) clearFilteredManifolds(c.body->body.get());
    } else if (c.object) {
        clearFilteredManifolds(c.object.get());
    }
}

void World::syncCollider(ColliderRec& c) {
    Transform& t = c.comp->transform();
    if (t.version() == c.version) return;
    c.version = t.version();
    if (ownerOf(*c.comp) != c.body) {  // reparented under another body, or out of one
        topologyDirty = true;
        return;
    }
    Vec3 s = t.lossyScale();
    if (!(s == c.scale)) {
        c.shapeDirty = true;
        if (c.body && !c.trigger) c.body->shapeDirty = true;
        anyDirty = true;
        return;
    }
    if (c.body && !c.trigger) {
        BodyRec& b = *c.body;
        if (!b.inWorld || c.childIndex < 0) return;
        btTransform f = bodyFrameFromTransform(b).inverse() * colliderFrame(c);
        if ((f.getOrigin() - c.frameInBody.getOrigin()).length2() < 1e-10f &&
            f.getRotation().dot(c.frameInBody.getRotation()) > 1.0f - 1e-7f)
            return;
        c.frameInBody = f;
        if (b.compound) {
            b.compound->updateChildTransform(c.childIndex, f, true);
            b.body->activate(true);
        } else {
            b.shapeDirty = true;  // a single centred shape becomes a compound
            anyDirty = true;
        }
    } else if (c.objectInWorld) {
        c.object->setWorldTransform(colliderFrame(c));
        dynamics.updateSingleAabb(c.object.get());
    }
}

void World::noteUntouchedBodies() {
    // Only a body with another body above it can be moved by one; parents come first, so a
    // restored parent is settled before its child.
    untouched.clear();
    for (BodyRec* bp : nestedOrder)
        if (bp->inWorld && !bp->kinematic && bp->comp->transform().version() == bp->version)
            untouched.push_back(bp);
}

void World::keepUntouchedBodies() {
    // A simulated body below a moved one in the hierarchy moved with it. That is not the game
    // placing it: taking it for one would wake it and drag it along every step. It goes back to
    // where the physics has it. Kinematic bodies do follow their parents, so they are left to
    // the next sync.
    for (BodyRec* bp : untouched) {
        BodyRec& b = *bp;
        Transform& t = b.comp->transform();
        if (b.placed || t.version() == b.version) continue;
        const btTransform& f = b.body->getWorldTransform();
        t.setPositionAndRotation(wf(f.getOrigin() - f.getBasis() * b.comU), wf(f.getRotation()));
        b.version = t.version();
    }
    untouched.clear();
    for (BodyRec* bp : written) bp->placed = false;
}

void World::writeBack() {
    written.clear();
    noteUntouchedBodies();
    // Parents first, as in the hierarchy: a parent's pose moves its children.
    std::vector<BodyRec*>& moved = dynamics.moved;
    // Bullet lists its bodies mostly in the order they joined, which is usually ours already.
    auto byOrder = [](const BodyRec* x, const BodyRec* y) { return x->orderIndex < y->orderIndex; };
    if (!std::is_sorted(moved.begin(), moved.end(), byOrder))
        std::sort(moved.begin(), moved.end(), byOrder);
    for (BodyRec* bp : moved) {
        BodyRec& b = *bp;
        btRigidBody& body = *b.body;
        float maxW = b.comp->maxAngularVelocity_;
        btVector3 w = body.getAngularVelocity();
        if (std::isfinite(maxW) && maxW >= 0.0f && w.length2() > maxW * maxW) {
            body.setAngularVelocity(w * (maxW / w.length()));
        }
        const btTransform& f = body.getWorldTransform();
        btQuaternion r = f.getRotation();
        if (!finite(f.getOrigin()) || !std::isfinite(r.w()) || !finite(body.getLinearVelocity())) {
            log::error("physics: body " + b.comp->gameObject().path() +
                       " left the finite range; it is put back where its transform is");
            btTransform back = bodyFrameFromTransform(b);
            body.setWorldTransform(back);
            body.setInterpolationWorldTransform(back);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        Quat q = wf(r);
        Vec3 p = wf(f.getOrigin() - f.getBasis() * b.comU);
        if (b.comp->interpolation_ == RigidbodyInterpolation::Interpolate) {
            if (b.interpValid) {
                b.prevPos = b.currPos;
                b.prevRot = b.currRot;
            } else {
                b.prevPos = p;
                b.prevRot = q;
            }
            b.currPos = p;
            b.currRot = q;
            b.interpValid = true;
        }
        b.comp->transform().setPositionAndRotation(p, q);
        b.placed = true;
        written.push_back(&b);
    }
    keepUntouchedBodies();
    // Record the versions only after every write: a parent's pose moves its children.
    for (BodyRec* bp : written) {
        BodyRec& b = *bp;
        b.version = b.comp->transform().version();
        for (ColliderRec* c : b.colliders) c->version = c->comp->transform().version();
        for (ColliderRec* c : b.triggers) {
            if (c->objectInWorld) {
                c->object->setWorldTransform(colliderFrame(*c));
                dynamics.updateSingleAabb(c->object.get());
            }
            c->version = c->comp->transform().version();
        }
    }
    stats.awakeBodies = static_cast<int>(written.size());
    moved.clear();
}

void World::interpolate() {
    float fixed = time::fixedDeltaTime();
    if (!(fixed > 0.0f)) return;
    float alpha = clamp01(static_cast<float>((time::gameTime() - time::fixedTime()) / fixed));
    noteUntouchedBodies();
    bool moved = false;
    for (BodyRec* bp : written) {
        BodyRec& b = *bp;
        if (!b.interpValid || b.comp->interpolation_ != RigidbodyInterpolation::Interpolate)
            continue;
        if (!b.inWorld || b.kinematic) continue;
        Transform& t = b.comp->transform();
        if (t.version() != b.version) continue;  // moved by the game since the step
        t.setPositionAndRotation(lerpUnclamped(b.prevPos, b.currPos, alpha),
                                 slerp(b.prevRot, b.currRot, alpha));
        b.version = t.version();
        b.placed = true;
        moved = true;
    }
    if (moved)
        keepUntouchedBodies();
    else
        untouched.clear();
    for (BodyRec* bp : written) bp->placed = false;
}

}  // namespace wf::physics_detail
