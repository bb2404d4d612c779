// Internal: the vertex and instance layouts the scene renderer's buffers and shaders share.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>

namespace wf::render::detail {

constexpr int kVertexFloats = 12;  // position 3, normal 3, colour 4, uv 2
constexpr GLsizei kVertexStride = kVertexFloats * sizeof(float);
constexpr int kInstanceFloats = 28;  // model matrix + 3 normal-matrix columns as vec4
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);
constexpr int kParticleFloats = 12;  // position + size, colour, velocity + stretch
constexpr GLsizei kParticleStride = kParticleFloats * sizeof(float);

// Meshes up to this size are merged per material into one pre-transformed stream each frame:
// software GL pays per instance and per draw, and a level is hundreds of crates of a few dozen
// vertices. Larger meshes (vehicles, ground) keep their own buffers and are instanced.
constexpr size_t kMergeMaxVertices = 512;

// Objects smaller than this on screen (bounding sphere radius in pixels) are not drawn: a speck
// in the fog costs the vertices of a whole crate. Half the far field of a level is such specks.
constexpr float kMinPixels = 1.5f;

// Small meshes of more faces than a box under this radius on screen (in pixels) are drawn as
// their bounding box in their mean colour: at a few pixels across the shape does not show, and
// half of a level frame's merged faces are such specks, which software GL sets up one by one
// on the app's thread.
constexpr float kBoxPixels = 4.0f;

// Attributes 0..3 of the interleaved vertex layout, from the bound array buffer.
inline void setVertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, kVertexStride, (void*)(10 * sizeof(float)));
}

// The merged stream is already in world space: the per-instance matrices read identity.
inline void identityInstance() {
    glVertexAttrib4f(4, 1, 0, 0, 0);
    glVertexAttrib4f(5, 0, 1, 0, 0);
    glVertexAttrib4f(6, 0, 0, 1, 0);
    glVertexAttrib4f(7, 0, 0, 0, 1);
    glVertexAttrib4f(8, 1, 0, 0, 0);
    glVertexAttrib4f(9, 0, 1, 0, 0);
    glVertexAttrib4f(10, 0, 0, 1, 0);
}

}  // namespace wf::render::detail
