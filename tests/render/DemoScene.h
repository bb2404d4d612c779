// A level-sized test scene: ground, ramp, stacks of crates, barrels, balls, a sun, a chase-like
// camera, dust, smoke, fire and sparks. Shared by the render demo and the render benchmark.
#pragma once

namespace wf::render::demo {

struct DemoSceneOptions {
    int meshObjects = 600;
    int particles = 300;  // live particles the effects hold once warmed up
    unsigned seed = 7;
};

// Builds the scene in the active scene of the running engine.
void build(const DemoSceneOptions& options = {});

}  // namespace wf::render::demo
