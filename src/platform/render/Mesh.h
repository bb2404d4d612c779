// Meshes: writable vertex arrays shared as assets.
//
// Arrays are edited through the setters or the edit...() accessors, which mark the mesh changed;
// the GPU copy is re-uploaded on the next frame that draws it, and only then. Triangles wind
// clockwise seen from the front (the left-handed convention of the world), so the outward normal
// of (a, b, c) is cross(b - a, c - a).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace wf::render {

// Axis-aligned box as centre and half extents.
struct Bounds {
    Vec3 center;
    Vec3 extents;
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool contains(Vec3 p) const;
    void encapsulate(Vec3 p);
    static Bounds fromMinMax(Vec3 mn, Vec3 mx);
};

class Mesh : public wf::Asset {
public:
    Mesh() = default;
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // An independent copy of the arrays (a dented vehicle works on its own copy).
    std::shared_ptr<Mesh> clone() const;

    // Removes every vertex and triangle.
    void clear();

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec4>& tangents() const { return tangents_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }
    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return triangles_.size() / 3; }

    void setVertices(std::vector<Vec3> v);
    void setNormals(std::vector<Vec3> n);
    void setTangents(std::vector<Vec4> t);
    void setColors(std::vector<Color> c);
    void setUv(std::vector<Vec2> uv);
    // Indices outside the vertex array are dropped with their triangle (and an error line) at
    // upload; a count that is not a multiple of 3 loses the incomplete tail.
    void setTriangles(std::vector<uint32_t> t);

    // In-place editing; each call marks the mesh changed. Keep arrays other than vertices either
    // empty or as long as the vertex array (shorter ones are ignored when drawing).
    std::vector<Vec3>& editVertices() {
        markChanged();
        return vertices_;
    }
    std::vector<Vec3>& editNormals() {
        markChanged();
        return normals_;
    }
    std::vector<Vec4>& editTangents() {
        markChanged();
        return tangents_;
    }
    std::vector<Color>& editColors() {
        markChanged();
        return colors_;
    }
    std::vector<Vec2>& editUv() {
        markChanged();
        return uv_;
    }
    std::vector<uint32_t>& editTriangles() {
        markChanged();
        return triangles_;
    }

    // Smooth normals from the triangles (area weighted per vertex index; vertices that are not
    // shared keep their face's normal, so boxes stay flat-shaded).
    void recalculateNormals();
    void recalculateBounds();
    // For builders that know the extent of what they wrote.
    void setBounds(const Bounds& b) { bounds_ = b; }
    const Bounds& bounds() const { return bounds_; }

    // A coarser version drawn instead while the mesh's bounding sphere is under `pixels` in
    // radius on screen (or texels in the shadow map; INFINITY: at every size, for a version
    // that looks the same), with the same material and transform; null: none. The coarse mesh
    // may have a coarser one of its own, for a smaller size. It stands in only while the mesh
    // is not changed after this call, and copies do not keep it, since they are made to be
    // edited.
    static constexpr float kDefaultLodPixels = 28.0f;
    void setLod(std::shared_ptr<Mesh> coarse, float pixels = kDefaultLodPixels) {
        lod_ = std::move(coarse);
        lodPixels_ = pixels;
        lodVersion_ = version_;
    }
    const Mesh* lod() const { return lod_.get(); }
    float lodPixels() const { return lodPixels_; }
    // The version to draw at a bounding-sphere radius of `pixels`: this mesh or a coarser one.
    const Mesh* lodFor(float pixels) const {
        const Mesh* m = this;
        while (m->lod_ && pixels < m->lodPixels_ && m->version_ == m->lodVersion_)
            m = m->lod_.get();
        return m;
    }

    // The mean of the vertex colours (white without them): the one colour of the mesh drawn
    // as a speck. Worked out again after a change.
    Color meanColor() const;

    // Bumped by every change; the renderer re-uploads when it differs from the uploaded one.
    uint64_t version() const { return version_; }
    void markChanged() { ++version_; }

    // Renderer-owned GPU names; plain integers so this header stays free of GL.
    struct Gpu {
        uint32_t vao = 0, vbo = 0, ibo = 0;
        uint64_t context = 0;
        uint64_t version = ~uint64_t(0);
        uint32_t indexCount = 0;
        size_t vboCapacity = 0, iboCapacity = 0;
    };
    Gpu& gpu() const { return gpu_; }

private:
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Vec4> tangents_;
    std::vector<Color> colors_;
    std::vector<Vec2> uv_;
    std::vector<uint32_t> triangles_;
    Bounds bounds_;
    std::shared_ptr<Mesh> lod_;
    float lodPixels_ = kDefaultLodPixels;
    uint64_t lodVersion_ = 0;  // the version the coarse one was made for
    uint64_t version_ = 1;
    mutable Gpu gpu_;
    mutable Color mean_;
    mutable uint64_t meanVersion_ = 0;  // the version mean_ was worked out for
};

}  // namespace wf::render
