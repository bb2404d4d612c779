// Registers the render module with the data layer: component types (Camera, Light,
// MeshRenderer, ParticleSystem, Animator, RenderEnvironment), the "Material" asset type, and
// loaders for textures (resources/<path>.png|.jpg), animator controllers
// (resources/<path>.json with "type": "AnimatorController") and the built-in meshes
// "Meshes/Cube", "Meshes/SubdividedCube", "Meshes/Wedge", "Meshes/Cylinder", "Meshes/Sphere",
// "Meshes/Plane", "Meshes/Quad". The render system calls it; calling it again is harmless.
#pragma once

namespace wf::render {
void registerTypes();
}
