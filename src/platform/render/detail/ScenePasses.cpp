/*
 * Turns the frame's prepared draw lists into GL calls: shadow casters, opaque meshes, sky,
 * transparent meshes and particles. The passes work from the view in view_ and do nothing while
 * active_ is false. The sky pass clears colour and depth, so it has to come before the opaque
 * pass, which in turn hands over the lit uniforms that the transparent pass reuses. Material state
 * is cached between draws; a pass that binds its own program tells lit_, and the mesh passes drop
 * the cached material before their first draw.
 */
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/detail/SceneLayout.h"
#include "platform/render/detail/SceneRenderer.h"

namespace wf::render::detail {
namespace {

// Stands in for a null material, so callers can read its fields without a check. One shared
// instance lasts for the whole run.
const Material& defaultMaterial() {
    static const Material m;
    return m;
}
// No transpose: Mat4 is already column-major, with the translation in elements 12 to 14.
void setMat(GLint loc, const Mat4& m) {
    glUniformMatrix4fv(loc, 1, GL_FALSE, m.m);
}
void setColor3(GLint loc, Color c) {
    glUniform3f(loc, c.r, c.g, c.b);
}

}  // namespace

// Brings the shadow textures in line with the requested size and the softness setting. A change of
// softness only resets the filters; a change of size also allocates new storage, attaches it and
// discards the cached shadow. The size is clamped first, so a request for 100 gives 256 and does
// not reallocate on every call.
void SceneRenderer::ensureShadowMap(int size) {
    size = std::clamp(size, 256, 4096);
    const bool soft = quality_.softShadows;
    if (shadowSize_ == size && shadowSoft_ == soft) return;
    if (!shadowTex_[0]) glGenTextures(2, shadowTex_);
    if (!shadowFbo_[0]) glGenFramebuffers(2, shadowFbo_);
    // Linear filtering of the depth comparison gives soft 2x2 edges in one lookup; nearest
    // costs a quarter of the texel reads.
    const GLint filter = soft ? GL_LINEAR : GL_NEAREST;
    const bool resize = shadowSize_ != size;
    // The second map only where frames sample the one before (see decideShadow).
    const int maps = pairedShadowMaps(size) ? 2 : 1;
    for (int i = 0; i < maps; ++i) {
        glBindTexture(GL_TEXTURE_2D, shadowTex_[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        if (!resize) continue;
        // 16 bits resolve 4 mm over the light's depth range, finer than the bias: half the
        // memory of 24 (stored in 32) and no slower to draw or sample.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Lookups return the result of a depth comparison instead of the depth: lit where the
        // reference is not farther than the stored value.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_[i],
                               0);
        // The framebuffer has depth and no colour attachment, so colour drawing and reading are
        // both turned off.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::error("render: the shadow map framebuffer is incomplete; shadows are off");
            options_.shadows = false;
        }
    }
    shadowSoft_ = soft;
    if (!resize) return;
    // The loop left a shadow framebuffer bound; drawing goes back to the view's own target.
    glBindFramebuffer(GL_FRAMEBUFFER, view_.framebuffer);
    shadowSize_ = size;
    // The new storage has undefined contents, so a shadow drawn earlier must not be reused.
    shadowCache_.valid = false;
}

// Points attributes 4 to 10 of the bound vertex array at instance `first`, since the instanced
// draws used here take no starting instance. The caller must bind the mesh's array beforehand,
// because the pointers are recorded in it. With 112 bytes per instance and 16 per attribute,
// instance 2 puts attribute 5 at byte 2 * 112 + 16 = 240.
void SceneRenderer::bindInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint i = 0; i < 7; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              (void*)(first * kInstanceStride + i * 4 * sizeof(float)));
}

// Picks the lit:: flags for a draw. A texture without a GL handle counts as none. Unlit returns
// early, so the shadow and double-sided flags do not split it into further variants: unlit and
// textured is 8 + 1 = 9, while lit, textured, double-sided and shadowed is 1 + 4 + 2 = 7.
int SceneRenderer::variantOf(const Material* mat, bool shadowed) const {
    const Material& m = mat ? *mat : defaultMaterial();
    int key = 0;
    if (m.texture && m.texture->nativeHandle()) key |= lit::kTextured;
    if (m.unlit) return key | lit::kUnlit;
    if (m.doubleSided) key |= lit::kDoubleSided;
    if (shadowed && view_.shadowLight >= 0) key |= lit::kShadowed;
    return key;
}

// Binds the program variant and sets the GL state the material asks for. The program and its
// uniforms are requested on every call, because the same material can come with another key or
// with baked vertices. The texture, culling and blending below depend on the material alone and
// are skipped when it repeats.
void SceneRenderer::applyMaterial(const Material* mat, int key, bool baked) {
    const Material& m = mat ? *mat : defaultMaterial();
    lit_.use(key);
    lit_.setMaterial(m, baked);
    // The flag is separate from the pointer because null is a valid material here, meaning the
    // default one.
    if (materialBound_ && mat == boundMaterial_) return;
    materialBound_ = true;
    boundMaterial_ = mat;
    GLuint tex = m.texture ? static_cast<GLuint>(m.texture->nativeHandle()) : 0;
    glActiveTexture(GL_TEXTURE0);
    // With no usable texture the white one is bound, so unit 0 does not keep the previous
    // material's image.
    glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTex_);
    // Blending two mip levels doubles the texel reads of every textured pixel, and choosing
    // a level at all costs every pixel too.
    glBindSampler(
        0, tex && m.texture->smooth() ? samplers_[static_cast<int>(quality_.textureFilter)] : 0);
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
            // Blended surfaces test depth but do not write it, so they do not hide what is drawn
            // behind them later.
            glDepthMask(GL_FALSE);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glDepthMask(GL_FALSE);
            break;
    }
}

// Draws items [first, end) of the list in one call. They must share mesh, material and key, as
// those are taken from the first. `base` is where the list starts in the instance buffer. `facing`
// replaces the mesh's indices with a list already stripped of faces turned away; that list is
// worked out for one object's transform, so it draws a single instance.
void SceneRenderer::drawInstanced(const std::vector<Item>& list, size_t base, size_t first,
                                  size_t end, const OpaqueDraw* facing) {
    const Item& it = list[first];
    // The upload comes first: it creates the vertex array and sets the index count read below, and
    // returns false for a mesh with no valid triangles.
    if (!uploadMesh(*it.mesh) || (facing && facing->facingCount == 0)) return;
    applyMaterial(it.material, it.key);
    glBindVertexArray(it.mesh->gpu().vao);
    bindInstances(base + first);
    if (facing) {
        // The facing indices stand in for the mesh's own for this draw; its array keeps its
        // own for every other.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, facingIbo_);
        glDrawElementsInstanced(
            GL_TRIANGLES, static_cast<GLsizei>(facing->facingCount), GL_UNSIGNED_INT,
            (void*)(static_cast<size_t>(facing->facingFirst) * sizeof(uint32_t)), 1);
        // The element buffer binding belongs to the vertex array, so leaving the facing buffer
        // there would give the mesh's next draw the wrong indices.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, it.mesh->gpu().ibo);
    } else {
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(it.mesh->gpu().indexCount),
                                GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - first));
    }
    ++stats_->drawCalls;
    stats_->vertices += static_cast<int>(it.mesh->vertexCount() * (end - first));
}

// ---- shadow -----------------------------------------------------------------------------------

void SceneRenderer::shadowPass() {
    View& v = view_;
    // When no redraw is due, the map keeps its earlier contents and the lit passes go on sampling
    // it.
    if (!active_ || v.shadowLight < 0 || !redrawShadow_) return;
    Mat4 lightVP = lightProj_ * v.lightView;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[shadowDrawn_]);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Cleared before the scissor is enabled, since the scissor limits clears too and the outer
    // ring has to reach the far depth. Depth writes must be on for the same call.
    glClear(GL_DEPTH_BUFFER_BIT);
    // Casters stay off the outermost texels: sampling clamps to that cleared ring, so whatever
    // lies outside the map reads as lit.
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 1, shadowSize_ - 2, shadowSize_ - 2);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on steep slopes, so that surfaces do not
    // shadow themselves.
    glPolygonOffset(1.5f, 3.0f);
    glDisable(GL_CULL_FACE);  // thin and open meshes cast from both sides
    glUseProgram(depthProgram_);
    lit_.released();
    setMat(depth_.viewProj, lightVP);
    if (!casterIdx_.empty()) {
        glBindVertexArray(casterVao_);
        identityInstance();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(casterIdx_.size()), GL_UNSIGNED_INT,
                       nullptr);
        ++stats_->drawCalls;
        stats_->shadowVertices += static_cast<int>(casterVerts_.size() / 3);
    }
    // The instance buffer holds the big opaque items, then the transparent ones, then the big
    // casters.
    size_t base = bigOpaque_.size() + transparent_.size();
    // Neighbouring casters with the same mesh become one instanced draw, whatever their materials,
    // as only depth is written. Meshes A, A, B give a draw of two instances and a draw of one.
    for (size_t i = 0; i < bigCasters_.size();) {
        size_t j = i + 1;
        while (j < bigCasters_.size() && bigCasters_[j].mesh == bigCasters_[i].mesh) ++j;
        if (uploadMesh(*bigCasters_[i].mesh)) {
            glBindVertexArray(bigCasters_[i].mesh->gpu().vao);
            bindInstances(base + i);
            glDrawElementsInstanced(GL_TRIANGLES,
                                    static_cast<GLsizei>(bigCasters_[i].mesh->gpu().indexCount),
                                    GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
            ++stats_->drawCalls;
            stats_->shadowVertices +=
                static_cast<int>(bigCasters_[i].mesh->vertexCount() * (j - i));
        }
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Left on, the scissor would also cut the clears and draws of the passes that follow.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, v.framebuffer);
    glViewport(0, 0, v.width, v.height);
    stats_->shadowRefreshed = true;
}

// ---- opaque -----------------------------------------------------------------------------------

void SceneRenderer::setLitFrame() {
    const View& v = view_;
    const FogSettings& fog = RenderSettings::fog();
    LitFrame f;
    f.viewProj = v.viewProj;
    f.shadowMatrix = v.shadowMatrix;
    f.cameraPos = v.camPos;
    f.cameraForward = v.camFwd;
    f.ambient = RenderSettings::ambientSkyColor();
    for (int i = 0; i < v.lightCount; ++i) {
        const Light& l = *v.lights[i];
        Vec3 d = l.transform().forward(), p = l.transform().position();
        float* dir = &f.lightDir[i * 4];
        float* col = &f.lightColor[i * 4];
        float* pos = &f.lightPos[i * 4];
        dir[0] = d.x;
        dir[1] = d.y;
        dir[2] = d.z;
        dir[3] = l.type == LightType::Point ? 1.0f : 0.0f;
        col[0] = l.color.r * l.intensity;
        col[1] = l.color.g * l.intensity;
        col[2] = l.color.b * l.intensity;
        col[3] = l.range;
        pos[0] = p.x;
        pos[1] = p.y;
        pos[2] = p.z;
    }
    f.lightCount = v.lightCount;
    f.dirCount = 0;
    // Counts the leading directional lights, which relies on the list having them before the point
    // lights: directional, directional, point gives 2.
    while (f.dirCount < v.lightCount && v.lights[f.dirCount]->type == LightType::Directional)
        ++f.dirCount;
    f.shadowLight = v.shadowLight;
    f.fog[0] = fog.start;
    // The lower bound avoids a division by zero when start and end coincide. Fog from 50 to 250
    // gives 1 / 200 = 0.005.
    f.fog[1] = 1.0f / std::max(fog.end - fog.start, 0.001f);
    f.fog[2] = fog.enabled ? 1.0f : 0.0f;
    f.fogColor = fog.color;
    lit_.setFrame(f);
}

void SceneRenderer::opaquePass() {
    if (!active_) return;
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CW);  // clockwise front faces, the world's left-handed winding
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    setLitFrame();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_[shadowSampled_]);
    // Other passes have changed culling, blending and textures since the last material, so the
    // first draw must set them all again.
    materialBound_ = false;
    bool inMerged = false;  // the merged stream's array (and identity instance) is bound
    for (const OpaqueDraw& d : opaqueDraws_) {
        if (!d.merged) {
            drawInstanced(bigOpaque_, 0, d.first, d.first + d.count, d.faced ? &d : nullptr);
            // The mesh's own vertex array is bound now, so the next merged draw has to bind the
            // stream again.
            inMerged = false;
            continue;
        }
        if (!inMerged) {
            glBindVertexArray(mergedVao_);
            identityInstance();
            inMerged = true;
        }
        const Merged& mg = merged_[d.first];
        // Baked, because appendMerged already multiplied the material's colour and tiling into the
        // vertices; sending them again would apply them twice.
        applyMaterial(mg.material, mg.key, true);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mg.indexCount), GL_UNSIGNED_INT,
                       (void*)(static_cast<size_t>(mg.firstIndex) * sizeof(uint32_t)));
        ++stats_->drawCalls;
    }
    stats_->vertices += static_cast<int>(mergedVerts_.size() / kVertexFloats);
}

// ---- sky --------------------------------------------------------------------------------------

void SceneRenderer::skyPass() {
    if (!active_) return;
    const Camera& cam = *view_.camera;
    // With a sky, the clear colour is its darkest shade, well under the horizon, and opaque.
    const Color bg = cam.backgroundColor;
    const float shade = cam.solidColor ? 1.0f : 0.8f;
    glClearColor(bg.r * shade, bg.g * shade, bg.b * shade,
                 view_.toTexture && cam.solidColor ? bg.a : 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (cam.solidColor) return;
    // Half the screen's height at distance 1, so 90 degrees gives 1. The clamp keeps the tangent
    // away from its pole at 180 degrees.
    float ty = std::tan(clampf(cam.fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    float tx = ty * cam.aspect();
    Vec3 r = view_.camRight * tx, u = view_.camUp * ty, f = view_.camFwd;
    // Lower than about 15 degrees under the horizon (normalised height -0.25) the sky is one shade,
    // the clear colour; the screen square is cut to where it can be lighter. The height of the
    // view direction is linear in screen position and its length is largest at a corner, so a
    // straight cut at -0.25 of that length keeps every pixel that needs the gradient.
    const Vec2 square[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float longest = 0;
    for (const Vec2& p : square) longest = std::max(longest, (f + r * p.x + u * p.y).length());
    const float floor = -0.25f * longest;
    // Cutting a square with one straight line leaves at most five corners, two floats each.
    float corners[10];
    int n = 0;
    // Walks the square's edges, keeping each corner on or above the cut and adding a point where
    // an edge crosses it. The order around the outline is preserved, which the triangle fan needs.
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = square[i], q = square[(i + 1) % 4];
        const float hp = f.y + r.y * p.x + u.y * p.y - floor;
        const float hq = f.y + r.y * q.x + u.y * q.y - floor;
        if (hp >= 0) {
            corners[2 * n] = p.x;
            corners[2 * n + 1] = p.y;
            ++n;
        }
        if ((hp >= 0) != (hq >= 0)) {
            // The heights lie on different sides of the cut, so the divisor is not zero. With hp =
            // 0.3 and hq = -0.1, t is 0.75, three quarters of the way to q.
            const float t = hp / (hp - hq);
            corners[2 * n] = p.x + (q.x - p.x) * t;
            corners[2 * n + 1] = p.y + (q.y - p.y) * t;
            ++n;
        }
    }
    // The whole view lies below the cut, and the clear colour already fills it.
    if (n < 3) return;
    glUseProgram(skyProgram_);
    lit_.released();
    materialBound_ = false;
    glUniform3f(sky_.right, r.x, r.y, r.z);
    glUniform3f(sky_.up, u.x, u.y, u.z);
    glUniform3f(sky_.forward, f.x, f.y, f.z);
    glUniform2fv(sky_.corners, n, corners);
    setColor3(sky_.horizon, cam.backgroundColor);
    setColor3(sky_.zenith, RenderSettings::skyZenithColor());
    // Under the objects, without a depth test: software GL spends about as much on a pixel the
    // test rejects as on shading one here, and the objects cover half of this part of the screen.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLE_FAN, 0, n);
    ++stats_->drawCalls;
    // Depth writes go back on for the passes that follow; the depth test stays off until the
    // opaque pass enables it.
    glDepthMask(GL_TRUE);
}

// ---- transparent ------------------------------------------------------------------------------

void SceneRenderer::transparentPass() {
    if (!active_ || transparent_.empty()) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_[shadowSampled_]);
    materialBound_ = false;
    // Back to front, one draw each: blending needs the order.
    for (size_t i = 0; i < transparent_.size(); ++i)
        drawInstanced(transparent_, bigOpaque_.size(), i, i + 1);
    // A blended or double-sided material may have been last; this undoes its depth mask, blending
    // and culling. A later depth clear needs the mask on.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

// ---- particles --------------------------------------------------------------------------------

void SceneRenderer::particlePass() {
    if (!active_ || particleRanges_.empty()) return;
    const View& v = view_;
    glUseProgram(particleProgram_);
    lit_.released();
    // A sampler left by a mesh material would override the particle texture's own filtering.
    glBindSampler(0, 0);
    setMat(particle_.viewProj, v.viewProj);
    glUniform3f(particle_.camRight, v.camRight.x, v.camRight.y, v.camRight.z);
    glUniform3f(particle_.camUp, v.camUp.x, v.camUp.y, v.camUp.z);
    glUniform3f(particle_.cameraPos, v.camPos.x, v.camPos.y, v.camPos.z);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnable(GL_DEPTH_TEST);
    // Particles are hidden by nearer objects but do not write depth, so overlapping ones do not
    // cut each other out.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    for (const ParticleRange& pr : particleRanges_) {
        const auto* ps = static_cast<const ParticleSystem*>(pr.system);
        // Without a material the particles are white, untextured and alpha blended.
        const Material* mat = ps->material.get();
        Color tint = mat ? mat->color : Color::white();
        GLuint tex = (mat && mat->texture) ? static_cast<GLuint>(mat->texture->nativeHandle()) : 0;
        glUniform4f(particle_.tint, tint.r, tint.g, tint.b, tint.a);
        glUniform1i(particle_.hasTex, tex ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTex_);
        // Additive is the one special case; an opaque material is alpha blended here as well.
        if (mat && mat->blend == BlendMode::Additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Moves the three attributes to this system's first particle in the shared buffer: at 48
        // bytes each, first = 10 puts attribute 2 at 480 + 32 = 512.
        for (GLuint i = 0; i < 3; ++i)
            glVertexAttribPointer(
                i, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                (void*)(static_cast<size_t>(pr.first) * kParticleStride + i * 4 * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, pr.count);
        ++stats_->drawCalls;
        stats_->particlesDrawn += pr.count;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace wf::render::detail
