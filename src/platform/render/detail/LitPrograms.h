// Internal: the variants of the lit program (see Shaders.h), built on first use, each with its
// uniform locations and the frame's and material's values it last received, so a draw only
// sends what changed.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace wf::render {
class Material;
}

namespace wf::render::detail {

namespace lit {
enum : int { kTextured = 1, kShadowed = 2, kDoubleSided = 4, kUnlit = 8, kVariants = 16 };
}

// Uniforms shared by every lit draw of a frame.
struct LitFrame {
    Mat4 viewProj;
    Mat4 shadowMatrix;
    Vec3 cameraPos, cameraForward;
    Color ambient;
    int lightCount = 0;
    int dirCount = 0;  // lights [0, dirCount) are directional, the rest point lights
    int shadowLight = -1;
    float lightDir[16] = {}, lightColor[16] = {}, lightPos[16] = {};
    float fog[3] = {};  // start, 1 / (end - start), 1 when enabled
    Color fogColor;
};

class LitPrograms {
public:
    // Builds the plain variant; false when even that fails.
    bool init();
    void shutdown();
    // New frame uniforms; each variant takes them when it is next bound.
    void setFrame(const LitFrame& frame);
    // Binds the variant `key` (lit:: flags), building it on first use. A variant that does not
    // build is logged once and replaced by the plain one.
    void use(int key);
    // Material uniforms on the bound variant (skipped when it already has them this frame);
    // baked: white and untiled, the vertices carrying the colour and tiling.
    void setMaterial(const Material& m, bool baked = false);
    int boundKey() const { return bound_; }
    // Another program was bound: the next use() binds again.
    void released() { bound_ = -1; }

private:
    struct Variant {
        uint32_t program = 0;
        bool failed = false;
        uint64_t frame = 0;                  // frame whose uniforms it holds
        const Material* material = nullptr;  // material whose uniforms it holds
        bool baked = false;
        int viewProj = -1, shadowMatrix = -1, tiling = -1, color = -1, emission = -1, specular = -1,
            rim = -1, ambient = -1, cameraPos = -1, cameraForward = -1, lightCount = -1,
            dirCount = -1, shadowLight = -1, lightDir = -1, lightColor = -1, lightPos = -1,
            fog = -1, fogColor = -1;
    };
    bool build(int key);

    Variant variants_[lit::kVariants];
    LitFrame frame_;
    uint64_t frameNumber_ = 0;
    int bound_ = -1;
};

}  // namespace wf::render::detail
