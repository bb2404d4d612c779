// Colliders: the shapes of bodies and of the static world.
//
// A collider belongs to the nearest Rigidbody on its object or an ancestor (several colliders of
// one body form one compound body: a vehicle or an obstacle is one body); a collider without any
// body is static. The object's layer and the layer collision matrix decide what collides.
// Triggers report entries and exits instead of colliding. Dimensions are in the collider's local
// space and follow the transform's scale. Shapes are (re)built at the next physics step after a
// change, so set several properties in a row at no extra cost.
#pragma once

#include <vector>

#include "platform/core/Object.h"
#include "platform/physics/Handle.h"

namespace wf {

class Rigidbody;
namespace physics_detail {
struct Registration;
struct World;
}  // namespace physics_detail

// Axis-aligned box in world space.
struct Aabb {
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
               p.z <= max.z;
    }
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Wheel };

class Collider : public Component {
public:
    ~Collider() override;
    virtual ColliderShape shapeType() const = 0;

    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    // Offset of the shape in the object's local space.
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);

    // The body this collider belongs to, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space bounds of the built shape (the transform's position while not yet built).
    Aabb bounds() const;
    // The world's handle for this collider; empty while it is not registered with one.
    ColliderId handle() const { return id_; }

    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;

protected:
    // A dimension changed: the shape is rebuilt at the next step.
    void shapeChanged();

    bool isTrigger_ = false;
    Vec3 center_;

private:
    friend struct physics_detail::Registration;
    friend struct physics_detail::World;
    ColliderId id_;
};

class BoxCollider : public Collider {
    WF_COMPONENT(BoxCollider)
public:
    ColliderShape shapeType() const override { return ColliderShape::Box; }
    Vec3 size() const { return size_; }
    void setSize(Vec3 s);
    void visitFields(FieldVisitor& v) override;

private:
    Vec3 size_ = Vec3::one();
};

class SphereCollider : public Collider {
    WF_COMPONENT(SphereCollider)
public:
    ColliderShape shapeType() const override { return ColliderShape::Sphere; }
    float radius() const { return radius_; }
    void setRadius(float r);
    void visitFields(FieldVisitor& v) override;

private:
    float radius_ = 0.5f;
};

// Axis of a capsule in its local space.
enum class CapsuleDirection : int { X = 0, Y = 1, Z = 2 };

class CapsuleCollider : public Collider {
    WF_COMPONENT(CapsuleCollider)
public:
    ColliderShape shapeType() const override { return ColliderShape::Capsule; }
    float radius() const { return radius_; }
    void setRadius(float r);
    // Total length along the axis, caps included (at least 2 * radius).
    float height() const { return height_; }
    void setHeight(float h);
    CapsuleDirection direction() const { return direction_; }
    void setDirection(CapsuleDirection d);
    void visitFields(FieldVisitor& v) override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    CapsuleDirection direction_ = CapsuleDirection::Y;
};

// A convex hull of `vertices` (convex, the only form a moving body may use), or a static
// triangle mesh from `vertices` and `indices` (three per triangle). A non-convex mesh on a body
// is used as its convex hull, with an error line.
class MeshCollider : public Collider {
    WF_COMPONENT(MeshCollider)
public:
    ColliderShape shapeType() const override { return ColliderShape::Mesh; }
    bool convex() const { return convex_; }
    void setConvex(bool c);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    void setMesh(std::vector<Vec3> vertices, std::vector<int> indices = {});
    void visitFields(FieldVisitor& v) override;

private:
    bool convex_ = false;
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;
};

}  // namespace wf
