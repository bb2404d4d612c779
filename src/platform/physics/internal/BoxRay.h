// Internal: the ray walk our ray casts use, with an exact test for boxes, and the walk over the
// contact pairs. The physics benchmark's bare Bullet world goes through both too, so both sides
// do the same work.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <utility>

namespace wf::physics_detail {

// Where a ray from `from` to `to` (box space) enters a box of half extents `half`: the fraction
// along the ray and the face normal. A ray that starts inside does not hit it.
inline bool rayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half,
                         btScalar& fraction, btVector3& normal) {
    const btVector3 d = to - from;
    btScalar enter = 0, leave = 1;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(d[i]) < btScalar(1e-12)) {
            if (from[i] < -half[i] || from[i] > half[i]) return false;
            continue;
        }
        btScalar t0 = (-half[i] - from[i]) / d[i];
        btScalar t1 = (half[i] - from[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (axis < 0) return false;  // inside at the start
    normal.setZero();
    normal[axis] = d[axis] > 0 ? -1 : 1;
    fraction = enter;
    return true;
}

// The broadphase walk of a ray with an exact test for boxes (the ground, ramps, crates), the
// shapes nearly every ray meets; Bullet's general convex cast handles the rest.
struct BoxFirstRay : btBroadphaseRayCallback {
    btTransform fromT, toT;
    btCollisionWorld::RayResultCallback& result;

    BoxFirstRay(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb)
        : result(cb) {
        fromT.setIdentity();
        fromT.setOrigin(from);
        toT.setIdentity();
        toT.setOrigin(to);
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0;
        }
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0)) return false;
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(obj->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = obj->getCollisionShape();
        const btTransform& world = obj->getWorldTransform();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            box(obj, static_cast<const btBoxShape*>(shape), world, -1);
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && allBoxes(shape)) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                box(obj, static_cast<const btBoxShape*>(compound->getChildShape(i)),
                    world * compound->getChildTransform(i), i);
        } else {
            btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, world, result);
        }
        return true;
    }

    static bool allBoxes(const btCollisionShape* shape) {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
        return true;
    }

    void box(const btCollisionObject* obj, const btBoxShape* shape, const btTransform& frame,
             int child) {
        const btTransform inv = frame.inverse();
        btScalar fraction;
        btVector3 normal;
        if (!rayEntersBox(inv * fromT.getOrigin(), inv * toT.getOrigin(),
                          shape->getHalfExtentsWithMargin(), fraction, normal))
            return;
        if (fraction >= result.m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        btCollisionWorld::LocalRayResult r(obj, child >= 0 ? &info : nullptr,
                                           frame.getBasis() * normal, fraction);
        result.addSingleResult(r, true);
    }
};

// Hands Bullet's near callback only the pairs with an awake side: a pair of two sleeping objects
// would be turned away there, after two virtual calls. The size is read each time round: a near
// callback may add pairs (Bullet's walk does the same), and it never removes any.
inline void dispatchAwakePairs(btBroadphasePairArray& pairs, btCollisionDispatcher& dispatcher,
                               const btDispatcherInfo& info) {
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& pair = pairs[i];
        auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!a->isActive() && !b->isActive()) continue;
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    }
}

}  // namespace wf::physics_detail
