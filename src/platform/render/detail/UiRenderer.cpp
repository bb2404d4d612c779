/*
 * Turns one frame of ImGui draw lists into OpenGL calls. init() builds two programs around one
 * vertex shader, a vertex array laid out like ImDrawVert, and a one-texel white texture whose id
 * marks fills that need no lookup. draw() first packs the lists back to back into one vertex and
 * one index buffer, then walks them again in the same order, picking scissor, program and texture
 * per command. The buffer capacities persist between frames, so storage grows only when a frame
 * needs more. GL calls need a current context, and draw() does nothing until init() has succeeded.
 */
#include "platform/render/detail/UiRenderer.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstddef>

#include "platform/render/detail/GlUtil.h"

namespace wf::render::detail {
namespace {

// Both programs use this stage, so the attribute locations 0 to 2 must match the pointers set up
// in init().
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec4 uXform;  // pixels to clip space: scale, then offset
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos * uXform.xy + uXform.zw, 0.0, 1.0);
}
)";

constexpr const char* kTexturedFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// Software GL shades every pixel on the CPU: a fill that needs no texel skips the lookup.
constexpr const char* kPlainFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace

bool UiRenderer::init() {
    // Both programs are needed, so if either fails to link, shutdown() releases the other and vao_
    // stays 0, which makes draw() return early.
    textured_ = linkProgram(kVertex, kTexturedFragment, "ui");
    plain_ = linkProgram(kVertex, kPlainFragment, "ui plain");
    if (!textured_ || !plain_) {
        shutdown();
        return false;
    }
    texturedXform_ = glGetUniformLocation(textured_, "uXform");
    plainXform_ = glGetUniformLocation(plain_, "uXform");
    glUseProgram(textured_);
    // A sampler's unit is stored in the program, so setting it once is enough; unit 0 matches the
    // GL_TEXTURE0 that draw() activates.
    glUniform1i(glGetUniformLocation(textured_, "uTex"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // The vertex array records the index buffer binding and, through each attribute pointer, the
    // buffer bound to GL_ARRAY_BUFFER. Both buffers must therefore be bound after it and before
    // the pointers are set.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = sizeof(ImDrawVert);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ImDrawVert, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ImDrawVert, uv));
    glEnableVertexAttribArray(2);
    // Colours are four packed bytes; GL_TRUE normalises them, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          (void*)offsetof(ImDrawVert, col));
    glBindVertexArray(0);

    glGenTextures(1, &solid_);
    glBindTexture(GL_TEXTURE_2D, solid_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Zeroing the handles makes a second call harmless. The capacities must be reset with them: new
// buffers have no storage, and a stale capacity could make draw() skip the allocation.
void UiRenderer::shutdown() {
    for (GLuint p : {textured_, plain_})
        if (p) glDeleteProgram(p);
    textured_ = plain_ = 0;
    if (vao_) glDeleteVertexArrays(1, &vao_);
    GLuint bufs[] = {vbo_, ibo_};
    if (vbo_) glDeleteBuffers(2, bufs);
    if (solid_) glDeleteTextures(1, &solid_);
    vao_ = vbo_ = ibo_ = solid_ = 0;
    vboCap_ = iboCap_ = 0;
}

void UiRenderer::draw(const ImDrawData& d) {
    const ImVec2 scale = d.FramebufferScale;
    const int fbW = static_cast<int>(d.DisplaySize.x * scale.x);
    const int fbH = static_cast<int>(d.DisplaySize.y * scale.y);
    // A zero-sized display, such as a minimised window, stops here, which also keeps the divisions
    // by DisplaySize below from dividing by zero.
    if (!vao_ || fbW <= 0 || fbH <= 0 || d.TotalIdxCount <= 0) return;

    // Every list in one pair of buffers: two uploads a frame instead of two per list.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t vbytes = static_cast<size_t>(d.TotalVtxCount) * sizeof(ImDrawVert);
    const size_t ibytes = static_cast<size_t>(d.TotalIdxCount) * sizeof(ImDrawIdx);
    // New storage each frame, so a GPU never waits for last frame's draws that read it (not
    // on software GL, which has read them by the time the draws return).
    auto orphan = [](GLenum target, size_t& cap, size_t bytes) {
        // Growth at least doubles: a capacity of 1000 bytes becomes 2000 for a need of 1200, but
        // 5000 for a need of 5000. Without growth or orphaning, the existing storage is
        // overwritten in place.
        const bool grow = bytes > cap;
        if (grow) cap = std::max(bytes, cap * 2);
        if (grow || streamOrphaning())
            glBufferData(target, static_cast<GLsizeiptr>(cap), nullptr, GL_STREAM_DRAW);
    };
    orphan(GL_ARRAY_BUFFER, vboCap_, vbytes);
    orphan(GL_ELEMENT_ARRAY_BUFFER, iboCap_, ibytes);
    // These offsets count bytes, whereas vBase and iBase in the draw loop count elements. Both
    // loops must visit the lists in the same order for them to agree.
    size_t vAt = 0, iAt = 0;
    for (int n = 0; n < d.CmdListsCount; ++n) {
        const ImDrawList* l = d.CmdLists[n];
        const size_t vb = static_cast<size_t>(l->VtxBuffer.Size) * sizeof(ImDrawVert);
        const size_t ib = static_cast<size_t>(l->IdxBuffer.Size) * sizeof(ImDrawIdx);
        if (vb)
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vAt),
                            static_cast<GLsizeiptr>(vb), l->VtxBuffer.Data);
        if (ib)
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(iAt),
                            static_cast<GLsizeiptr>(ib), l->IdxBuffer.Data);
        vAt += vb;
        iAt += ib;
    }

    glViewport(0, 0, fbW, fbH);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own source factor so that an opaque target stays opaque: alpha 0.5 over 1.0
    // gives 0.5 + 0.5 = 1.0, where GL_SRC_ALPHA would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    // A sampler object left on unit 0 would override the filtering set on the textures themselves.
    glBindSampler(0, 0);
    // Pixels from the display's top-left corner to clip space.
    const float sx = 2.0f / d.DisplaySize.x, sy = -2.0f / d.DisplaySize.y;
    // The negative sy flips y. On an 800 x 600 display at origin 0, pixel (400, 150) maps to clip
    // (0, 0.5).
    const float xform[4] = {sx, sy, -1.0f - d.DisplayPos.x * sx, 1.0f - d.DisplayPos.y * sy};
    // plain_ comes last so that it is the program in use when the loop ends, as the initial value
    // of program below assumes.
    for (GLuint p : {textured_, plain_}) {
        glUseProgram(p);
        glUniform4fv(p == textured_ ? texturedXform_ : plainXform_, 1, xform);
    }
    GLuint program = plain_;
    ImTextureID boundTex = nullptr;
    bool texBound = false;
    // No clip that passes the emptiness test can equal this start value, so the first drawn
    // command sets the scissor.
    ImVec4 scissor(-1, -1, -1, -1);
    size_t vBase = 0, iBase = 0;
    for (int n = 0; n < d.CmdListsCount; ++n) {
        const ImDrawList* l = d.CmdLists[n];
        for (const ImDrawCmd& c : l->CmdBuffer) {
            if (c.UserCallback) {
                // The only callback the UI may meet is ImGui's reset, which asks for nothing
                // this pass does not already hold.
                if (c.UserCallback != ImDrawCallback_ResetRenderState) c.UserCallback(l, &c);
                continue;
            }
            const float x0 = (c.ClipRect.x - d.DisplayPos.x) * scale.x;
            const float y0 = (c.ClipRect.y - d.DisplayPos.y) * scale.y;
            const float x1 = (c.ClipRect.z - d.DisplayPos.x) * scale.x;
            const float y1 = (c.ClipRect.w - d.DisplayPos.y) * scale.y;
            // Besides saving work, this keeps negative sizes away from glScissor, which rejects
            // them.
            if (x1 <= x0 || y1 <= y0 || c.ElemCount == 0) continue;
            const ImVec4 clip(x0, y0, x1, y1);
            if (clip.x != scissor.x || clip.y != scissor.y || clip.z != scissor.z ||
                clip.w != scissor.w) {
                scissor = clip;
                // GL measures the scissor from the bottom edge: with fbH = 600, a clip from y 100
                // to 150 starts at 450 and is 50 high.
                glScissor(static_cast<int>(x0), static_cast<int>(fbH - y1),
                          static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
            }
            const ImTextureID tex = c.GetTexID();
            const GLuint want = reinterpret_cast<uintptr_t>(tex) == solid_ ? plain_ : textured_;
            if (want != program) {
                program = want;
                glUseProgram(program);
            }
            // texBound forces the first bind even for a null id, which would otherwise equal
            // boundTex. Plain draws leave the binding alone, so it still holds when the textured
            // program returns.
            if (program == textured_ && (!texBound || tex != boundTex)) {
                boundTex = tex;
                texBound = true;
                glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<uintptr_t>(tex)));
            }
            // Indices are relative to their own list. If the first list has 100 vertices and 150
            // indices, a command of the second with IdxOffset 6 and VtxOffset 0 reads from index
            // 156 and adds 100 to each value.
            glDrawElementsBaseVertex(
                GL_TRIANGLES, static_cast<GLsizei>(c.ElemCount),
                sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                reinterpret_cast<void*>((iBase + c.IdxOffset) * sizeof(ImDrawIdx)),
                static_cast<GLint>(vBase + c.VtxOffset));
        }
        vBase += static_cast<size_t>(l->VtxBuffer.Size);
        iBase += static_cast<size_t>(l->IdxBuffer.Size);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace wf::render::detail
