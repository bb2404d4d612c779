// The vehicles' models, built in code: each catalogue vehicle's shell (body, cabin with
// windows, bumpers, lights, exhausts and trim in one mesh, so a dent shows wherever it lands),
// its wheels, its loose parts, the aircraft's propeller, and the rival and traffic cars.
//
// They load as mesh assets under "Meshes/Vehicles/<Model>/<Part>", e.g.
// "Meshes/Vehicles/Hotrod/Shell" or "Meshes/Vehicles/Stuntplane/Propeller". The colours are
// vertex colours under a white material ("Materials/Vehicles/Paint"). Each comes with coarser
// versions (Mesh::lod) for when it is small on screen, built from the same parts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Mesh.h"

namespace wf::vehicle_meshes {

// The mesh of that path, or null for a path that names no model part.
std::shared_ptr<render::Mesh> build(std::string_view path);
// Every path build() knows.
std::vector<std::string> paths();
// Adds the loader to the asset store; calling it again is harmless.
void registerLoader();

}  // namespace wf::vehicle_meshes
