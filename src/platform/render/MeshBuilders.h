// Procedural meshes. Every builder returns a mesh centred on the origin with normals, uv and
// bounds set; sizes are full extents.
#pragma once

#include <memory>

#include "platform/render/Mesh.h"

namespace wf::render::meshes {

// Box with flat faces, 24 vertices, 12 triangles.
std::shared_ptr<Mesh> box(Vec3 size = Vec3::one());
// Box whose every face is a grid of `segments` x `segments` quads, so dents look smooth.
std::shared_ptr<Mesh> subdividedBox(Vec3 size, int segments);
// Ramp: a box whose top slopes from y = 0 at z = -size.z/2 up to y = size.y at z = +size.z/2.
// The base sits on y = 0 (not centred in y), so it rests on the ground.
std::shared_ptr<Mesh> wedge(Vec3 size = Vec3::one());
// Cylinder along y with `sides` facets, capped.
std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1.0f, int sides = 24);
// UV sphere.
std::shared_ptr<Mesh> sphere(float radius = 0.5f, int rings = 12, int segments = 24);
// Horizontal plane facing up, `segments` x `segments` quads.
std::shared_ptr<Mesh> plane(float sizeX = 10.0f, float sizeZ = 10.0f, int segments = 1);
// Unit quad in the xy plane facing -z (towards a camera looking along +z).
std::shared_ptr<Mesh> quad(float sizeX = 1.0f, float sizeY = 1.0f);

}  // namespace wf::render::meshes
