#include "platform/render/detail/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <string>

#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/detail/GlUtil.h"
#include "platform/render/detail/Live.h"
#include "platform/render/detail/SceneLayout.h"
#include "platform/render/detail/Shaders.h"

namespace wf::render::detail {
namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void frustumPlanes(const Mat4& m, Plane out[6]) {
    auto row = [&](int r) { return Plane{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Plane x, Plane y, float s) {
        return Plane{x.a + s * y.a, x.b + s * y.b, x.c + s * y.c, x.d + s * y.d};
    };
    out[0] = add(r3, r0, 1);
    out[1] = add(r3, r0, -1);
    out[2] = add(r3, r1, 1);
    out[3] = add(r3, r1, -1);
    out[4] = add(r3, r2, 1);
    out[5] = add(r3, r2, -1);
    for (int i = 0; i < 6; ++i) {
        float len = std::sqrt(out[i].a * out[i].a + out[i].b * out[i].b + out[i].c * out[i].c);
        if (len > 0) out[i] = {out[i].a / len, out[i].b / len, out[i].c / len, out[i].d / len};
    }
}
float planeDistance(const Plane& p, Vec3 c) {
    return p.a * c.x + p.b * c.y + p.c * c.z + p.d;
}
bool sphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (planeDistance(planes[i], c) < -r) return false;
    return true;
}
// Whether the sphere swept from c to `end` (a caster and where its shadow can fall) reaches
// into the view: it stays out only when both ends lie beyond the same plane.
bool sweptVisible(const Plane planes[6], Vec3 c, Vec3 end, float r) {
    for (int i = 0; i < 6; ++i)
        if (planeDistance(planes[i], c) < -r && planeDistance(planes[i], end) < -r) return false;
    return true;
}

const Material& orDefault(const Material* m) {
    static const Material fallback;
    return m ? *m : fallback;
}

// Orders materials by what a merged draw cannot vary: everything but the colour and the
// tiling, which the merged stream bakes into its vertices. 0: they can share a draw.
int batchOrder(const Material* a, const Material* b) {
    if (a == b) return 0;
    const Material &x = orDefault(a), &y = orDefault(b);
    auto fixed = [](const Material& m) {
        return std::array<float, 7>{m.specular,
                                    m.rim,
                                    m.emission.r,
                                    m.emission.g,
                                    m.emission.b,
                                    static_cast<float>(m.blend),
                                    m.doubleSided ? 1.0f : 0.0f};
    };
    if (x.texture != y.texture) return x.texture < y.texture ? -1 : 1;
    const auto fx = fixed(x), fy = fixed(y);
    for (size_t i = 0; i < fx.size(); ++i)
        if (fx[i] != fy[i]) return fx[i] < fy[i] ? -1 : 1;
    return 0;
}

}  // namespace

bool SceneRenderer::init(const RenderOptions& options, bool olderShadows) {
    options_ = options;
    olderShadows_ = olderShadows;
    quality_ = qualityLevel(options.fixedQuality ? options.quality : Quality::High);
    depthProgram_ = linkProgram(shaders::kDepthVertex, shaders::kDepthFragment, "depth");
    skyProgram_ = linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
    particleProgram_ =
        linkProgram(shaders::kParticleVertex, shaders::kParticleFragment, "particles");
    // The compose program is linked when first used: software GL never draws below full
    // resolution, and each program holds its compiled code.
    if (!lit_.init() || !depthProgram_ || !skyProgram_ || !particleProgram_) return false;

    auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    depth_ = {loc(depthProgram_, "uViewProj")};
    sky_ = {loc(skyProgram_, "uRight"),   loc(skyProgram_, "uUp"),
            loc(skyProgram_, "uForward"), loc(skyProgram_, "uHorizon"),
            loc(skyProgram_, "uZenith"),  loc(skyProgram_, "uCorners")};
    const GLuint pp = particleProgram_;
    particle_ = {loc(pp, "uViewProj"),  loc(pp, "uCamRight"), loc(pp, "uCamUp"),
                 loc(pp, "uCameraPos"), loc(pp, "uTint"),     loc(pp, "uHasTex")};
    glUseProgram(particleProgram_);
    glUniform1i(loc(pp, "uTex"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);

    // Merged streams: world-space vertices, no per-instance arrays (identity generic values).
    glGenVertexArrays(1, &mergedVao_);
    glGenBuffers(1, &mergedVbo_);
    glGenBuffers(1, &mergedIbo_);
    glBindVertexArray(mergedVao_);
    glBindBuffer(GL_ARRAY_BUFFER, mergedVbo_);
    setVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergedIbo_);
    glGenBuffers(1, &facingIbo_);
    glGenVertexArrays(1, &casterVao_);
    glGenBuffers(1, &casterVbo_);
    glGenBuffers(1, &casterIbo_);
    glBindVertexArray(casterVao_);
    glBindBuffer(GL_ARRAY_BUFFER, casterVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), (void*)0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, casterIbo_);
    glBindVertexArray(0);

    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenSamplers(3, samplers_);
    const GLint minFilters[3] = {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    for (int i = 0; i < 3; ++i) {
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, minFilters[i]);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    if (options_.shadows) ensureShadowMap(quality_.shadowMapSize);
    return true;
}

void SceneRenderer::setQuality(const QualityLevel& level) {
    quality_ = level;
    shadowCache_.valid = false;
}

void SceneRenderer::shutdown() {
    lit_.shutdown();
    for (GLuint p : {depthProgram_, skyProgram_, particleProgram_, composeProgram_})
        if (p) glDeleteProgram(p);
    depthProgram_ = skyProgram_ = particleProgram_ = composeProgram_ = 0;
    composeFailed_ = false;
    GLuint vaos[] = {emptyVao_, particleVao_, mergedVao_, casterVao_};
    glDeleteVertexArrays(4, vaos);
    GLuint bufs[] = {instanceVbo_, particleVbo_, mergedVbo_, mergedIbo_,
                     casterVbo_,   casterIbo_,   facingIbo_};
    glDeleteBuffers(7, bufs);
    mergedVao_ = casterVao_ = mergedVbo_ = mergedIbo_ = casterVbo_ = casterIbo_ = facingIbo_ = 0;
    mergedVboCap_ = mergedIboCap_ = casterVboCap_ = casterIboCap_ = facingIboCap_ = 0;
    if (samplers_[0]) glDeleteSamplers(3, samplers_);
    samplers_[0] = samplers_[1] = samplers_[2] = 0;
    glDeleteTextures(1, &whiteTex_);
    if (shadowTex_[0]) glDeleteTextures(2, shadowTex_);
    if (shadowFbo_[0]) glDeleteFramebuffers(2, shadowFbo_);
    shadowTex_[0] = shadowTex_[1] = shadowFbo_[0] = shadowFbo_[1] = 0;
    shadowDrawn_ = shadowSampled_ = 0;
    emptyVao_ = particleVao_ = instanceVbo_ = particleVbo_ = whiteTex_ = 0;
    instanceCapacity_ = particleCapacity_ = 0;
    shadowSize_ = 0;
    shadowCache_ = {};
}

bool SceneRenderer::begin(uint32_t framebuffer, int w, int h, FrameStats& stats,
                          const Camera* camera) {
    stats_ = &stats;
    view_.framebuffer = framebuffer;
    view_.width = w;
    view_.height = h;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, w, h);
    const Camera* cam = camera ? camera : Camera::main();
    view_.camera = cam;
    active_ = cam != nullptr;
    view_.layers = cam ? static_cast<uint32_t>(cam->cullingMask) : ~0u;
    view_.toTexture = cam && cam->targetTexture;
    if (!cam) {
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return false;
    }
    const Transform& t = cam->transform();
    view_.viewProj = cam->viewProjection();
    view_.camPos = t.position();
    view_.camRight = t.right();
    view_.camUp = t.up();
    view_.camFwd = t.forward();
    frustumPlanes(view_.viewProj, view_.planes);
    return true;
}

void SceneRenderer::end() {
    glBindSampler(0, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    lit_.released();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    stats_ = nullptr;
    active_ = false;
}

bool SceneRenderer::composeReady() {
    if (!composeProgram_ && !composeFailed_) {
        composeProgram_ =
            linkProgram(shaders::kComposeVertex, shaders::kComposeFragment, "compose");
        composeFailed_ = !composeProgram_;
        if (composeProgram_) {
            glUseProgram(composeProgram_);
            glUniform1i(glGetUniformLocation(composeProgram_, "uScene"), 0);
            glUseProgram(0);
        }
    }
    return composeProgram_ != 0;
}

void SceneRenderer::compose(uint32_t texture) {
    if (!composeReady()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(composeProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::drawAll(uint32_t framebuffer, int w, int h, FrameStats& stats,
                            const Camera* camera) {
    if (begin(framebuffer, w, h, stats, camera)) {
        cull();
        shadowPass();
        skyPass();
        opaquePass();
        transparentPass();
        particlePass();
    }
    end();
}

// ---- cull: the frame's lists ------------------------------------------------------------------

void SceneRenderer::cull() {
    if (!active_) return;
    auto t0 = Clock::now();
    gatherLights();
    gatherItems();
    decideShadow();
    buildStreams();
    gatherParticles();
    stats_->cpuMs += msSince(t0);
}

void SceneRenderer::gatherLights() {
    View& v = view_;
    // Directional ones first, at most four.
    v.lightCount = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (Light* l : liveLights().items) {
            bool dir = l->type == LightType::Directional;
            if ((pass == 0) != dir || v.lightCount == 4) continue;
            v.lights[v.lightCount++] = l;
        }
    v.shadowLight = -1;
    // A texture view keeps away from the screen view's shadow map and its cache.
    if (options_.shadows && !v.toTexture)
        for (int i = 0; i < v.lightCount; ++i)
            if (v.lights[i]->type == LightType::Directional && v.lights[i]->shadows) {
                v.shadowLight = i;
                break;
            }
    // Shadow volume: a box in light space around the part of the view that gets shadows.
    v.shadowRadius = std::max(5.0f, options_.shadowDistance * 0.6f);
    if (v.shadowLight >= 0) {
        const Vec3 center = v.camPos + v.camFwd * (options_.shadowDistance * 0.4f);
        v.lightView = Mat4::view(Vec3::zero(), v.lights[v.shadowLight]->transform().rotation());
        v.lightCenter = v.lightView.transformPoint(center);
    }
}

void SceneRenderer::gatherItems() {
    View& v = view_;
    // Past the end of the fog everything is fog colour: nothing there needs drawing.
    const FogSettings& fog = RenderSettings::fog();
    const float fogEnd2 = fog.enabled ? fog.end * fog.end : INFINITY;
    opaque_.clear();
    transparent_.clear();
    casters_.clear();
    stats_->objectsCulled = 0;
    casterSignature_ = 0;
    // Pixels per metre at one metre from the camera, for the size of objects on screen.
    const float fov = view_.camera->fieldOfView;
    const float pixelsAt1m =
        0.5f * static_cast<float>(v.height) / std::tan(clampf(fov, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    const float texelsPerMetre =
        static_cast<float>(std::clamp(quality_.shadowMapSize, 256, 4096)) / (2 * v.shadowRadius);
    // How far along the light a caster's shadow is looked for: the depth of the shadow box.
    const Vec3 shadowReach =
        v.shadowLight >= 0 ? v.lights[v.shadowLight]->transform().forward() * (v.shadowRadius * 2)
                           : Vec3::zero();
    const std::vector<MeshRenderer*>& all = liveRenderers().items;
    for (size_t i = 0; i < all.size(); ++i) {
        // The renderers, their objects and meshes lie all over the heap, and this loop mostly
        // waits for them: ask for the ones a few steps ahead while it works on this one.
        if (i + 8 < all.size()) __builtin_prefetch(all[i + 8]);
        if (i + 4 < all.size()) {
            const MeshRenderer* ahead = all[i + 4];
            const GameObject& go = ahead->gameObject();
            __builtin_prefetch(&go);
            // The transform's world matrix, within its first few cache lines.
            const char* t = reinterpret_cast<const char*>(&go.transform());
            for (int line = 0; line < 4; ++line) __builtin_prefetch(t + line * 64);
            __builtin_prefetch(ahead->mesh.get());
        }
        MeshRenderer* r = all[i];
        if (!((v.layers >> (r->gameObject().layer() & 31)) & 1u)) continue;
        const Mesh* mesh = r->mesh.get();
        if (!mesh || mesh->triangles().empty() || mesh->vertices().empty()) continue;
        const Material* mat = r->material.get();
        Bounds b = r->worldBounds();
        float radius = b.extents.length();
        bool transparent = mat && mat->transparent();
        Vec3 d = b.center - v.camPos;
        float d2 = dot(d, d);
        float dist = std::sqrt(d2);
        // Far away a mesh's coarse version looks the same and costs a fraction.
        const Mesh* authored = mesh;
        mesh = authored->lodFor(radius * pixelsAt1m / std::max(dist, 0.01f));
        bool inShadowMap = false;
        if (v.shadowLight >= 0) {
            // Inside the shadow map's square, or above it towards the light.
            Vec3 lc = v.lightView.transformPoint(b.center) - v.lightCenter;
            const float sr = v.shadowRadius;
            inShadowMap = std::fabs(lc.x) < sr + radius && std::fabs(lc.y) < sr + radius;
            // A caster whose shadow cannot fall anywhere in view is left out of the map: part
            // of the square lies beside or behind the view.
            if (inShadowMap && r->castShadows && !transparent && lc.z < sr * 2 + radius &&
                sweptVisible(v.planes, b.center, b.center + shadowReach, radius)) {
                // Its size in shadow-map texels picks the caster's version: the same for every
                // view, so its shadow does not change as the camera comes closer.
                const Mesh* caster = authored->lodFor(radius * texelsPerMetre);
                casters_.push_back({r, caster, mat, 0, 0});
                uint64_t h = reinterpret_cast<uintptr_t>(r) * 0x9e3779b97f4a7c15ull;
                h ^= (uint64_t(r->transform().version()) << 32) ^ caster->version() ^
                     reinterpret_cast<uintptr_t>(caster);
                casterSignature_ = casterSignature_ * 1099511628211ull + h;
            }
        }
        bool beyondFog = d2 > fogEnd2 && (dist - radius) * (dist - radius) > fogEnd2;
        bool speck = radius * pixelsAt1m < kMinPixels * dist;
        if (beyondFog || speck || !sphereVisible(v.planes, b.center, radius)) {
            ++stats_->objectsCulled;
            continue;
        }
        // Whatever lies outside the shadow map is drawn without the shadow lookup. So is a
        // caster that moved lately when the level keeps maps between redraws: the map it would
        // sample holds it where it was a frame or two ago, and its own stale shadow would lie
        // across it in jagged patches.
        bool stale = false;
        if (inShadowMap && r->castShadows && quality_.shadowRefreshFrames > 1) {
            const uint32_t version = r->transform().version();
            if (version != r->seenMove.version) r->seenMove = {version, time::frameCount()};
            stale = time::frameCount() - r->seenMove.frame <= quality_.shadowRefreshFrames;
        }
        const int key = variantOf(mat, inShadowMap && !stale);
        (transparent ? transparent_ : opaque_)
            .push_back({r, mesh, mat, transparent ? d2 : dist + radius, key,
                        !transparent && !(key & lit::kTextured) && mesh->triangleCount() > 12 &&
                            mesh->vertexCount() <= kMergeMaxVertices &&
                            radius * pixelsAt1m < kBoxPixels * dist});
    }
    auto byState = [](const Item& a, const Item& b) {
        if (a.key != b.key) return a.key < b.key;
        if (int o = batchOrder(a.material, b.material)) return o < 0;
        if (a.material != b.material) return a.material < b.material;
        return a.mesh < b.mesh;
    };
    std::sort(opaque_.begin(), opaque_.end(), byState);
    std::sort(casters_.begin(), casters_.end(),
              [](const Item& a, const Item& b) { return a.mesh < b.mesh; });
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Item& a, const Item& b) { return a.depth > b.depth; });
    stats_->objectsDrawn = static_cast<int>(opaque_.size() + transparent_.size());
    stats_->shadowCasters = static_cast<int>(casters_.size());
}

void SceneRenderer::decideShadow() {
    View& v = view_;
    redrawShadow_ = false;
    if (v.shadowLight < 0) return;
    ensureShadowMap(quality_.shadowMapSize);
    const float sr = v.shadowRadius;
    Vec3 lc = v.lightCenter;
    // Snap to whole texels so the shadow edges do not crawl as the camera moves.
    float texel = 2 * sr / static_cast<float>(shadowSize_);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    const Quat lightRot = v.lights[v.shadowLight]->transform().rotation();
    ShadowCache& c = shadowCache_;
    const bool sameLight = c.valid && std::fabs(dot(c.lightRotation, lightRot)) > 0.99999f;
    const bool unchanged = sameLight && c.size == shadowSize_ && c.casters == casterSignature_ &&
                           c.center.x == lc.x && c.center.y == lc.y && c.center.z == lc.z;
    // Keep the map while nothing moved, and for a few frames while something did: a
    // caster's shadow then trails it by at most that many frames.
    const bool keep = unchanged || (sameLight && c.size == shadowSize_ &&
                                    c.age + 1 < quality_.shadowRefreshFrames &&
                                    distance(c.center, lc) < sr * 0.05f);
    if (keep) {
        if (!unchanged) ++c.age;
        v.shadowMatrix = c.matrix;
        shadowSampled_ = shadowDrawn_;
        return;
    }
    redrawShadow_ = true;
    // Software GL would hold this thread at the first object that samples the new map until
    // its rasterizer threads had filled it; the previous map, drawn a frame or more ago with
    // the matrix kept beside it, is long finished. A moving caster's shadow then trails by
    // the frames since that map, at most the quality level's refresh interval.
    const bool older = pairedShadowMaps(shadowSize_) && c.valid && c.size == shadowSize_;
    const Mat4 olderMatrix = c.matrix;
    lightProj_ = Mat4::orthographic(lc.x - sr, lc.x + sr, lc.y - sr, lc.y + sr, lc.z - sr * 4,
                                    lc.z + sr * 2);
    Mat4 bias;
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    v.shadowMatrix = bias * lightProj_ * v.lightView;
    c = {true, lightRot, lc, casterSignature_, shadowSize_, 0, v.shadowMatrix};
    if (!pairedShadowMaps(shadowSize_)) shadowDrawn_ = 0;  // the only map at this size
    shadowSampled_ = shadowDrawn_;
    if (older) {
        shadowDrawn_ = 1 - shadowDrawn_;
        v.shadowMatrix = olderMatrix;
    }
}

void SceneRenderer::buildStreams() {
    // Small opaque meshes go into the merged streams; the rest are instanced.
    auto small = [](const Item& it) { return it.mesh->vertexCount() <= kMergeMaxVertices; };
    mergedVerts_.clear();
    mergedIdx_.clear();
    merged_.clear();
    casterVerts_.clear();
    casterIdx_.clear();
    bigOpaque_.clear();
    bigCasters_.clear();
    for (const Item& it : opaque_) {
        if (!small(it)) {
            bigOpaque_.push_back(it);
            continue;
        }
        uint32_t first = static_cast<uint32_t>(mergedIdx_.size());
        if (it.box)
            appendBox(it);
        else
            appendMerged(it, false);
        if (!merged_.empty() && merged_.back().key == it.key &&
            batchOrder(merged_.back().material, it.material) == 0) {
            merged_.back().indexCount += static_cast<uint32_t>(mergedIdx_.size()) - first;
            merged_.back().nearest = std::min(merged_.back().nearest, it.depth);
        } else {
            merged_.push_back({it.material, it.key, first,
                               static_cast<uint32_t>(mergedIdx_.size()) - first, it.depth});
        }
    }
    // Near draws first, merged or instanced (the vehicle in front of the camera covers most
    // of the screen): what they cover is rejected by the depth test before it is shaded.
    opaqueDraws_.clear();
    for (size_t i = 0; i < merged_.size(); ++i)
        opaqueDraws_.push_back({merged_[i].nearest, true, static_cast<uint32_t>(i), 1});
    for (size_t i = 0; i < bigOpaque_.size();) {
        size_t j = i + 1;
        float nearest = bigOpaque_[i].depth;
        while (j < bigOpaque_.size() && bigOpaque_[j].mesh == bigOpaque_[i].mesh &&
               bigOpaque_[j].material == bigOpaque_[i].material &&
               bigOpaque_[j].key == bigOpaque_[i].key)
            nearest = std::min(nearest, bigOpaque_[j++].depth);
        opaqueDraws_.push_back(
            {nearest, false, static_cast<uint32_t>(i), static_cast<uint32_t>(j - i)});
        i = j;
    }
    std::sort(opaqueDraws_.begin(), opaqueDraws_.end(),
              [](const OpaqueDraw& a, const OpaqueDraw& b) { return a.nearest < b.nearest; });
    // A mesh drawn once (a vehicle, a building) is drawn with only its faces towards the
    // camera, as the merged stream is; instances of one mesh share its indices.
    facingIdx_.clear();
    for (OpaqueDraw& d : opaqueDraws_) {
        if (d.merged || d.count != 1 || orDefault(bigOpaque_[d.first].material).doubleSided)
            continue;
        d.faced = true;
        d.facingFirst = static_cast<uint32_t>(facingIdx_.size());
        appendFacing(bigOpaque_[d.first], facingIdx_);
        d.facingCount = static_cast<uint32_t>(facingIdx_.size()) - d.facingFirst;
    }
    if (!facingIdx_.empty())
        streamUpload(GL_ELEMENT_ARRAY_BUFFER, facingIbo_, facingIboCap_, facingIdx_.data(),
                     facingIdx_.size() * sizeof(uint32_t));
    if (!redrawShadow_) casters_.clear();
    for (const Item& it : casters_) {
        if (small(it))
            appendMerged(it, true);
        else
            bigCasters_.push_back(it);
    }

    // Instance data of the instanced draws: opaque, then transparent, then shadow casters.
    const size_t total = bigOpaque_.size() + transparent_.size() + bigCasters_.size();
    instances_.resize(total * kInstanceFloats);
    size_t k = 0;
    for (auto* list : {&bigOpaque_, &transparent_, &bigCasters_})
        for (const Item& it : *list)
            writeInstance(*it.renderer, &instances_[kInstanceFloats * k++]);

    if (total > 0)
        streamUpload(GL_ARRAY_BUFFER, instanceVbo_, instanceCapacity_, instances_.data(),
                     instances_.size() * sizeof(float));
    if (!merged_.empty()) {
        glBindVertexArray(mergedVao_);
        streamUpload(GL_ARRAY_BUFFER, mergedVbo_, mergedVboCap_, mergedVerts_.data(),
                     mergedVerts_.size() * sizeof(float));
        streamUpload(GL_ELEMENT_ARRAY_BUFFER, mergedIbo_, mergedIboCap_, mergedIdx_.data(),
                     mergedIdx_.size() * sizeof(uint32_t));
    }
    if (!casterIdx_.empty()) {
        glBindVertexArray(casterVao_);
        streamUpload(GL_ARRAY_BUFFER, casterVbo_, casterVboCap_, casterVerts_.data(),
                     casterVerts_.size() * sizeof(float));
        streamUpload(GL_ELEMENT_ARRAY_BUFFER, casterIbo_, casterIboCap_, casterIdx_.data(),
                     casterIdx_.size() * sizeof(uint32_t));
    }
    glBindVertexArray(0);
}

void SceneRenderer::gatherParticles() {
    particles_.clear();
    particleRanges_.clear();
    for (ParticleSystem* ps : liveParticles().items) {
        if (!((view_.layers >> (ps->gameObject().layer() & 31)) & 1u)) continue;
        int n = ps->particleCount();
        if (n <= 0) continue;
        const Particle* p = ps->particles();
        const bool local = ps->simulationSpace == SimulationSpace::Local;
        const Mat4& m = ps->transform().localToWorld();
        float stretch = ps->renderMode == ParticleRenderMode::Stretched
                            ? std::max(0.0f, ps->lengthScale)
                            : 0.0f;
        int first = static_cast<int>(particles_.size() / kParticleFloats);
        for (int i = 0; i < n; ++i) {
            Vec3 pos = local ? m.transformPoint(p[i].position) : p[i].position;
            Vec3 vel = local ? m.transformVector(p[i].velocity) : p[i].velocity;
            particles_.insert(
                particles_.end(),
                {pos.x, pos.y, pos.z, p[i].size, p[i].color.r, p[i].color.g, p[i].color.b,
                 p[i].color.a, vel.x, vel.y, vel.z, stretch > 0 ? std::max(stretch, 1e-4f) : 0.0f});
        }
        particleRanges_.push_back({ps, first, n});
    }
    if (particleRanges_.empty()) return;
    glBindVertexArray(particleVao_);
    streamUpload(GL_ARRAY_BUFFER, particleVbo_, particleCapacity_, particles_.data(),
                 particles_.size() * sizeof(float));
    glBindVertexArray(0);
}

}  // namespace wf::render::detail
