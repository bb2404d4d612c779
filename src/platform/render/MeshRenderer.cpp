#include "platform/render/MeshRenderer.h"

#include "platform/render/detail/Live.h"

namespace wf::render {

std::shared_ptr<Mesh> MeshRenderer::uniqueMesh() {
    if (!mesh) return nullptr;
    if (!ownsMesh_) {
        mesh = mesh->clone();
        ownsMesh_ = true;
    }
    return mesh;
}

void MeshRenderer::copyFrom(const Component&) {
    // A copy starts sharing the original's mesh; it clones again when it edits it.
    ownsMesh_ = false;
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh) return {transform().position(), {}};
    const Bounds& b = mesh->bounds();
    const Mat4& m = transform().localToWorld();
    Vec3 c = m.transformPoint(b.center);
    // Extents of a transformed box: |M| times the local extents.
    Vec3 e;
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(m.at(r, 0)) * b.extents.x + std::fabs(m.at(r, 1)) * b.extents.y +
               std::fabs(m.at(r, 2)) * b.extents.z;
    return {c, e};
}

void MeshRenderer::onEnable() {
    detail::liveRenderers().add(this);
}
void MeshRenderer::onDisable() {
    detail::liveRenderers().remove(this);
}

}  // namespace wf::render
