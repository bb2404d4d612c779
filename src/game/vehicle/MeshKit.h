// A small kit for building low-poly models in code: chamfered and tapered boxes, lathed shapes
// (tyres, rims, cones, pipes) and flat plates, each with its own vertex colour, gathered into
// one mesh so that a dent presses into every part near it.
//
// Sizes are metres, positions in the model's own space. Faces are subdivided to about `cell`
// metres so that dents have vertices to move. Normals come from recalculateNormals(), as after
// a dent, so a dented model keeps its shading.
//
//   MeshKit k;
//   k.box({0, 0.8f, 0}, {1.8f, 0.5f, 4.2f}, paint, {.bevel = 0.08f});
//   k.wheel({0.85f, 0.45f, 1.4f}, 0.45f, 0.35f, tyre, rim);
//   std::shared_ptr<render::Mesh> m = k.finish();
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace wf {

class MeshKit {
public:
    // How much of a model to build. Full subdivides every face so that dents have vertices to
    // move. Exact looks the same undented with only the vertices its shape and paint need. The
    // coarser levels are what the renderer draws while the model is small on screen: the paint
    // is sampled on a coarser grid, round parts have fewer sides, wheels lose their spokes and
    // treads, parts too small to see are left out; Far also drops the chamfers.
    enum class Detail { Full, Exact, Medium, Far };
    explicit MeshKit(Detail detail = Detail::Full) : detail_(detail) {}

    // How a box is shaped beyond its size, all optional.
    struct BoxShape {
        float bevel = 0.0f;  // chamfer at every edge, metres
        float cell = 0.2f;   // face subdivision, metres
        // The top face scaled in x and z and moved along z (cabins, noses).
        float topX = 1.0f, topZ = 1.0f, topShiftZ = 0.0f;
        // The front (+z) end lowered to this share of the height, and narrowed (noses, wedges).
        float frontY = 1.0f, frontX = 1.0f;
        Quat rotation = Quat::identity();
        // Per-vertex colour from the position in the box's unshaped frame (-1..1 on each axis);
        // overrides the box's colour where it returns alpha > 0.
        std::function<Color(Vec3 unit)> paint;
    };

    void box(Vec3 center, Vec3 size, Color color, const BoxShape& shape);
    void box(Vec3 center, Vec3 size, Color color);
    // A surface of revolution about `axis` through `center`: `profile` lists (offset along the
    // axis, radius) pairs, each ring coloured by `colors` (one per profile point, or one for
    // all). Ends with radius 0 close it. `bumps` alternates the radius of every other side by
    // that share (tyre treads).
    void lathe(Vec3 center, Vec3 axis, const std::vector<Vec2>& profile,
               const std::vector<Color>& colors, int sides, float bumps = 0.0f,
               float twistDegrees = 0.0f);
    // A tyre with a tread, a dished rim with spokes and a hub, rolling about x.
    void wheel(Vec3 center, float radius, float width, Color tyre, Color rim, int spokes = 5);
    // A pipe along `axis` (exhausts, bars), capped.
    void pipe(Vec3 from, Vec3 to, float radius, Color color, int sides = 10);

    Detail detail() const { return detail_; }
    size_t vertexCount() const { return vertices_.size(); }
    std::shared_ptr<render::Mesh> finish();

private:
    // Parts whose visible size (a box's middle extent, a round part's diameter) is under this
    // are left out at the coarser levels.
    float smallestPart() const;
    void ring(Vec3 center, Vec3 axis, const std::vector<Vec2>& profile,
              const std::vector<Color>& colors, int sides, float bumps, float twistDegrees);
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vec3 outward);
    uint32_t vertex(Vec3 p, Color c);

    std::vector<Vec3> vertices_;
    std::vector<Color> colors_;
    std::vector<uint32_t> triangles_;
    Detail detail_;
};

}  // namespace wf
