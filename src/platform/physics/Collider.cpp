/*
 * Keeps the shape settings of colliders and passes changes on to the physics world. onEnable and
 * onDisable join and leave that world, and id_ names the collider there. Setters store the new
 * value first and then notify by id_; the built shape's bounds and body are asked of the world
 * rather than kept here.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Log.h"
#include "platform/physics/internal/Server.h"

namespace wf {

Collider::~Collider() = default;

void Collider::onEnable() {
    physics_detail::Registration::join(*this);
}

void Collider::onDisable() {
    physics_detail::Registration::leave(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    physics_detail::collider::triggerChanged(id_);
}

void Collider::setCenter(Vec3 c) {
    // A NaN or infinite offset is dropped and the old center stays, with no shape change reported.
    if (!c.isFinite()) {
        log::error("Collider on " + gameObject().path() + ": ignored a non-finite center");
        return;
    }
    center_ = c;
    shapeChanged();
}

void Collider::shapeChanged() {
    physics_detail::collider::shapeChanged(id_);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (id_) return physics_detail::collider::attachedBody(id_);
    // Wheels have no shape of their own; they act on the nearest body above them.
    if (shapeType() != ColliderShape::Wheel || !isActiveAndEnabled()) return nullptr;
    // Starts at the wheel's own object and climbs. A body whose handle is empty is passed over,
    // and the search goes on above it.
    for (const Transform* t = &transform(); t; t = t->parent()) {
        Rigidbody* rb = t->gameObject().getComponent<Rigidbody>();
        if (rb && rb->handle()) return rb;
    }
    return nullptr;
}

Aabb Collider::bounds() const {
    Aabb box;
    // Without built bounds this falls back to a box of zero size at the object's position, so
    // center() still gives a usable point.
    if (physics_detail::collider::bounds(id_, box)) return box;
    Vec3 p = transform().position();
    return {p, p};
}

void Collider::visitFields(FieldVisitor& v) {
    v.field("isTrigger", isTrigger_);
    v.field("center", center_);
}

void BoxCollider::setSize(Vec3 s) {
    size_ = s;
    shapeChanged();
}

// The base fields are visited first, ahead of the box's own; the other shapes keep the same order.
void BoxCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("size", size_);
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void SphereCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("radius", radius_);
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(CapsuleDirection d) {
    direction_ = d;
    shapeChanged();
}

void CapsuleCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("radius", radius_);
    v.field("height", height_);
    v.field("direction", direction_);
}

void MeshCollider::setConvex(bool c) {
    convex_ = c;
    shapeChanged();
}

// Replaces both lists. Leaving out indices passes an empty list, which clears those of an earlier
// mesh.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    shapeChanged();
}

void MeshCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("convex", convex_);
    v.field("vertices", vertices_);
    v.field("indices", indices_);
}

}  // namespace wf
