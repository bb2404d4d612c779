/*
 * Compiles the lit shader in variants picked by a bit key and skips uniform uploads it has already
 * made. init builds variant 0, and use builds the others when first asked for. Each frame goes
 * setFrame, then use ahead of setMaterial, which writes to the variant that use left bound. bound_
 * mirrors GL's current program, so skipping glUseProgram holds only while the two match.
 */
#include "platform/render/detail/LitPrograms.h"

#include <epoxy/gl.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/detail/GlUtil.h"
#include "platform/render/detail/Shaders.h"

namespace wf::render::detail {

bool LitPrograms::init() {
    return build(0);
}

void LitPrograms::shutdown() {
    for (Variant& v : variants_) {
        if (v.program) glDeleteProgram(v.program);
        v = Variant{};
    }
    bound_ = -1;
}

bool LitPrograms::build(int key) {
    Variant& v = variants_[key];
    std::string defines;
    if (key & lit::kTextured) defines += "#define TEXTURED\n";
    if (key & lit::kShadowed) defines += "#define SHADOWED\n";
    if (key & lit::kDoubleSided) defines += "#define DOUBLE_SIDED\n";
    if (key & lit::kUnlit) defines += "#define UNLIT\n";
    std::string name = "lit " + std::to_string(key);
    v.program =
        linkProgram(shaders::kLitVertex, shaders::kLitFragment, name.c_str(), defines.c_str());
    if (!v.program) {
        v.failed = true;
        return false;
    }
    // A uniform this variant compiled out gives -1, which glUniform calls ignore, so later code
    // need not ask which variant it has.
    auto loc = [&](const char* n) { return glGetUniformLocation(v.program, n); };
    v.viewProj = loc("uViewProj");
    v.shadowMatrix = loc("uShadowMatrix");
    v.tiling = loc("uTiling");
    v.color = loc("uColor");
    v.emission = loc("uEmission");
    v.specular = loc("uSpecular");
    v.rim = loc("uRim");
    v.ambient = loc("uAmbient");
    v.cameraPos = loc("uCameraPos");
    v.cameraForward = loc("uCameraForward");
    v.lightCount = loc("uLightCount");
    v.dirCount = loc("uDirCount");
    v.shadowLight = loc("uShadowLight");
    v.lightDir = loc("uLightDir");
    v.lightColor = loc("uLightColor");
    v.lightPos = loc("uLightPos");
    v.fog = loc("uFog");
    v.fogColor = loc("uFogColor");
    // glUniform writes to the current program, so it is bound first; the sampler units stay the
    // same and are set this once.
    glUseProgram(v.program);
    glUniform1i(loc("uTex"), 0);
    glUniform1i(loc("uShadowMap"), 1);
    bound_ = key;
    return true;
}

void LitPrograms::setFrame(const LitFrame& frame) {
    frame_ = frame;
    ++frameNumber_;
    // setMaterial compares addresses, so a material edited in place is only noticed because this
    // clears the cache.
    for (Variant& v : variants_) v.material = nullptr;  // materials may have changed too
}

void LitPrograms::use(int key) {
    key &= lit::kVariants - 1;
    Variant* v = &variants_[key];
    if (!v->program && !v->failed && !build(key))
        log::error("render: lit variant " + std::to_string(key) + " fails; using the plain one");
    // A failed build is remembered, so it is tried and logged once; from then on the key draws
    // with variant 0, the one init made.
    if (v->failed) {
        key = 0;
        v = &variants_[0];
    }
    if (bound_ != key) glUseProgram(v->program);
    bound_ = key;
    // Uniforms live in each program, so a variant gets the frame's values on its first use after
    // setFrame; a second use in that frame stops here.
    if (v->frame == frameNumber_) return;
    v->frame = frameNumber_;
    const LitFrame& f = frame_;
    glUniformMatrix4fv(v->viewProj, 1, GL_FALSE, f.viewProj.m);
    glUniformMatrix4fv(v->shadowMatrix, 1, GL_FALSE, f.shadowMatrix.m);
    glUniform3f(v->ambient, f.ambient.r, f.ambient.g, f.ambient.b);
    glUniform3f(v->cameraPos, f.cameraPos.x, f.cameraPos.y, f.cameraPos.z);
    glUniform3f(v->cameraForward, f.cameraForward.x, f.cameraForward.y, f.cameraForward.z);
    glUniform1i(v->lightCount, f.lightCount);
    glUniform1i(v->dirCount, f.dirCount);
    glUniform1i(v->shadowLight, f.shadowLight);
    glUniform4fv(v->lightDir, 4, f.lightDir);
    glUniform4fv(v->lightColor, 4, f.lightColor);
    glUniform4fv(v->lightPos, 4, f.lightPos);
    glUniform3f(v->fog, f.fog[0], f.fog[1], f.fog[2]);
    glUniform3f(v->fogColor, f.fogColor.r, f.fogColor.g, f.fogColor.b);
}

void LitPrograms::setMaterial(const Material& m, bool baked) {
    if (bound_ < 0) return;
    Variant& v = variants_[bound_];
    if (v.material == &m && v.baked == baked) return;
    v.material = &m;
    v.baked = baked;
    // Baked draws send white and 1x1 tiling in place of the material's own; emission, specular and
    // rim still come from the material.
    const Color c = baked ? Color::white() : m.color;
    const Vec2 tiling = baked ? Vec2{1, 1} : m.tiling;
    glUniform4f(v.color, c.r, c.g, c.b, c.a);
    glUniform3f(v.emission, m.emission.r, m.emission.g, m.emission.b);
    glUniform1f(v.specular, m.specular);
    glUniform1f(v.rim, m.rim);
    glUniform2f(v.tiling, tiling.x, tiling.y);
}

}  // namespace wf::render::detail
