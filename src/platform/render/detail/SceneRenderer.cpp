#include "platform/render/detail/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/detail/GlContext.h"
#include "platform/render/detail/Live.h"
#include "platform/render/detail/Shaders.h"

namespace wf::render::detail {
namespace {

constexpr int kInstanceFloats = 28;  // model matrix + 3 normal-matrix columns as vec4
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);
constexpr int kParticleFloats = 12;
constexpr GLsizei kParticleStride = kParticleFloats * sizeof(float);
constexpr int kVertexFloats = 12;  // position 3, normal 3, colour 4, uv 2
constexpr GLsizei kVertexStride = kVertexFloats * sizeof(float);

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

const Material& defaultMaterial() {
    static const Material m;
    return m;
}

GLuint compile(GLenum type, const char* body, const char* name) {
    std::string src = epoxy_is_desktop_gl() ? "#version 330 core\n"
                                            : "#version 300 es\nprecision highp float;\n"
                                              "precision highp int;\n";
    src += body;
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log::error(std::string("render: shader ") + name + " does not compile: " + buf);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, const char* name) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, name), f = compile(GL_FRAGMENT_SHADER, fs, name);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        log::error(std::string("render: program ") + name + " does not link: " + buf);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

struct Plane {
    float a, b, c, d;
};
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
bool sphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (planes[i].a * c.x + planes[i].b * c.y + planes[i].c * c.z + planes[i].d < -r)
            return false;
    return true;
}

void setMat(GLint loc, const Mat4& m) {
    glUniformMatrix4fv(loc, 1, GL_FALSE, m.m);
}
void setColor3(GLint loc, Color c) {
    glUniform3f(loc, c.r, c.g, c.b);
}

}  // namespace

bool SceneRenderer::init(const RenderOptions& options) {
    options_ = options;
    litProgram_ = link(shaders::kLitVertex, shaders::kLitFragment, "lit");
    depthProgram_ = link(shaders::kDepthVertex, shaders::kDepthFragment, "depth");
    skyProgram_ = link(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
    particleProgram_ = link(shaders::kParticleVertex, shaders::kParticleFragment, "particles");
    if (!litProgram_ || !depthProgram_ || !skyProgram_ || !particleProgram_) return false;

    auto loc = [&](const char* n) { return glGetUniformLocation(litProgram_, n); };
    lit_ = {loc("uViewProj"),  loc("uShadowMatrix"), loc("uTiling"),      loc("uColor"),
            loc("uEmission"),  loc("uFlags"),        loc("uSpecular"),    loc("uRim"),
            loc("uTex"),       loc("uShadowMap"),    loc("uShadowLight"), loc("uAmbient"),
            loc("uCameraPos"), loc("uLightCount"),   loc("uLightDir"),    loc("uLightColor"),
            loc("uLightPos"),  loc("uFog"),          loc("uFogColor")};
    glUseProgram(litProgram_);
    glUniform1i(lit_.tex, 0);
    glUniform1i(lit_.shadowMap, 1);
    glUseProgram(particleProgram_);
    glUniform1i(glGetUniformLocation(particleProgram_, "uTex"), 0);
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
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(10 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergedIbo_);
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
    if (options_.shadows) ensureShadowMap(std::clamp(options_.shadowMapSize, 256, 4096));
    return true;
}

void SceneRenderer::shutdown() {
    for (GLuint p : {litProgram_, depthProgram_, skyProgram_, particleProgram_})
        if (p) glDeleteProgram(p);
    litProgram_ = depthProgram_ = skyProgram_ = particleProgram_ = 0;
    GLuint vaos[] = {emptyVao_, particleVao_, mergedVao_, casterVao_};
    glDeleteVertexArrays(4, vaos);
    GLuint bufs[] = {instanceVbo_, particleVbo_, mergedVbo_, mergedIbo_, casterVbo_, casterIbo_};
    glDeleteBuffers(6, bufs);
    mergedVao_ = casterVao_ = mergedVbo_ = mergedIbo_ = casterVbo_ = casterIbo_ = 0;
    mergedVboCap_ = mergedIboCap_ = casterVboCap_ = casterIboCap_ = 0;
    GLuint texs[] = {whiteTex_, shadowTex_};
    glDeleteTextures(2, texs);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    emptyVao_ = particleVao_ = instanceVbo_ = particleVbo_ = whiteTex_ = shadowTex_ = shadowFbo_ =
        0;
    instanceCapacity_ = particleCapacity_ = 0;
    shadowSize_ = 0;
}

void SceneRenderer::ensureShadowMap(int size) {
    if (shadowSize_ == size) return;
    if (!shadowTex_) glGenTextures(1, &shadowTex_);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log::error("render: the shadow map framebuffer is incomplete; shadows are off");
        options_.shadows = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize_ = size;
}

bool SceneRenderer::uploadMesh(const Mesh& m) {
    Mesh::Gpu& g = m.gpu();
    uint64_t live = liveContext();
    if (g.context != live) g = Mesh::Gpu{};  // names of a context that is gone are forgotten
    if (g.vao && g.version == m.version()) return g.indexCount > 0;
    g.context = live;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, (void*)0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(10 * sizeof(float)));
        for (GLuint i = 4; i < 11; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribDivisor(i, 1);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }

    // Interleave; arrays shorter than the vertex array fall back to neutral values.
    const auto& pos = m.vertices();
    const auto& nrm = m.normals();
    const auto& col = m.colors();
    const auto& uv = m.uv();
    const size_t n = pos.size();
    vertexScratch_.resize(n * kVertexFloats);
    const bool hasN = nrm.size() >= n, hasC = col.size() >= n, hasUv = uv.size() >= n;
    for (size_t i = 0; i < n; ++i) {
        float* v = &vertexScratch_[i * kVertexFloats];
        v[0] = pos[i].x;
        v[1] = pos[i].y;
        v[2] = pos[i].z;
        Vec3 nn = hasN ? nrm[i] : Vec3::up();
        v[3] = nn.x;
        v[4] = nn.y;
        v[5] = nn.z;
        Color c = hasC ? col[i] : Color::white();
        v[6] = c.r;
        v[7] = c.g;
        v[8] = c.b;
        v[9] = c.a;
        Vec2 t = hasUv ? uv[i] : Vec2{};
        v[10] = t.x;
        v[11] = t.y;
    }
    const auto& tri = m.triangles();
    indexScratch_.clear();
    size_t dropped = 0;
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        if (tri[i] >= n || tri[i + 1] >= n || tri[i + 2] >= n) {
            ++dropped;
            continue;
        }
        indexScratch_.insert(indexScratch_.end(), {tri[i], tri[i + 1], tri[i + 2]});
    }
    if (dropped)
        log::error("render: mesh '" + m.assetPath() + "' has " + std::to_string(dropped) +
                   " triangles with vertex indices out of range; they are not drawn");

    size_t vbytes = vertexScratch_.size() * sizeof(float);
    if (vbytes > g.vboCapacity) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), vertexScratch_.data(),
                     GL_DYNAMIC_DRAW);
        g.vboCapacity = vbytes;
    } else if (vbytes) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertexScratch_.data());
    }
    size_t ibytes = indexScratch_.size() * sizeof(uint32_t);
    if (ibytes > g.iboCapacity) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), indexScratch_.data(),
                     GL_DYNAMIC_DRAW);
        g.iboCapacity = ibytes;
    } else if (ibytes) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes),
                        indexScratch_.data());
    }
    g.indexCount = static_cast<uint32_t>(indexScratch_.size());
    g.version = m.version();
    return g.indexCount > 0;
}

void SceneRenderer::writeInstance(const MeshRenderer& r, float* out) const {
    const Mat4& m = r.transform().localToWorld();
    std::copy(m.m, m.m + 16, out);
    // Normal matrix = inverse transpose of the upper 3x3: the cofactor columns over the
    // determinant (the sign keeps mirrored objects lit from the right side).
    Vec3 a0{m.m[0], m.m[1], m.m[2]}, a1{m.m[4], m.m[5], m.m[6]}, a2{m.m[8], m.m[9], m.m[10]};
    Vec3 c0 = cross(a1, a2), c1 = cross(a2, a0), c2 = cross(a0, a1);
    float det = dot(a0, c0);
    if (std::fabs(det) < 1e-12f) {
        c0 = a0;
        c1 = a1;
        c2 = a2;
        det = 1;
    }
    float inv = 1.0f / det;
    Vec3 cols[3] = {c0 * inv, c1 * inv, c2 * inv};
    for (int i = 0; i < 3; ++i) {
        out[16 + i * 4 + 0] = cols[i].x;
        out[16 + i * 4 + 1] = cols[i].y;
        out[16 + i * 4 + 2] = cols[i].z;
        out[16 + i * 4 + 3] = 0;
    }
}

void SceneRenderer::bindInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint i = 0; i < 7; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              (void*)(first * kInstanceStride + i * 4 * sizeof(float)));
}

void SceneRenderer::applyMaterial(const Material* mat) {
    if (materialBound_ && mat == boundMaterial_) return;
    materialBound_ = true;
    boundMaterial_ = mat;
    const Material& m = mat ? *mat : defaultMaterial();
    glUniform4f(lit_.color, m.color.r, m.color.g, m.color.b, m.color.a);
    setColor3(lit_.emission, m.emission);
    int flags = 4;  // receive shadows; refined per renderer below
    GLuint tex = m.texture ? static_cast<GLuint>(m.texture->nativeHandle()) : 0;
    if (tex) flags |= 1;
    if (m.unlit) flags |= 2;
    if (m.doubleSided) flags |= 8;
    glUniform1i(lit_.flags, flags);
    glUniform1f(lit_.specular, m.specular);
    glUniform1f(lit_.rim, m.rim);
    glUniform2f(lit_.tiling, m.tiling.x, m.tiling.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTex_);
    if (m.doubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    switch (m.blend) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glDepthMask(GL_FALSE);
            break;
    }
}

void SceneRenderer::drawSky(const Camera& cam) {
    const Transform& t = cam.transform();
    float ty = std::tan(clampf(cam.fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    float tx = ty * cam.aspect();
    Vec3 r = t.right() * tx, u = t.up() * ty, f = t.forward();
    glUseProgram(skyProgram_);
    glUniform3f(glGetUniformLocation(skyProgram_, "uRight"), r.x, r.y, r.z);
    glUniform3f(glGetUniformLocation(skyProgram_, "uUp"), u.x, u.y, u.z);
    glUniform3f(glGetUniformLocation(skyProgram_, "uForward"), f.x, f.y, f.z);
    setColor3(glGetUniformLocation(skyProgram_, "uHorizon"), cam.backgroundColor);
    setColor3(glGetUniformLocation(skyProgram_, "uZenith"), RenderSettings::skyZenithColor());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::drawParticles(const Camera& cam, const Mat4& viewProj, FrameStats& stats) {
    auto t0 = Clock::now();
    particles_.clear();
    particleRanges_.clear();
    for (ParticleSystem* ps : liveParticles().items) {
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
    stats.cpuMs += msSince(t0);
    if (particleRanges_.empty()) return;

    glBindVertexArray(particleVao_);
    size_t bytes = particles_.size() * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    if (bytes > particleCapacity_) particleCapacity_ = std::max(bytes, particleCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particles_.data());

    const Transform& ct = cam.transform();
    Vec3 r = ct.right(), u = ct.up(), cp = ct.position();
    glUseProgram(particleProgram_);
    setMat(glGetUniformLocation(particleProgram_, "uViewProj"), viewProj);
    glUniform3f(glGetUniformLocation(particleProgram_, "uCamRight"), r.x, r.y, r.z);
    glUniform3f(glGetUniformLocation(particleProgram_, "uCamUp"), u.x, u.y, u.z);
    glUniform3f(glGetUniformLocation(particleProgram_, "uCameraPos"), cp.x, cp.y, cp.z);
    GLint tintLoc = glGetUniformLocation(particleProgram_, "uTint");
    GLint hasTexLoc = glGetUniformLocation(particleProgram_, "uHasTex");
    glBindVertexArray(particleVao_);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    for (const ParticleRange& pr : particleRanges_) {
        const auto* ps = static_cast<const ParticleSystem*>(pr.system);
        const Material* mat = ps->material.get();
        Color tint = mat ? mat->color : Color::white();
        GLuint tex = (mat && mat->texture) ? static_cast<GLuint>(mat->texture->nativeHandle()) : 0;
        glUniform4f(tintLoc, tint.r, tint.g, tint.b, tint.a);
        glUniform1i(hasTexLoc, tex ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTex_);
        if (mat && mat->blend == BlendMode::Additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (GLuint i = 0; i < 3; ++i)
            glVertexAttribPointer(
                i, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                (void*)(static_cast<size_t>(pr.first) * kParticleStride + i * 4 * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, pr.count);
        ++stats.drawCalls;
        stats.particlesDrawn += pr.count;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

namespace {
// Meshes up to this size are merged per material into one pre-transformed stream each frame:
// software GL pays per instance and per draw, and a level is hundreds of crates of a few dozen
// vertices. Larger meshes (vehicles, ground) keep their own buffers and are instanced.
constexpr size_t kMergeMaxVertices = 512;

// The merged stream is already in world space: the per-instance matrices read identity.
void identityInstance() {
    glVertexAttrib4f(4, 1, 0, 0, 0);
    glVertexAttrib4f(5, 0, 1, 0, 0);
    glVertexAttrib4f(6, 0, 0, 1, 0);
    glVertexAttrib4f(7, 0, 0, 0, 1);
    glVertexAttrib4f(8, 1, 0, 0, 0);
    glVertexAttrib4f(9, 0, 1, 0, 0);
    glVertexAttrib4f(10, 0, 0, 1, 0);
}

void normalMatrix(const Mat4& m, Vec3 out[3]) {
    Vec3 a0{m.m[0], m.m[1], m.m[2]}, a1{m.m[4], m.m[5], m.m[6]}, a2{m.m[8], m.m[9], m.m[10]};
    Vec3 c0 = cross(a1, a2), c1 = cross(a2, a0), c2 = cross(a0, a1);
    float det = dot(a0, c0);
    if (std::fabs(det) < 1e-12f) {
        out[0] = a0;
        out[1] = a1;
        out[2] = a2;
        return;
    }
    float inv = 1.0f / det;
    out[0] = c0 * inv;
    out[1] = c1 * inv;
    out[2] = c2 * inv;
}

void streamUpload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);  // orphan
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}
}  // namespace

void SceneRenderer::appendMerged(const Item& it, bool depthOnly) {
    const Mesh& mesh = *it.mesh;
    const Mat4& m = it.renderer->transform().localToWorld();
    std::vector<float>& out = depthOnly ? casterVerts_ : mergedVerts_;
    std::vector<uint32_t>& idx = depthOnly ? casterIdx_ : mergedIdx_;
    const size_t stride = depthOnly ? 3 : kVertexFloats;
    const uint32_t base = static_cast<uint32_t>(out.size() / stride);
    const auto& pos = mesh.vertices();
    const size_t n = pos.size();
    if (depthOnly) {
        for (size_t i = 0; i < n; ++i) {
            Vec3 p = m.transformPoint(pos[i]);
            out.insert(out.end(), {p.x, p.y, p.z});
        }
    } else {
        Vec3 nm[3];
        normalMatrix(m, nm);
        const auto& nrm = mesh.normals();
        const auto& col = mesh.colors();
        const auto& uv = mesh.uv();
        const bool hasN = nrm.size() >= n, hasC = col.size() >= n, hasUv = uv.size() >= n;
        for (size_t i = 0; i < n; ++i) {
            Vec3 p = m.transformPoint(pos[i]);
            Vec3 a = hasN ? nrm[i] : Vec3::up();
            Vec3 q = nm[0] * a.x + nm[1] * a.y + nm[2] * a.z;
            Color c = hasC ? col[i] : Color::white();
            Vec2 t = hasUv ? uv[i] : Vec2{};
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, c.r, c.g, c.b, c.a, t.x, t.y});
        }
    }
    const auto& tri = mesh.triangles();
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        if (tri[i] >= n || tri[i + 1] >= n || tri[i + 2] >= n) continue;  // logged at upload
        idx.insert(idx.end(), {base + tri[i], base + tri[i + 1], base + tri[i + 2]});
    }
}

void SceneRenderer::draw(uint32_t framebuffer, int w, int h, FrameStats& stats) {
    Camera* cam = Camera::main();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, w, h);
    if (!cam) {
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    auto t0 = Clock::now();
    const Mat4 viewProj = cam->viewProjection();
    const Vec3 camPos = cam->transform().position();
    const Vec3 camFwd = cam->transform().forward();
    Plane planes[6];
    frustumPlanes(viewProj, planes);

    // Lights: directional ones first, at most four.
    Light* lights[4];
    int lightCount = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (Light* l : liveLights().items) {
            bool dir = l->type == LightType::Directional;
            if ((pass == 0) != dir || lightCount == 4) continue;
            lights[lightCount++] = l;
        }
    int shadowLight = -1;
    if (options_.shadows)
        for (int i = 0; i < lightCount; ++i)
            if (lights[i]->type == LightType::Directional && lights[i]->shadows) {
                shadowLight = i;
                break;
            }

    // Shadow volume: a box in light space around the part of the view that gets shadows.
    const float shadowRadius = std::max(5.0f, options_.shadowDistance * 0.6f);
    const Vec3 shadowCenter = camPos + camFwd * (options_.shadowDistance * 0.4f);
    Mat4 lightView;
    Vec3 lightCenter;
    if (shadowLight >= 0) {
        lightView = Mat4::view(Vec3::zero(), lights[shadowLight]->transform().rotation());
        lightCenter = lightView.transformPoint(shadowCenter);
    }
    // Past the end of the fog everything is fog colour: nothing there needs drawing.
    const FogSettings& fog = RenderSettings::fog();
    const float fogEnd2 = fog.enabled ? fog.end * fog.end : INFINITY;

    // Gather and cull.
    opaque_.clear();
    transparent_.clear();
    casters_.clear();
    stats.objectsCulled = 0;
    for (MeshRenderer* r : liveRenderers().items) {
        const Mesh* mesh = r->mesh.get();
        if (!mesh || mesh->triangles().empty() || mesh->vertices().empty()) continue;
        const Material* mat = r->material.get();
        Bounds b = r->worldBounds();
        float radius = b.extents.length();
        bool transparent = mat && mat->transparent();
        if (shadowLight >= 0 && r->castShadows && !transparent) {
            // Inside the shadow map's square, or above it towards the light.
            Vec3 lc = lightView.transformPoint(b.center) - lightCenter;
            if (std::fabs(lc.x) < shadowRadius + radius &&
                std::fabs(lc.y) < shadowRadius + radius && lc.z < shadowRadius * 2 + radius)
                casters_.push_back({r, mesh, mat, 0});
        }
        Vec3 d = b.center - camPos;
        float d2 = dot(d, d);
        bool beyondFog =
            d2 > fogEnd2 && (std::sqrt(d2) - radius) * (std::sqrt(d2) - radius) > fogEnd2;
        if (beyondFog || !sphereVisible(planes, b.center, radius)) {
            ++stats.objectsCulled;
            continue;
        }
        (transparent ? transparent_ : opaque_).push_back({r, mesh, mat, d2});
    }
    auto byState = [](const Item& a, const Item& b) {
        if (a.material != b.material) return a.material < b.material;
        return a.mesh < b.mesh;
    };
    std::sort(opaque_.begin(), opaque_.end(), byState);
    std::sort(casters_.begin(), casters_.end(),
              [](const Item& a, const Item& b) { return a.mesh < b.mesh; });
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Item& a, const Item& b) { return a.depth > b.depth; });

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
        appendMerged(it, false);
        if (!merged_.empty() && merged_.back().material == it.material)
            merged_.back().indexCount += static_cast<uint32_t>(mergedIdx_.size()) - first;
        else
            merged_.push_back(
                {it.material, first, static_cast<uint32_t>(mergedIdx_.size()) - first});
    }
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
    stats.objectsDrawn = static_cast<int>(opaque_.size() + transparent_.size());
    stats.shadowCasters = static_cast<int>(casters_.size());
    stats.cpuMs += msSince(t0);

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

    glFrontFace(GL_CW);  // clockwise front faces, the world's left-handed winding
    glCullFace(GL_BACK);

    // Shadow pass.
    Mat4 shadowMatrix;
    if (shadowLight >= 0) {
        ensureShadowMap(std::clamp(options_.shadowMapSize, 256, 4096));
        Vec3 lc = lightCenter;
        // Snap to whole texels so the shadow edges do not crawl as the camera moves.
        float texel = 2 * shadowRadius / shadowSize_;
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        Mat4 lightProj = Mat4::orthographic(lc.x - shadowRadius, lc.x + shadowRadius,
                                            lc.y - shadowRadius, lc.y + shadowRadius,
                                            lc.z - shadowRadius * 4, lc.z + shadowRadius * 2);
        Mat4 lightVP = lightProj * lightView;
        Mat4 bias;
        bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
        bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
        shadowMatrix = bias * lightVP;

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, shadowSize_, shadowSize_);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glDisable(GL_CULL_FACE);  // thin and open meshes cast from both sides
        glUseProgram(depthProgram_);
        setMat(glGetUniformLocation(depthProgram_, "uViewProj"), lightVP);
        if (!casterIdx_.empty()) {
            glBindVertexArray(casterVao_);
            streamUpload(GL_ARRAY_BUFFER, casterVbo_, casterVboCap_, casterVerts_.data(),
                         casterVerts_.size() * sizeof(float));
            streamUpload(GL_ELEMENT_ARRAY_BUFFER, casterIbo_, casterIboCap_, casterIdx_.data(),
                         casterIdx_.size() * sizeof(uint32_t));
            identityInstance();
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(casterIdx_.size()), GL_UNSIGNED_INT,
                           nullptr);
            ++stats.drawCalls;
        }
        size_t base = bigOpaque_.size() + transparent_.size();
        for (size_t i = 0; i < bigCasters_.size();) {
            size_t j = i + 1;
            while (j < bigCasters_.size() && bigCasters_[j].mesh == bigCasters_[i].mesh) ++j;
            if (uploadMesh(*bigCasters_[i].mesh)) {
                glBindVertexArray(bigCasters_[i].mesh->gpu().vao);
                bindInstances(base + i);
                glDrawElementsInstanced(GL_TRIANGLES,
                                        static_cast<GLsizei>(bigCasters_[i].mesh->gpu().indexCount),
                                        GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
                ++stats.drawCalls;
            }
            i = j;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, w, h);
    }

    // Background.
    Color bg = cam->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Opaque and transparent objects.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(litProgram_);
    setMat(lit_.viewProj, viewProj);
    setMat(lit_.shadowMatrix, shadowMatrix);
    setColor3(lit_.ambient, RenderSettings::ambientSkyColor());
    glUniform3f(lit_.cameraPos, camPos.x, camPos.y, camPos.z);
    float ldir[16] = {}, lcol[16] = {}, lpos[16] = {};
    for (int i = 0; i < lightCount; ++i) {
        const Light& l = *lights[i];
        Vec3 d = l.transform().forward(), p = l.transform().position();
        ldir[i * 4 + 0] = d.x;
        ldir[i * 4 + 1] = d.y;
        ldir[i * 4 + 2] = d.z;
        ldir[i * 4 + 3] = l.type == LightType::Point ? 1.0f : 0.0f;
        lcol[i * 4 + 0] = l.color.r * l.intensity;
        lcol[i * 4 + 1] = l.color.g * l.intensity;
        lcol[i * 4 + 2] = l.color.b * l.intensity;
        lcol[i * 4 + 3] = l.range;
        lpos[i * 4 + 0] = p.x;
        lpos[i * 4 + 1] = p.y;
        lpos[i * 4 + 2] = p.z;
    }
    glUniform1i(lit_.lightCount, lightCount);
    glUniform4fv(lit_.lightDir, 4, ldir);
    glUniform4fv(lit_.lightColor, 4, lcol);
    glUniform4fv(lit_.lightPos, 4, lpos);
    glUniform1i(lit_.shadowLight, shadowLight);
    glUniform4f(lit_.fog, fog.start, fog.end, fog.enabled ? 1.0f : 0.0f, 0);
    setColor3(lit_.fogColor, fog.color);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    materialBound_ = false;

    if (!merged_.empty()) {
        glBindVertexArray(mergedVao_);
        identityInstance();
        for (const Merged& mg : merged_) {
            applyMaterial(mg.material);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mg.indexCount), GL_UNSIGNED_INT,
                           (void*)(static_cast<size_t>(mg.firstIndex) * sizeof(uint32_t)));
            ++stats.drawCalls;
        }
    }
    auto drawRun = [&](const std::vector<Item>& list, size_t base, bool batch) {
        for (size_t i = 0; i < list.size();) {
            size_t j = i + 1;
            if (batch)
                while (j < list.size() && list[j].mesh == list[i].mesh &&
                       list[j].material == list[i].material)
                    ++j;
            const Item& it = list[i];
            if (uploadMesh(*it.mesh)) {
                applyMaterial(it.material);
                glBindVertexArray(it.mesh->gpu().vao);
                bindInstances(base + i);
                glDrawElementsInstanced(GL_TRIANGLES,
                                        static_cast<GLsizei>(it.mesh->gpu().indexCount),
                                        GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
                ++stats.drawCalls;
            }
            i = j;
        }
    };
    drawRun(bigOpaque_, 0, true);
    // The sky after the opaque objects: the depth test skips every pixel they cover.
    if (!cam->solidColor) {
        drawSky(*cam);
        glUseProgram(litProgram_);
        materialBound_ = false;
    }
    drawRun(transparent_, bigOpaque_.size(), false);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);

    drawParticles(*cam, viewProj, stats);

    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace wf::render::detail
