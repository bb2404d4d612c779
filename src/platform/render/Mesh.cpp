/*
 * Holds mesh data in separate arrays on the CPU side, along with bounds, a cached mean colour and
 * the names of its GPU objects. Edits to the arrays end in markChanged(), and the mean colour is
 * recomputed when version_ differs from the one it was made for. Bounds do not follow the vertices
 * by themselves: call recalculateBounds() after changing them.
 */
#include "platform/render/Mesh.h"

#include <algorithm>

#include "platform/render/detail/GlContext.h"

namespace wf::render {

// Points exactly on a face count as inside.
bool Bounds::contains(Vec3 p) const {
    Vec3 d = p - center;
    return std::fabs(d.x) <= extents.x && std::fabs(d.y) <= extents.y &&
           std::fabs(d.z) <= extents.z;
}

// Extents are half sizes: 0 to 4 on an axis gives centre 2 and extent 2.
Bounds Bounds::fromMinMax(Vec3 mn, Vec3 mx) {
    return {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
}

void Bounds::encapsulate(Vec3 p) {
    Vec3 mn = min(), mx = max();
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
    *this = fromMinMax(mn, mx);
}

Mesh::~Mesh() {
    detail::releaseGpu(detail::GpuKind::VertexArray, gpu_.vao, gpu_.context);
    detail::releaseGpu(detail::GpuKind::Buffer, gpu_.vbo, gpu_.context);
    detail::releaseGpu(detail::GpuKind::Buffer, gpu_.ibo, gpu_.context);
}

Color Mesh::meanColor() const {
    if (meanVersion_ == version_) return mean_;
    meanVersion_ = version_;
    // Colours count only when there is at least one per vertex; extra ones are ignored. With too
    // few, or no vertices, the mean is white.
    const size_t n = colors_.size() >= vertices_.size() ? vertices_.size() : 0;
    float sum[4] = {};
    for (size_t i = 0; i < n; ++i) {
        sum[0] += colors_[i].r;
        sum[1] += colors_[i].g;
        sum[2] += colors_[i].b;
        sum[3] += colors_[i].a;
    }
    const float inv = n ? 1.0f / static_cast<float>(n) : 0.0f;
    mean_ = n ? Color(sum[0] * inv, sum[1] * inv, sum[2] * inv, sum[3] * inv) : Color::white();
    return mean_;
}

// The GPU names are not copied, so the two meshes never release the same objects.
std::shared_ptr<Mesh> Mesh::clone() const {
    auto m = std::make_shared<Mesh>();
    m->vertices_ = vertices_;
    m->normals_ = normals_;
    m->tangents_ = tangents_;
    m->colors_ = colors_;
    m->uv_ = uv_;
    m->triangles_ = triangles_;
    m->bounds_ = bounds_;
    m->setAssetPath(assetPath());
    return m;
}

void Mesh::clear() {
    // clear() keeps the capacity, so a mesh rebuilt every frame (skidmarks) does not reallocate.
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    uv_.clear();
    triangles_.clear();
    bounds_ = {};
    markChanged();
}

void Mesh::setVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    markChanged();
}
void Mesh::setNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    markChanged();
}
void Mesh::setTangents(std::vector<Vec4> t) {
    tangents_ = std::move(t);
    markChanged();
}
void Mesh::setColors(std::vector<Color> c) {
    colors_ = std::move(c);
    markChanged();
}
void Mesh::setUv(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    markChanged();
}
void Mesh::setTriangles(std::vector<uint32_t> t) {
    triangles_ = std::move(t);
    markChanged();
}

void Mesh::recalculateNormals() {
    const size_t n = vertices_.size();
    normals_.assign(n, Vec3::zero());
    // One or two indices left over at the end are ignored, and a triangle with an index out of
    // range is skipped.
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        // Unnormalised cross product: larger triangles weigh more.
        Vec3 f = cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        normals_[a] += f;
        normals_[b] += f;
        normals_[c] += f;
    }
    for (Vec3& v : normals_) {
        float len = v.length();
        // Vertices without a usable triangle have a sum near zero and get the up vector instead of
        // a division by zero.
        v = len > kEpsilon ? v / len : Vec3::up();
    }
    markChanged();
}

void Mesh::recalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex, not from zero, keeps the origin out of the box when the mesh
    // lies away from it.
    Vec3 mn = vertices_[0], mx = vertices_[0];
    for (const Vec3& v : vertices_) {
        mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
        mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
    }
    bounds_ = Bounds::fromMinMax(mn, mx);
}

}  // namespace wf::render
