// Draws a mesh with a material at its object's transform. One component holds both the mesh
// and the material (there is no separate mesh holder).
#pragma once

#include <memory>

#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace wf::render {

class MeshRenderer : public wf::Component {
    WF_COMPONENT(MeshRenderer)
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;  // null: a plain white lit material
    bool castShadows = true;

    // The renderer's own mesh: copies the shared mesh the first time so edits (dents) stay on
    // this object. Null when there is no mesh.
    std::shared_ptr<Mesh> uniqueMesh();

    // World-space bounds of the mesh under the current transform.
    Bounds worldBounds() const;

    void visitFields(FieldVisitor& v) override {
        v.field("mesh", mesh);
        v.field("material", material);
        v.field("castShadows", castShadows);
    }
    void copyFrom(const Component& other) override;
    void onEnable() override;
    void onDisable() override;

    // The renderer's bookkeeping: the transform version it last saw and the frame it changed.
    struct SeenMove {
        uint32_t version = 0;
        int64_t frame = -1000;
    };
    mutable SeenMove seenMove;

private:
    bool ownsMesh_ = false;
};

}  // namespace wf::render
