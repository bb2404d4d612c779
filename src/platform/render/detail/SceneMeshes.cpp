// The scene's geometry on its way to GL: meshes into their own buffers, per-instance data, and
// small meshes transformed into the merged streams.
#include <epoxy/gl.h>

#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/detail/GlContext.h"
#include "platform/render/detail/Live.h"
#include "platform/render/detail/SceneLayout.h"
#include "platform/render/detail/SceneRenderer.h"

namespace wf::render::detail {
namespace {

const Material& orDefault(const Material* m) {
    static const Material fallback;
    return m ? *m : fallback;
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

}  // namespace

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
        setVertexLayout();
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

void SceneRenderer::appendMerged(const Item& it, bool depthOnly) {
    // Straight stores into storage grown once per item: this runs for every vertex of every
    // small object each frame.
    const Mesh& mesh = *it.mesh;
    const float* m = it.renderer->transform().localToWorld().m;
    std::vector<float>& out = depthOnly ? casterVerts_ : mergedVerts_;
    std::vector<uint32_t>& idx = depthOnly ? casterIdx_ : mergedIdx_;
    const size_t stride = depthOnly ? 3 : kVertexFloats;
    const size_t first = out.size();
    const uint32_t base = static_cast<uint32_t>(first / stride);
    const Vec3* pos = mesh.vertices().data();
    const size_t n = mesh.vertexCount();
    out.resize(first + n * stride);
    float* o = out.data() + first;
    auto point = [m](Vec3 p, float* to) {
        to[0] = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        to[1] = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        to[2] = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    };
    if (depthOnly) {
        for (size_t i = 0; i < n; ++i, o += 3) point(pos[i], o);
    } else {
        // The material's colour and tiling go into the vertices, so that materials differing
        // only in those share a draw.
        const Material& mat = orDefault(it.material);
        const Color tint = mat.color;
        const Vec2 tiling = mat.tiling;
        Vec3 nm[3];
        normalMatrix(it.renderer->transform().localToWorld(), nm);
        const auto& nrm = mesh.normals();
        const auto& col = mesh.colors();
        const auto& uv = mesh.uv();
        const bool hasN = nrm.size() >= n, hasC = col.size() >= n, hasUv = uv.size() >= n;
        for (size_t i = 0; i < n; ++i, o += kVertexFloats) {
            point(pos[i], o);
            const Vec3 a = hasN ? nrm[i] : Vec3::up();
            o[3] = nm[0].x * a.x + nm[1].x * a.y + nm[2].x * a.z;
            o[4] = nm[0].y * a.x + nm[1].y * a.y + nm[2].y * a.z;
            o[5] = nm[0].z * a.x + nm[1].z * a.y + nm[2].z * a.z;
            const Color c = hasC ? col[i] : Color::white();
            o[6] = c.r * tint.r;
            o[7] = c.g * tint.g;
            o[8] = c.b * tint.b;
            o[9] = c.a * tint.a;
            const Vec2 t = hasUv ? uv[i] : Vec2{};
            o[10] = t.x * tiling.x;
            o[11] = t.y * tiling.y;
        }
    }
    const auto& tri = mesh.triangles();
    const size_t firstIndex = idx.size();
    idx.resize(firstIndex + tri.size() / 3 * 3);
    uint32_t* d = idx.data() + firstIndex;
    // Faces turned away from the camera are left out here rather than culled by GL: software
    // GL shades their vertices and sets each one up on this thread before it finds them facing
    // away. Culling faces what GL would: the eye behind the plane of the face's world-space
    // corners, whose clockwise turn faces front.
    const bool cull = !depthOnly && !orDefault(it.material).doubleSided;
    const float* wp = out.data() + first;
    const Vec3 eye = view_.camPos;
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        if (tri[i] >= n || tri[i + 1] >= n || tri[i + 2] >= n) continue;  // logged at upload
        if (cull) {
            const float* a = wp + tri[i] * stride;
            const float* b = wp + tri[i + 1] * stride;
            const float* c = wp + tri[i + 2] * stride;
            const Vec3 ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const Vec3 ac{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            if (dot(cross(ab, ac), Vec3{eye.x - a[0], eye.y - a[1], eye.z - a[2]}) < 0) continue;
        }
        d[0] = base + tri[i];
        d[1] = base + tri[i + 1];
        d[2] = base + tri[i + 2];
        d += 3;
    }
    idx.resize(static_cast<size_t>(d - idx.data()));
}

void SceneRenderer::appendBox(const Item& it) {
    const Mat4& m = it.renderer->transform().localToWorld();
    const Bounds b = it.mesh->bounds();
    const Material& mat = orDefault(it.material);
    const Color mean = it.mesh->meanColor();
    const Color c{mean.r * mat.color.r, mean.g * mat.color.g, mean.b * mat.color.b,
                  mean.a * mat.color.a};
    Vec3 nm[3];
    normalMatrix(m, nm);
    const Vec3 eye = view_.camPos;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float ext[3] = {b.extents.x, b.extents.y, b.extents.z};
    for (int i = 0; i < 3; ++i)
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 u = axes[(i + 1) % 3] * ext[(i + 1) % 3];
            const Vec3 v = axes[(i + 2) % 3] * ext[(i + 2) % 3];
            const Vec3 centre = b.center + axes[i] * (ext[i] * side);
            // The inverse transpose carries the face's normal out of a mirrored transform too.
            const Vec3 n = nm[0] * (axes[i].x * side) + nm[1] * (axes[i].y * side) +
                           nm[2] * (axes[i].z * side);
            const Vec3 wc = m.transformPoint(centre);
            if (dot(n, eye - wc) <= 0) continue;
            Vec3 corner[4] = {m.transformPoint(centre - u - v), m.transformPoint(centre + u - v),
                              m.transformPoint(centre + u + v), m.transformPoint(centre - u + v)};
            const Vec3 turn = cross(corner[1] - corner[0], corner[2] - corner[0]);
            if (dot(turn, turn) == 0) continue;  // a flat box has no side faces
            // Clockwise seen from outside, as the world's front faces wind.
            if (dot(turn, n) < 0) std::swap(corner[1], corner[3]);
            const auto base = static_cast<uint32_t>(mergedVerts_.size() / kVertexFloats);
            for (const Vec3& p : corner)
                mergedVerts_.insert(mergedVerts_.end(),
                                    {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a, 0, 0});
            mergedIdx_.insert(mergedIdx_.end(),
                              {base, base + 1, base + 2, base, base + 2, base + 3});
        }
}

void SceneRenderer::appendFacing(const Item& it, std::vector<uint32_t>& out) const {
    // In the mesh's own space: the eye taken there is on the same side of every face's plane
    // as in the world, the side flipped by a mirroring transform, which turns the faces' winding
    // on screen as well.
    const Transform& t = it.renderer->transform();
    const Mat4& m = t.localToWorld();
    const Vec3 a0{m.m[0], m.m[1], m.m[2]}, a1{m.m[4], m.m[5], m.m[6]}, a2{m.m[8], m.m[9], m.m[10]};
    const float side = dot(a0, cross(a1, a2)) < 0 ? -1.0f : 1.0f;
    const Vec3 eye = t.inverseTransformPoint(view_.camPos);
    const Vec3* pos = it.mesh->vertices().data();
    const size_t n = it.mesh->vertexCount();
    const auto& tri = it.mesh->triangles();
    const size_t first = out.size();
    out.resize(first + tri.size() / 3 * 3);
    uint32_t* d = out.data() + first;
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        if (tri[i] >= n || tri[i + 1] >= n || tri[i + 2] >= n) continue;  // logged at upload
        const Vec3 a = pos[tri[i]];
        if (side * dot(cross(pos[tri[i + 1]] - a, pos[tri[i + 2]] - a), eye - a) < 0) continue;
        d[0] = tri[i];
        d[1] = tri[i + 1];
        d[2] = tri[i + 2];
        d += 3;
    }
    out.resize(static_cast<size_t>(d - out.data()));
}

}  // namespace wf::render::detail
