#include "platform/physics/Collider.h"

#include "platform/core/Log.h"
#include "platform/physics/internal/World.h"

namespace wf {

using physics_detail::currentWorld;

Collider::~Collider() = default;

void Collider::onEnable() {
    if (auto* w = currentWorld())
        w->addCollider(this);
    else
        physics_detail::reportNoSystem(*this);
}

void Collider::onDisable() {
    if (rec_) rec_->world->removeCollider(this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    if (rec_) rec_->world->markTopology();
}

void Collider::setCenter(Vec3 c) {
    if (!c.isFinite()) {
        log::error("Collider on " + gameObject().path() + ": ignored a non-finite center");
        return;
    }
    center_ = c;
    shapeChanged();
}

void Collider::shapeChanged() {
    if (!rec_) return;
    rec_->shapeDirty = true;
    if (rec_->body && !rec_->trigger) rec_->body->shapeDirty = true;
    rec_->world->anyDirty = true;
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!rec_) {
        // Wheels have no shape of their own; they act on the nearest body above them.
        if (shapeType() != ColliderShape::Wheel || !isActiveAndEnabled()) return nullptr;
        auto* b = physics_detail::World::ownerOf(const_cast<Collider&>(*this));
        return b ? b->comp : nullptr;
    }
    if (rec_->world->topologyDirty) rec_->world->flush();
    return rec_ && rec_->body ? rec_->body->comp : nullptr;
}

Aabb Collider::bounds() const {
    if (rec_) rec_->world->flush();
    if (!rec_ || !rec_->shape) {
        Vec3 p = transform().position();
        return {p, p};
    }
    btVector3 lo, hi;
    rec_->shape->getAabb(rec_->world->colliderFrame(*rec_), lo, hi);
    return {physics_detail::wf(lo), physics_detail::wf(hi)};
}

void Collider::visitFields(FieldVisitor& v) {
    v.field("isTrigger", isTrigger_);
    v.field("center", center_);
}

void BoxCollider::setSize(Vec3 s) {
    size_ = s;
    shapeChanged();
}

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
