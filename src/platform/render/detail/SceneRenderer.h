// Internal: draws the 3D scene with OpenGL (GLES 3.0 subset): sky, shadow map of the first
// shadowed directional light, instanced opaque batches, sorted transparent objects, particles.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderSystem.h"

namespace wf::render {
class Camera;
class Mesh;
class Material;
class MeshRenderer;
}  // namespace wf::render

namespace wf::render::detail {

class SceneRenderer {
public:
    bool init(const RenderOptions& options);
    void shutdown();
    // Draws into the bound framebuffer of w x h pixels. cpuMs gets the CPU-side work.
    void draw(uint32_t framebuffer, int w, int h, FrameStats& stats);

private:
    struct Item {
        const MeshRenderer* renderer;
        const Mesh* mesh;
        const Material* material;
        float depth;
    };

    struct Merged {
        const Material* material;
        uint32_t firstIndex, indexCount;
    };

    bool uploadMesh(const Mesh& m);
    void appendMerged(const Item& it, bool depthOnly);
    void writeInstance(const MeshRenderer& r, float* out) const;
    void bindInstances(size_t firstInstance);
    void applyMaterial(const Material* m);
    void drawSky(const Camera& cam);
    void drawParticles(const Camera& cam, const Mat4& viewProj, FrameStats& stats);
    void ensureShadowMap(int size);

    RenderOptions options_;
    uint32_t litProgram_ = 0, depthProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0;
    uint32_t emptyVao_ = 0;
    uint32_t instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;  // bytes
    uint32_t particleVao_ = 0, particleVbo_ = 0;
    size_t particleCapacity_ = 0;
    uint32_t shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    uint32_t whiteTex_ = 0;
    const Material* boundMaterial_ = nullptr;
    bool materialBound_ = false;

    // Per-frame scratch, kept between frames so steady frames allocate nothing.
    std::vector<Item> opaque_, transparent_, casters_, bigOpaque_, bigCasters_;
    std::vector<float> mergedVerts_, casterVerts_;
    std::vector<uint32_t> mergedIdx_, casterIdx_;
    std::vector<Merged> merged_;
    uint32_t mergedVao_ = 0, mergedVbo_ = 0, mergedIbo_ = 0;
    uint32_t casterVao_ = 0, casterVbo_ = 0, casterIbo_ = 0;
    size_t mergedVboCap_ = 0, mergedIboCap_ = 0, casterVboCap_ = 0, casterIboCap_ = 0;
    std::vector<float> instances_;
    std::vector<float> particles_;
    std::vector<float> vertexScratch_;
    std::vector<uint32_t> indexScratch_;
    struct ParticleRange {
        const void* system;
        int first, count;
    };
    std::vector<ParticleRange> particleRanges_;

    // Uniform locations of the lit program.
    struct {
        int viewProj, shadowMatrix, tiling, color, emission, flags, specular, rim, tex, shadowMap,
            shadowLight, ambient, cameraPos, lightCount, lightDir, lightColor, lightPos, fog,
            fogColor;
    } lit_{};
};

}  // namespace wf::render::detail
