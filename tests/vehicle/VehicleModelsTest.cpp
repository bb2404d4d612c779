// The models built in code: every part faces outwards and every vehicle model is a sound mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/vehicle/MeshKit.h"
#include "game/vehicle/VehicleMeshes.h"

namespace wf::test {
namespace {

// Volume enclosed by the triangles, positive when they face outwards (clockwise seen from
// outside, as the renderer culls).
float signedVolume(const render::Mesh& m) {
    double v = 0;
    const auto& p = m.vertices();
    const auto& t = m.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        v += dot(p[t[i]], cross(p[t[i + 1]] - p[t[i]], p[t[i + 2]] - p[t[i]]));
    return static_cast<float>(v / 6.0);
}

// Vertices of `fine` that no triangle of `coarse` passes through with the same colour there.
size_t uncovered(const render::Mesh& fine, const render::Mesh& coarse) {
    const auto& p = coarse.vertices();
    const auto& c = coarse.colors();
    const auto& t = coarse.triangles();
    size_t missing = 0;
    for (size_t v = 0; v < fine.vertexCount(); ++v) {
        const Vec3 q = fine.vertices()[v];
        const Color want = fine.colors()[v];
        bool found = false;
        for (size_t i = 0; i + 2 < t.size() && !found; i += 3) {
            const Vec3 a = p[t[i]], e1 = p[t[i + 1]] - a, e2 = p[t[i + 2]] - a;
            const Vec3 n = cross(e1, e2);
            const float area2 = dot(n, n);
            if (area2 < 1e-12f || std::fabs(dot(q - a, n)) > 1e-3f * std::sqrt(area2)) continue;
            // Barycentric coordinates of q in the triangle's plane.
            const Vec3 d = q - a;
            const float w1 = dot(cross(d, e2), n) / area2, w2 = dot(cross(e1, d), n) / area2;
            if (w1 < -1e-4f || w2 < -1e-4f || w1 + w2 > 1.0001f) continue;
            const Color ca = c[t[i]], c1 = c[t[i + 1]], c2 = c[t[i + 2]];
            auto lerp = [&](float x, float y, float z) { return x + (y - x) * w1 + (z - x) * w2; };
            found = std::fabs(lerp(ca.r, c1.r, c2.r) - want.r) < 0.01f &&
                    std::fabs(lerp(ca.g, c1.g, c2.g) - want.g) < 0.01f &&
                    std::fabs(lerp(ca.b, c1.b, c2.b) - want.b) < 0.01f;
        }
        missing += found ? 0 : 1;
    }
    return missing;
}

TEST(MeshKit, PartsAreClosedAndFaceOutwards) {
    struct Case {
        const char* name;
        std::function<void(MeshKit&)> build;
        float volume, tolerance;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"plain box",
         [](MeshKit& k) {
             k.box({1, 2, 3}, {2, 1, 4}, Color::white());
         },
         8.0f, 1e-3f},
        {"rotated box",
         [](MeshKit& k) {
             MeshKit::BoxShape s;
             s.rotation = Quat::euler(30, 45, 10);
             k.box({0, 0, 0}, {2, 1, 4}, Color::white(), s);
         },
         8.0f, 1e-3f},
        // A two-facet chamfer of b = 0.1 takes b^2 (1 - 1/sqrt 2) of section off every edge:
        // 0.0029 x 25.6 m of edges, about 0.075 of the 2 x 1 x 4 box.
        {"bevelled box",
         [](MeshKit& k) {
             MeshKit::BoxShape s;
             s.bevel = 0.1f;
             s.cell = 0.15f;
             k.box({0, 0, 0}, {2, 1, 4}, Color::white(), s);
         },
         7.925f, 0.01f},
        // The top at half the width and length: a frustum of 1 x (4 + 1 + 2) / 3 x ... = 4.67.
        {"tapered box",
         [](MeshKit& k) {
             MeshKit::BoxShape s;
             s.topX = 0.5f;
             s.topZ = 0.5f;
             k.box({0, 0, 0}, {2, 1, 4}, Color::white(), s);
         },
         8.0f * 7.0f / 12.0f, 0.01f},
        {"capped cylinder",
         [](MeshKit& k) {
             k.lathe({0, 0, 0}, Vec3::up(), {{0, 0}, {0, 0.5f}, {2, 0.5f}, {2, 0}},
                     {Color::white()}, 64);
         },
         pi * 0.25f * 2.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshKit k;
        c.build(k);
        auto m = k.finish();
        EXPECT_NEAR(signedVolume(*m), c.volume, c.tolerance);
    }
}

TEST(VehicleModels, EveryModelIsASoundColouredMeshFacingOutwards) {
    const auto paths = vehicle_meshes::paths();
    ASSERT_GE(paths.size(), 30u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto full = vehicle_meshes::build(path);
        ASSERT_TRUE(full);
        ASSERT_GT(full->triangleCount(), 10u);
        // The coarse versions drawn while the model is small on screen are just as sound, far
        // lighter, and take up the same space.
        int levels = 0;
        for (const render::Mesh* m = full.get(); m; m = m->lod(), ++levels) {
            SCOPED_TRACE("level " + std::to_string(levels));
            EXPECT_EQ(m->colors().size(), m->vertexCount());
            ASSERT_EQ(m->normals().size(), m->vertexCount());
            for (uint32_t i : m->triangles()) ASSERT_LT(i, m->vertexCount());
            for (const Vec3& n : m->normals()) ASSERT_TRUE(std::isfinite(n.x + n.y + n.z));
            EXPECT_GT(signedVolume(*m), 0.0f) << "faces turned inwards";
            EXPECT_GT(m->bounds().size().x, 0.0f);
            if (const render::Mesh* coarse = m->lod(); coarse && std::isinf(m->lodPixels())) {
                // Drawn at every size while undented: it must look the same.
                EXPECT_LT(coarse->vertexCount(), m->vertexCount());
                EXPECT_EQ(uncovered(*m, *coarse), 0u) << "of " << m->vertexCount() << " vertices";
            } else if (coarse) {
                EXPECT_LT(coarse->vertexCount() * 3, m->vertexCount() * 2);
                if (coarse->lod()) {
                    EXPECT_LT(coarse->lodPixels(), m->lodPixels()) << "coarser only when smaller";
                }
                const Vec3 d = coarse->bounds().size() - full->bounds().size();
                EXPECT_LT(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}),
                          0.3f * full->bounds().size().length());
            }
        }
        EXPECT_GE(levels, 2) << "every model has a coarse version";
        EXPECT_EQ(full->clone()->lod(), nullptr) << "an edited copy draws as it is";
    }
    EXPECT_EQ(vehicle_meshes::build("Meshes/Vehicles/Hotrod/NoSuchPart"), nullptr);
    EXPECT_EQ(vehicle_meshes::build("Meshes/Cube"), nullptr);
}

}  // namespace
}  // namespace wf::test
