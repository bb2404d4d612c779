/*
 * Generates boxes, ramps, cylinders, spheres and flat grids as complete meshes. Each function
 * fills a local Builder with vertices and triangles, then hands the arrays to a new Mesh through
 * finish(). Vertices are duplicated where normals or texture coordinates must differ, so hard
 * edges stay hard and the texture does not run backwards across a seam. Corners may be given in
 * either order, because triangle() sets the winding from an outward direction that the caller
 * supplies.
 */
#include "platform/render/MeshBuilders.h"

#include <algorithm>

namespace wf::render::meshes {
namespace {

// pos, nrm and uv run in parallel: an index in tri means the same slot in all three, so vertices
// must be added through vertex().
struct Builder {
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uv;
    std::vector<uint32_t> tri;

    uint32_t vertex(Vec3 p, Vec3 n, Vec2 t) {
        pos.push_back(p);
        nrm.push_back(n);
        uv.push_back(t);
        return static_cast<uint32_t>(pos.size() - 1);
    }
    // Adds a triangle wound clockwise seen from the side `outward` points to.
    void triangle(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
        // The normal that the given order would have. Corners (0,0,0), (1,0,0), (0,1,0) give
        // (0,0,1); with outward (0,0,-1) the dot product is -1, so b and c are swapped.
        Vec3 f = cross(pos[b] - pos[a], pos[c] - pos[a]);
        // The limit applies to the squared length, so tiny triangles whose doubled area is under
        // 1e-7 are dropped too. Their vertices stay in the arrays.
        if (f.sqrLength() < 1e-14f) return;  // degenerate (sphere poles)
        if (dot(f, outward) < 0) std::swap(b, c);
        tri.insert(tri.end(), {a, b, c});
    }
    // A grid face centred at c with half axes u (right) and v (up) seen from the front, n outward.
    void face(Vec3 c, Vec3 u, Vec3 v, Vec3 n, int segU, int segV) {
        // Indices start after what is already there, so several faces can go into one Builder.
        uint32_t base = static_cast<uint32_t>(pos.size());
        for (int j = 0; j <= segV; ++j)
            for (int i = 0; i <= segU; ++i) {
                float s = static_cast<float>(i) / segU, t = static_cast<float>(j) / segV;
                // 2 * s - 1 maps 0..1 to -1..1, so the grid spans c - u to c + u, with uv (0,0) at
                // the lower left.
                vertex(c + u * (2 * s - 1) + v * (2 * t - 1), n, {s, t});
            }
        // Each row holds segU + 1 vertices: with segU = 2, at(1, 1) is base + 4.
        auto at = [&](int i, int j) { return base + static_cast<uint32_t>(j * (segU + 1) + i); };
        for (int j = 0; j < segV; ++j)
            for (int i = 0; i < segU; ++i) {
                triangle(at(i, j), at(i, j + 1), at(i + 1, j + 1), n);
                triangle(at(i, j), at(i + 1, j + 1), at(i + 1, j), n);
            }
    }
    std::shared_ptr<Mesh> finish() {
        auto m = std::make_shared<Mesh>();
        // The arrays are moved out, so a Builder is spent after finish().
        m->setVertices(std::move(pos));
        m->setNormals(std::move(nrm));
        m->setUv(std::move(uv));
        m->setTriangles(std::move(tri));
        m->recalculateBounds();
        return m;
    }
};

void boxFaces(Builder& b, Vec3 size, int seg) {
    Vec3 h = size * 0.5f;
    struct F {
        Vec3 n, v;
    };
    const F faces[] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},
                       {{0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}}};
    for (const F& f : faces) {
        // Points right for a viewer facing the front: n (0,0,-1) and v (0,1,0) give u (1,0,0).
        Vec3 u = cross(f.n, f.v);
        b.face(scale(f.n, h), scale(u, h), scale(f.v, h), f.n, seg, seg);
    }
}

}  // namespace

std::shared_ptr<Mesh> box(Vec3 size) {
    Builder b;
    boxFaces(b, size, 1);
    return b.finish();
}

std::shared_ptr<Mesh> subdividedBox(Vec3 size, int segments) {
    Builder b;
    // At the limit of 64 the six faces already hold 6 * 65 * 65 = 25350 vertices.
    boxFaces(b, size, std::clamp(segments, 1, 64));
    return b.finish();
}

std::shared_ptr<Mesh> wedge(Vec3 size) {
    Builder b;
    float w = size.x * 0.5f, h = size.y, d = size.z * 0.5f;
    Vec3 p0{-w, 0, -d}, p1{w, 0, -d}, p2{-w, 0, d}, p3{w, 0, d}, p4{-w, h, d}, p5{w, h, d};
    // Corners must go round the edge in order, since both triangles share the diagonal from a to
    // e.
    auto quadFace = [&](Vec3 a, Vec3 c, Vec3 e, Vec3 g, Vec3 n) {
        uint32_t i0 = b.vertex(a, n, {0, 0}), i1 = b.vertex(c, n, {0, 1});
        uint32_t i2 = b.vertex(e, n, {1, 1}), i3 = b.vertex(g, n, {1, 0});
        b.triangle(i0, i1, i2, n);
        b.triangle(i0, i2, i3, n);
    };
    // Perpendicular to the ramp, which rises along (0, size.y, size.z): the dot product of the two
    // is zero.
    Vec3 slope = Vec3(0, size.z, -size.y).normalized();
    quadFace(p0, p4, p5, p1, slope);       // ramp surface
    quadFace(p0, p2, p3, p1, {0, -1, 0});  // base
    quadFace(p2, p4, p5, p3, {0, 0, 1});   // tall back
    for (float sx : {-1.0f, 1.0f}) {       // side triangles
        Vec3 n{sx, 0, 0};
        Vec3 a{sx * w, 0, -d}, c{sx * w, 0, d}, e{sx * w, h, d};
        uint32_t i0 = b.vertex(a, n, {0, 0}), i1 = b.vertex(c, n, {1, 0}),
                 i2 = b.vertex(e, n, {1, 1});
        b.triangle(i0, i1, i2, n);
    }
    return b.finish();
}

std::shared_ptr<Mesh> cylinder(float radius, float height, int sides) {
    sides = std::clamp(sides, 3, 256);
    Builder b;
    float hh = height * 0.5f;
    // Side: shared columns for smooth shading.
    uint32_t base = static_cast<uint32_t>(b.pos.size());
    // One column more than there are sides: the last repeats the first position with s = 1, so the
    // texture does not wrap back within one facet.
    for (int i = 0; i <= sides; ++i) {
        float a = 2 * kPi * i / sides;
        Vec3 n{std::cos(a), 0, std::sin(a)};
        float s = static_cast<float>(i) / sides;
        b.vertex({n.x * radius, -hh, n.z * radius}, n, {s, 0});
        b.vertex({n.x * radius, hh, n.z * radius}, n, {s, 1});
    }
    for (int i = 0; i < sides; ++i) {
        // A column is two vertices, bottom then top, so the next column starts two indices later.
        uint32_t a0 = base + 2 * i, a1 = a0 + 1, b0 = a0 + 2, b1 = a0 + 3;
        // The angle at the middle of the facet, whose direction is the flat facet's own normal.
        float am = 2 * kPi * (i + 0.5f) / sides;
        Vec3 out{std::cos(am), 0, std::sin(am)};
        b.triangle(a0, a1, b1, out);
        b.triangle(a0, b1, b0, out);
    }
    // Caps: a fan each.
    for (float sy : {-1.0f, 1.0f}) {
        Vec3 n{0, sy, 0};
        uint32_t c = b.vertex({0, sy * hh, 0}, n, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(b.pos.size());
        for (int i = 0; i <= sides; ++i) {
            float a = 2 * kPi * i / sides;
            b.vertex({std::cos(a) * radius, sy * hh, std::sin(a) * radius}, n,
                     {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        // Both caps use the same order; triangle() turns the one that would face inwards.
        for (int i = 0; i < sides; ++i) b.triangle(c, first + i, first + i + 1, n);
    }
    return b.finish();
}

std::shared_ptr<Mesh> sphere(float radius, int rings, int segments) {
    rings = std::clamp(rings, 2, 128);
    segments = std::clamp(segments, 3, 256);
    Builder b;
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * r / rings;  // 0 at the top
        // Exact poles, so the triangles that meet there are exactly degenerate and dropped.
        float sp = (r == 0 || r == rings) ? 0.0f : std::sin(phi);
        float cp = r == 0 ? 1.0f : (r == rings ? -1.0f : std::cos(phi));
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * kPi * s / segments;
            Vec3 n{sp * std::cos(th), cp, sp * std::sin(th)};
            b.vertex(n * radius, n,
                     {static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings});
        }
    }
    auto at = [&](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = at(r, s), c = at(r, s + 1), d = at(r + 1, s), e = at(r + 1, s + 1);
            // With the sphere centred on the origin, the middle of a patch also serves as its
            // outward direction.
            Vec3 mid = (b.pos[a] + b.pos[c] + b.pos[d] + b.pos[e]) * 0.25f;
            // In the top ring a and c coincide, so the second triangle is dropped; in the bottom
            // ring d and e do, so the first is. 12 rings of 24 segments leave 528 triangles.
            b.triangle(a, d, e, mid);
            b.triangle(a, e, c, mid);
        }
    return b.finish();
}

std::shared_ptr<Mesh> plane(float sizeX, float sizeZ, int segments) {
    Builder b;
    segments = std::clamp(segments, 1, 512);
    // Seen from above with +x to the right, +z points up the face, so v runs along z.
    b.face({0, 0, 0}, {sizeX * 0.5f, 0, 0}, {0, 0, sizeZ * 0.5f}, {0, 1, 0}, segments, segments);
    return b.finish();
}

std::shared_ptr<Mesh> quad(float sizeX, float sizeY) {
    Builder b;
    b.face({0, 0, 0}, {sizeX * 0.5f, 0, 0}, {0, sizeY * 0.5f, 0}, {0, 0, -1}, 1, 1);
    return b.finish();
}

}  // namespace wf::render::meshes
