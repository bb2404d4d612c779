// Materials: how a mesh or a particle looks. Shared assets; a data file
//   { "type": "Material", "fields": { "color": [1, 0.2, 0.2, 1], "texture": "Textures/crate",
//     "blend": 0 } }
// sets the fields below by name (the texture by resource path; blend 0 opaque, 1 alpha, 2
// additive).
#pragma once

#include <memory>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace wf::render {

enum class BlendMode : int {
    Opaque = 0,
    Alpha = 1,     // transparent: drawn after opaque objects, back to front, no depth write
    Additive = 2,  // glowing effects (flames, sparks)
};

class Material : public wf::Asset {
public:
    Material() = default;
    explicit Material(Color c) : color(c) {}

    // Albedo; multiplied by the texture and by the mesh's vertex colours (white when absent),
    // alpha included, so a skidmark strip with black vertex colours and alpha = intensity draws
    // dark marks that fade with the intensity.
    Color color = Color::white();
    std::shared_ptr<Texture> texture;
    // Light emitted regardless of lighting (rgb; alpha unused).
    Color emission = Color::black();
    // Ignore lights and shadows: shows color x texture x vertex colour as is.
    bool unlit = false;
    BlendMode blend = BlendMode::Opaque;
    // Draw both faces (thin strips, flags).
    bool doubleSided = false;
    // Specular highlight strength 0..1 and the rim light share 0..1.
    float specular = 0.25f;
    float rim = 0.3f;
    // Texture repeats per uv unit.
    Vec2 tiling{1, 1};

    bool transparent() const { return blend != BlendMode::Opaque; }

    void visitFields(FieldVisitor& v) override {
        v.field("color", color);
        v.field("texture", texture);
        v.field("emission", emission);
        v.field("unlit", unlit);
        v.field("blend", blend);
        v.field("doubleSided", doubleSided);
        v.field("specular", specular);
        v.field("rim", rim);
        v.field("tiling", tiling);
    }
};

}  // namespace wf::render
