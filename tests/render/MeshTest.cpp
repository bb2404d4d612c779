/*
 * Tests mesh data and the renderer component that points at it. The builders run through one table
 * that compares counts and bounds and then walks every triangle; hand-made meshes cover the
 * calculation of normals, including bad indices. Further tests check the version and bounds after
 * edits, when a mesh is shared and when it is copied, and how the transform shapes world bounds. A
 * triangle a, b, c is taken to face along cross(b - a, c - a).
 */
#include <gtest/gtest.h>

#include <functional>

#include "Harness.h"
#include "platform/render/MeshBuilders.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"

using namespace wf;
using namespace wf::render;

namespace {

// make is a function rather than a finished mesh, so each shape is built inside the loop, where a
// failure carries its name.
struct BuilderCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    size_t vertices;
    size_t triangles;
    Vec3 min, max;
};

void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

// Every builder: counts, valid indices, unit normals, outward clockwise winding, bounds.
TEST(MeshBuilders, ShapesAreClosedOutwardAndBounded) {
    // The counts follow from the grid of each shape. Four subdivisions give 5 x 5 = 25 vertices
    // and 4 x 4 x 2 = 32 triangles on each of six faces, with no vertices shared between faces.
    // The sphere with 6 rings and 8 segments has 7 x 9 vertices, and its 96 triangles lose 16
    // because the quads at the two poles shrink to one triangle each.
    const BuilderCase cases[] = {
        {"box",
         [] {
             return meshes::box({2, 3, 4});
         },
         24,
         12,
         {-1, -1.5f, -2},
         {1, 1.5f, 2}},
        {"subdivided box",
         [] {
             return meshes::subdividedBox({1, 1, 1}, 4);
         },
         6 * 25,
         6 * 32,
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 0.5f, 0.5f}},
        {"wedge",
         [] {
             return meshes::wedge({2, 1, 4});
         },
         18,
         8,
         {-1, 0, -2},
         {1, 1, 2}},
        {"cylinder",
         [] { return meshes::cylinder(0.5f, 2, 8); },
         18 + 2 * 10,
         16 + 16,
         {-0.5f, -1, -0.5f},
         {0.5f, 1, 0.5f}},
        {"sphere",
         [] { return meshes::sphere(1, 6, 8); },
         7 * 9,
         6 * 8 * 2 - 2 * 8,
         {-1, -1, -1},
         {1, 1, 1}},
        {"plane", [] { return meshes::plane(10, 6, 3); }, 16, 18, {-5, 0, -3}, {5, 0, 3}},
        {"quad", [] { return meshes::quad(2, 1); }, 4, 2, {-1, -0.5f, 0}, {1, 0.5f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->vertexCount(), c.vertices);
        EXPECT_EQ(m->triangleCount(), c.triangles);
        // Asserted rather than expected, because the loop below indexes the normals with vertex
        // indices.
        ASSERT_EQ(m->normals().size(), m->vertexCount());
        ASSERT_EQ(m->uv().size(), m->vertexCount());
        expectNear(m->bounds().min(), c.min);
        expectNear(m->bounds().max(), c.max);
        Vec3 centre = m->bounds().center;
        const auto& v = m->vertices();
        const auto& t = m->triangles();
        for (const Vec3& n : m->normals()) EXPECT_NEAR(n.length(), 1.0f, 1e-4f);
        for (size_t i = 0; i < t.size(); i += 3) {
            ASSERT_LT(t[i], v.size());
            ASSERT_LT(t[i + 1], v.size());
            ASSERT_LT(t[i + 2], v.size());
            // Points to the triangle's facing side, with twice its area as length, so a zero
            // length means a degenerate triangle.
            Vec3 face = cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            ASSERT_GT(face.length(), 0.0f);
            // The winding agrees with the stored normals...
            Vec3 n = m->normals()[t[i]] + m->normals()[t[i + 1]] + m->normals()[t[i + 2]];
            EXPECT_GT(dot(face, n), 0.0f) << "triangle " << i / 3;
            // ...and faces away from the centre for the closed shapes.
            if (std::string(c.name) != "plane" && std::string(c.name) != "quad") {
                // Comparing with the direction from the centre works because these shapes are
                // convex.
                Vec3 mid = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
                EXPECT_GT(dot(face, mid - centre), 0.0f) << "triangle " << i / 3;
            }
        }
    }
}

TEST(MeshBuilders, QuadFacesACameraLookingForward) {
    auto q = meshes::quad();
    for (const Vec3& n : q->normals()) expectNear(n, {0, 0, -1});
    auto p = meshes::plane();
    for (const Vec3& n : p->normals()) expectNear(n, {0, 1, 0});
}

TEST(Mesh, RecalculateNormalsAveragesSharedVerticesAndFollowsWinding) {
    Mesh m;
    // Two triangles folded along the z axis, sharing the edge (0,0,0)-(0,0,1).
    m.setVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-1, 1, 0}});
    m.setTriangles({0, 1, 2, 0, 3, 1});
    m.recalculateNormals();
    ASSERT_EQ(m.normals().size(), 4u);
    expectNear(m.normals()[2], {0, 1, 0});    // flat triangle: up
    Vec3 other = Vec3(1, 1, 0).normalized();  // tilted triangle
    expectNear(m.normals()[3], other);
    // The tilted triangle's raw cross product is (1, 1, 0), of length sqrt(2), so summing
    // unnormalized products weights each triangle by its area: (0, 1, 0) + (1, 1, 0) = (1, 2, 0),
    // then normalized.
    expectNear(m.normals()[0], (Vec3(0, 1, 0) + other * std::sqrt(2.0f)).normalized());

    // Reversed winding flips the normal.
    m.setTriangles({0, 2, 1});
    m.recalculateNormals();
    expectNear(m.normals()[2], {0, -1, 0});
}

TEST(Mesh, BadIndicesAndUnusedVerticesDoNotBreakNormals) {
    Mesh m;
    m.setVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {5, 5, 5}});
    // With four vertices, 99 is out of range and 7 starts a triangle that is never completed;
    // vertex 0 must keep the normal from the first triangle alone.
    m.setTriangles({0, 1, 2, 0, 1, 99, 7});  // an out-of-range triangle and a stray index
    m.recalculateNormals();
    expectNear(m.normals()[0], {0, 1, 0});
    expectNear(m.normals()[3], {0, 1, 0});  // unused: a valid default, not NaN
}

TEST(Mesh, EditsBumpTheVersionAndBoundsFollowVertices) {
    auto m = meshes::subdividedBox({1, 1, 1}, 2);
    uint64_t v0 = m->version();
    auto& verts = m->editVertices();
    EXPECT_GT(m->version(), v0);
    // With two subdivisions x is -0.5, 0 or 0.5, so the threshold picks the +x face together with
    // the edge vertices of its neighbours. The new maximum is then 0.2.
    for (Vec3& p : verts)
        if (p.x > 0.49f) p.x = 0.2f;  // a dent pushes the +x face in
    m->recalculateBounds();
    EXPECT_NEAR(m->bounds().max().x, 0.2f, 1e-5f);
    EXPECT_NEAR(m->bounds().min().x, -0.5f, 1e-5f);

    uint64_t v1 = m->version();
    m->clear();
    EXPECT_GT(m->version(), v1);
    EXPECT_EQ(m->vertexCount(), 0u);
    EXPECT_EQ(m->triangleCount(), 0u);
}

TEST(MeshRenderer, UniqueMeshCopiesOnceAndLeavesTheSharedMeshAlone) {
    test::Harness h;
    registerTypes();  // template copies make components by registered name
    auto shared = meshes::box();
    auto* a = h.make("a")->addComponent<MeshRenderer>();
    auto* b = h.make("b")->addComponent<MeshRenderer>();
    a->mesh = shared;
    b->mesh = shared;
    auto own = a->uniqueMesh();
    ASSERT_TRUE(own);
    EXPECT_NE(own.get(), shared.get());
    EXPECT_EQ(a->uniqueMesh().get(), own.get());  // the second call keeps the same copy
    own->editVertices()[0] = {9, 9, 9};
    EXPECT_NE(shared->vertices()[0], (Vec3{9, 9, 9}));
    EXPECT_EQ(b->mesh.get(), shared.get());
    EXPECT_EQ(own->triangles(), shared->triangles());

    // A template copy shares its original's mesh until it asks for its own.
    GameObject* copy = GameObject::instantiate(a->gameObject());
    auto* c = copy->getComponent<MeshRenderer>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mesh.get(), own.get());
    EXPECT_NE(c->uniqueMesh().get(), own.get());
}

TEST(MeshRenderer, WorldBoundsFollowTheTransform) {
    test::Harness h;
    auto* r = h.make("r")->addComponent<MeshRenderer>();
    r->mesh = meshes::box({2, 1, 1});
    r->transform().setPosition({10, 0, 0});
    r->transform().setEulerAngles({0, 90, 0});
    r->transform().setLocalScale({1, 2, 1});
    // Half sizes (1, 0.5, 0.5) scale to (1, 1, 0.5), and the 90 degree turn about y swaps x and z
    // to give (0.5, 1, 1).
    Bounds b = r->worldBounds();
    expectNear(b.center, {10, 0, 0});
    expectNear(b.extents, {0.5f, 1.0f, 1.0f});  // the long x side now lies along z
}
