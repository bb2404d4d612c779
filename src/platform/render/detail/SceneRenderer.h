// Internal: draws the 3D scene with OpenGL (GLES 3.0 subset) as named passes.
//
// A frame is begin(), then cull() (builds the frame's lists: lights, shadow casters, opaque
// and transparent items, merged streams, instance data, particles) and the drawing passes in
// order: shadow (depth map of the first shadowed directional light), sky (the clear and the
// gradient behind everything), opaque, transparent (back to front) and particles. The render system
// calls them in that order and times each; drawAll() runs the same sequence untimed (screenshots).
// Steady frames allocate nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/detail/LitPrograms.h"

namespace wf::render {
class Camera;
class Light;
class Mesh;
class Material;
class MeshRenderer;
}  // namespace wf::render

namespace wf::render::detail {

struct Plane {
    float a, b, c, d;
};

class SceneRenderer {
public:
    // olderShadows: a frame that redraws the shadow map samples the previous one (see
    // shadowFbo_), for drivers that fill pixels on the CPU and would wait for the fresh one.
    bool init(const RenderOptions& options, bool olderShadows = false);
    void shutdown();
    // Shadow map size, filtering and refresh rate of a quality level (from the next frame).
    void setQuality(const QualityLevel& level);
    // Forget the kept shadow map: the next frame draws a new one.
    void invalidateShadows() { shadowCache_.valid = false; }

    // Binds the w x h framebuffer; false (after clearing it) when there is no camera, and then
    // the passes draw nothing. The view is `camera`'s, else Camera::main()'s; a camera with a
    // target texture draws its layers only, without shadows, keeping its background's alpha.
    bool begin(uint32_t framebuffer, int w, int h, FrameStats& stats,
               const Camera* camera = nullptr);
    void cull();
    void shadowPass();
    void opaquePass();
    void skyPass();
    void transparentPass();
    void particlePass();
    void end();
    // Draws `texture` (a scene drawn below full resolution) over the whole bound framebuffer.
    void compose(uint32_t texture);
    // The program compose() draws with, linked on first use (a frame at full resolution never
    // needs it); false when it does not link, and the scene is then drawn at full resolution.
    bool composeReady();
    // The whole sequence, untimed.
    void drawAll(uint32_t framebuffer, int w, int h, FrameStats& stats,
                 const Camera* camera = nullptr);

private:
    struct Item {
        const MeshRenderer* renderer;
        const Mesh* mesh;  // the renderer's, or its coarser version when small on screen
        const Material* material;
        float depth;       // opaque: distance to the far end; transparent: squared distance
        int key;           // lit program variant
        bool box = false;  // a speck in the merged stream, drawn as its bounding box
    };
    struct Merged {
        const Material* material;  // the first of the materials it draws (see batchOrder)
        int key;
        uint32_t firstIndex, indexCount;
        float nearest;  // of its objects' far ends: nearer batches go first, to occlude
    };
    // One draw of the opaque pass: a merged batch, or a run of instances of one mesh.
    struct OpaqueDraw {
        float nearest;
        bool merged;
        uint32_t first, count;  // merged_ index (count 1), or a range of bigOpaque_
        // A lone instance is drawn with its faces towards the camera only, a range of
        // facingIdx_ (faced false: with the mesh's own indices).
        bool faced = false;
        uint32_t facingFirst = 0, facingCount = 0;
    };
    // The shadow map last drawn and what it was drawn from.
    struct ShadowCache {
        bool valid = false;
        Quat lightRotation;
        Vec3 center;           // snapped light-space centre
        uint64_t casters = 0;  // signature of the casters' poses and meshes
        int size = 0;
        int age = 0;  // frames it has been kept
        Mat4 matrix;
    };
    struct ParticleRange {
        const void* system;
        int first, count;
    };

    // What begin() and cull() found for this frame.
    struct View {
        const Camera* camera = nullptr;
        uint32_t layers = ~0u;   // one bit per layer drawn
        bool toTexture = false;  // a camera's target texture, not the screen
        uint32_t framebuffer = 0;
        int width = 0, height = 0;
        Mat4 viewProj;
        Vec3 camPos, camRight, camUp, camFwd;
        Plane planes[6];
        const Light* lights[4] = {};
        int lightCount = 0;
        int shadowLight = -1;
        Mat4 lightView;
        Vec3 lightCenter;
        float shadowRadius = 0;
        Mat4 shadowMatrix;
    };

    bool uploadMesh(const Mesh& m);
    void gatherLights();
    void gatherItems();
    void decideShadow();
    void buildStreams();
    void gatherParticles();
    void appendMerged(const Item& it, bool depthOnly);
    // Appends the faces of `it`'s bounding box that turn towards the camera, in the mesh's mean
    // colour, to the merged stream.
    void appendBox(const Item& it);
    // Appends the indices of the faces of `it`'s mesh that turn towards the camera.
    void appendFacing(const Item& it, std::vector<uint32_t>& out) const;
    void writeInstance(const MeshRenderer& r, float* out) const;
    void bindInstances(size_t firstInstance);
    int variantOf(const Material* m, bool shadowed) const;
    // baked: for the merged stream, whose vertices carry the material's colour and tiling.
    void applyMaterial(const Material* m, int key, bool baked = false);
    // Instances list[first, end) of one mesh and material; base: the list's first instance.
    // facing: an OpaqueDraw whose facing indices are drawn instead of the mesh's own.
    void drawInstanced(const std::vector<Item>& list, size_t base, size_t first, size_t end,
                       const OpaqueDraw* facing = nullptr);
    void setLitFrame();
    void ensureShadowMap(int size);

    RenderOptions options_;
    QualityLevel quality_{};
    ShadowCache shadowCache_;
    bool redrawShadow_ = false;  // this frame draws the shadow map
    uint64_t casterSignature_ = 0;
    Mat4 lightProj_;
    FrameStats* stats_ = nullptr;
    View view_;
    bool active_ = false;  // a camera is drawing this frame

    LitPrograms lit_;
    uint32_t depthProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0, composeProgram_ = 0;
    bool composeFailed_ = false;
    uint32_t emptyVao_ = 0;
    uint32_t instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;  // bytes
    uint32_t particleVao_ = 0, particleVbo_ = 0;
    size_t particleCapacity_ = 0;
    // Two maps used in turn: a frame that redraws one samples the other, drawn a frame or more
    // earlier and long finished, instead of waiting for the fresh one to be filled.
    uint32_t shadowFbo_[2] = {}, shadowTex_[2] = {};
    int shadowDrawn_ = 0;    // the slot holding the latest map
    int shadowSampled_ = 0;  // the slot this frame's objects sample
    bool olderShadows_ = false;
    // Whether frames sample the previous map. Not for maps over 512 texels: the second one
    // and the driver's work it lets run on cost more resident memory (4-5 MB at 1024) than the
    // memory budget leaves.
    bool pairedShadowMaps(int size) const { return olderShadows_ && size <= 512; }
    int shadowSize_ = 0;
    bool shadowSoft_ = true;
    uint32_t whiteTex_ = 0;
    uint32_t samplers_[3] = {};                // smooth textures, per TextureFilter
    const Material* boundMaterial_ = nullptr;  // whose GL state (texture, blend, culling) is set
    bool materialBound_ = false;

    // Per-frame scratch, kept between frames so steady frames allocate nothing.
    std::vector<Item> opaque_, transparent_, casters_, bigOpaque_, bigCasters_;
    std::vector<float> mergedVerts_, casterVerts_;
    std::vector<uint32_t> mergedIdx_, casterIdx_;
    std::vector<Merged> merged_;
    std::vector<OpaqueDraw> opaqueDraws_;
    uint32_t mergedVao_ = 0, mergedVbo_ = 0, mergedIbo_ = 0;
    uint32_t casterVao_ = 0, casterVbo_ = 0, casterIbo_ = 0;
    std::vector<uint32_t> facingIdx_;
    uint32_t facingIbo_ = 0;
    size_t facingIboCap_ = 0;
    size_t mergedVboCap_ = 0, mergedIboCap_ = 0, casterVboCap_ = 0, casterIboCap_ = 0;
    std::vector<float> instances_;
    std::vector<float> particles_;
    std::vector<ParticleRange> particleRanges_;
    std::vector<float> vertexScratch_;
    std::vector<uint32_t> indexScratch_;

    // Uniform locations, looked up once per program.
    struct {
        int viewProj;
    } depth_{};
    struct {
        int right, up, forward, horizon, zenith, corners;
    } sky_{};
    struct {
        int viewProj, camRight, camUp, cameraPos, tint, hasTex;
    } particle_{};
};

}  // namespace wf::render::detail
