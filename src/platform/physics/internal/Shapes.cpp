// Building Bullet shapes from colliders, and the frames and mass properties of bodies.
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/internal/World.h"

namespace wf::physics_detail {

namespace {

// The lower limit for half extents and radii. It keeps flat or zero-sized colliders valid and
// their volumes above zero, which matters because volumes are used as weights for mass.
constexpr float kMinSize = 1e-3f;

float maxAbs(Vec3 v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

Vec3 absv(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

}  // namespace

// On failure this returns false with a null shape. The dirty flag is cleared in that case too, so
// a bad collider is not tried and logged again until something marks it dirty.
bool World::buildShape(ColliderRec& c) {
    // The shape goes before the mesh array, because a triangle mesh shape holds a pointer into it.
    c.shape.reset();
    c.meshArray.reset();
    c.shapeDirty = false;
    Collider& comp = *c.comp;
    Transform& t = comp.transform();
    c.scale = t.lossyScale();
    // Boxes, spheres and capsules use the scale without its sign; meshes use the signed c.scale,
    // so a negative scale mirrors them.
    Vec3 s = absv(c.scale);
    const std::string where = comp.gameObject().path();
    switch (comp.shapeType()) {
        case ColliderShape::Box: {
            // Bullet wants half extents: size (2, 1, 4) at scale (1, 2, 0.5) gives (1, 1, 1) and a
            // volume of 8.
            Vec3 he = scale(absv(static_cast<BoxCollider&>(comp).size()), s) * 0.5f;
            if (!he.isFinite()) {
                log::error("BoxCollider on " + where + " has a non-finite size; it is left out");
                return false;
            }
            he = {std::max(he.x, kMinSize), std::max(he.y, kMinSize), std::max(he.z, kMinSize)};
            c.shape = std::make_unique<btBoxShape>(bt(he));
            c.volume = 8.0f * he.x * he.y * he.z;
            break;
        }
        case ColliderShape::Sphere: {
            // A sphere cannot be stretched, so the largest axis counts: radius 0.5 at scale (1,
            // -3, 2) becomes 1.5.
            float r = std::fabs(static_cast<SphereCollider&>(comp).radius()) * maxAbs(s);
            if (!std::isfinite(r)) {
                log::error("SphereCollider on " + where +
                           " has a non-finite radius; it is left out");
                return false;
            }
            r = std::max(r, kMinSize);
            c.shape = std::make_unique<btSphereShape>(r);
            c.volume = 4.0f / 3.0f * kPi * r * r * r;
            break;
        }
        case ColliderShape::Capsule: {
            auto& cap = static_cast<CapsuleCollider&>(comp);
            int axis = std::clamp(static_cast<int>(cap.direction()), 0, 2);
            float axial = s[axis];
            // The axis scales the height, and the larger of the two others scales the radius.
            // Radius 0.5 and height 2 along Y at scale (1, 3, 2) give r = 1 and h = 6.
            float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float r = std::max(std::fabs(cap.radius()) * radial, kMinSize);
            // The height includes both caps, so it cannot be less than 2r; at that limit the
            // capsule is a sphere.
            float h = std::max(std::fabs(cap.height()) * axial, 2.0f * r);
            if (!std::isfinite(r) || !std::isfinite(h)) {
                log::error("CapsuleCollider on " + where +
                           " has non-finite dimensions; it is "
                           "left out");
                return false;
            }
            // Bullet's capsules take only the length between the cap centres: h = 6 with r = 1
            // leaves 4.
            float cyl = h - 2.0f * r;
            if (axis == 0)
                c.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 1)
                c.shape = std::make_unique<btCapsuleShape>(r, cyl);
            else
                c.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            c.volume = kPi * r * r * cyl + 4.0f / 3.0f * kPi * r * r * r;
            break;
        }
        case ColliderShape::Mesh: {
            auto& mesh = static_cast<MeshCollider&>(comp);
            const auto& verts = mesh.vertices();
            for (const Vec3& v : verts) {
                if (!v.isFinite()) {
                    log::error("MeshCollider on " + where +
                               " has a non-finite vertex; it is "
                               "left out");
                    return false;
                }
            }
            // Bullet's triangle mesh shape is meant for things that do not move, so any collider
            // with a body gets a hull. c.body must therefore be settled before the shape is built.
            bool convex = mesh.convex() || c.body;
            if (!mesh.convex() && c.body) {
                log::error("MeshCollider on " + where +
                           " is not convex but belongs to a body; "
                           "its convex hull is used");
            }
            if (convex) {
                if (verts.size() < 3) {
                    log::error("MeshCollider on " + where +
                               " needs at least 3 vertices; it is "
                               "left out");
                    return false;
                }
                auto hull = std::make_unique<btConvexHullShape>();
                btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
                for (const Vec3& v : verts) {
                    btVector3 p = bt(scale(v, c.scale));
                    // Passing false puts off the bounds update, which would otherwise run for each
                    // point; recalcLocalAabb() does it once after the loop.
                    hull->addPoint(p, false);
                    lo.setMin(p);
                    hi.setMax(p);
                }
                hull->recalcLocalAabb();
                hull->setMargin(0.005f);
                btVector3 ext = hi - lo;
                // This is the volume of the bounding box, an upper estimate for the hull. A flat
                // mesh would give 0, so it is raised to 1e-9.
                c.volume = std::max(ext.x() * ext.y() * ext.z(), kMinSize * kMinSize * kMinSize);
                c.shape = std::move(hull);
            } else {
                const auto& idx = mesh.indices();
                bool ok = !idx.empty() && idx.size() % 3 == 0 && !verts.empty();
                // Bullet reads vertices through these indices without a range check, so one bad
                // index rejects the whole mesh.
                for (int i : idx) ok = ok && i >= 0 && i < static_cast<int>(verts.size());
                if (!ok) {
                    log::error("MeshCollider on " + where + ": " + std::to_string(idx.size()) +
                               " indices are not whole triangles within " +
                               std::to_string(verts.size()) + " vertices; it is left out");
                    return false;
                }
                // The Bullet array stores pointers and copies nothing, so the scaled vertices and
                // the indices are kept in the record and must not change or reallocate while the
                // shape exists.
                c.meshVerts.clear();
                for (const Vec3& v : verts) {
                    Vec3 p = scale(v, c.scale);
                    c.meshVerts.insert(c.meshVerts.end(), {p.x, p.y, p.z});
                }
                c.meshIndices = idx;
                c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(idx.size() / 3), c.meshIndices.data(),
                    static_cast<int>(3 * sizeof(int)), static_cast<int>(verts.size()),
                    c.meshVerts.data(), static_cast<int>(3 * sizeof(float)));
                c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
                // Only a collider without a body gets here, so this figure has no body's mass to
                // share out.
                c.volume = 1.0f;
            }
            break;
        }
        case ColliderShape::Wheel:
            return false;
    }
    // The shape points back at its record, which works because a record's address is fixed while
    // it lives. The layer is a copy taken at build time.
    c.shape->setUserPointer(&c);
    c.shape->setUserIndex(kShapeTag);
    c.shape->setUserIndex2(c.layer);
    return true;
}

btTransform World::colliderFrame(const ColliderRec& c) const {
    const Transform& t = c.comp->transform();
    // The scale is already built into the shape, so the frame carries only rotation and position;
    // the centre does go through the full transform.
    return btTransform(bt(t.rotation()), bt(t.transformPoint(c.comp->center())));
}

btTransform World::bodyFrameFromTransform(const BodyRec& b) const {
    const Transform& t = b.comp->transform();
    // This uses the centre the shape was built for, not the one now set on the component, so frame
    // and shape agree while a rebuild is pending.
    return btTransform(bt(t.rotation()), bt(t.transformPoint(b.comApplied)));
}

// A centre set by hand wins. Otherwise it is the mean of the collider centres weighted by volume:
// volumes 1 and 3 at x = 0 and x = 4 give x = 3. The children's shapes must be built first, and
// without children it is the object's origin.
Vec3 World::localCenterOfMass(const BodyRec& b) const {
    const Rigidbody& rb = *b.comp;
    if (rb.comSet_) return rb.com_;
    float total = 0;
    Vec3 sum;
    for (const ColliderRec* c : b.children) {
        sum += wf(colliderFrame(*c).getOrigin()) * c->volume;
        total += c->volume;
    }
    if (total <= 0) return {};
    return rb.transform().inverseTransformPoint(sum / total);
}

btVector3 World::bodyInertia(const BodyRec& b, float mass) const {
    // With no colliders the body turns like a solid cube of side 1, whose inertia is m(1 + 1)/12 =
    // m/6 on each axis.
    if (b.children.empty()) return btVector3(1, 1, 1) * (mass / 6.0f);
    if (b.children.size() == 1 && !b.compound) {
        btVector3 li;
        b.children[0]->shape->calculateLocalInertia(mass, li);
        return li;
    }
    // Sum the children's tensors about the centre of mass, mass shared by volume; Bullet keeps
    // the diagonal.
    float total = 0;
    for (const ColliderRec* c : b.children) total += c->volume;
    btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const ColliderRec* c : b.children) {
        // A mass of 10 over volumes 1 and 4 is split into 2 and 8.
        float m = total > 0 ? mass * c->volume / total : mass / b.children.size();
        btVector3 li;
        c->shape->calculateLocalInertia(m, li);
        const btMatrix3x3& r = c->frameInBody.getBasis();
        btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
        // Turns the child's diagonal tensor from its own axes into those of the body.
        btMatrix3x3 rot = r * diag * r.transpose();
        btVector3 d = c->frameInBody.getOrigin();
        float dd = d.dot(d);
        // The parallel axis term for a child away from the centre of mass: d = (0, 2, 0) and m = 3
        // add 12 about X and Z and nothing about Y.
        btMatrix3x3 shift(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                          dd - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                          dd - d.z() * d.z());
        for (int i = 0; i < 3; ++i) sum[i] += rot[i] + shift[i] * m;
    }
    btVector3 li(sum[0][0], sum[1][1], sum[2][2]);
    // Bullet reads an inertia of zero as an axis that cannot turn, so each axis keeps at least a
    // small share of the mass: 0.001 for a mass of 10.
    float floor = mass * 1e-4f;
    return btVector3(std::max(li.x(), floor), std::max(li.y(), floor), std::max(li.z(), floor));
}

}  // namespace wf::physics_detail
