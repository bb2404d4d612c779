// Internal: the cameras that draw into a texture rather than the screen (a preview shown by a UI
// picture). Each frame, before the screen's view, every enabled camera with a target texture is
// drawn into a frame buffer made around that texture's GL name, and the texture's mip levels
// are rebuilt so the picture samples what was just drawn. Frame buffers are kept per texture
// and made again when the texture or the context changes; steady frames allocate nothing. A
// buffer the driver refuses is logged once and its camera draws nothing (the picture keeps what
// it had) until the texture changes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace wf::render {
class Texture;
}

namespace wf::render::detail {

class SceneRenderer;

class CameraTargets {
public:
    // Draws every target camera; leaves framebuffer 0 bound.
    void draw(SceneRenderer& scene);
    // Deletes the frame buffers (with the context still current).
    void release();

private:
    struct Target {
        std::weak_ptr<const Texture> texture;  // a buffer dies with its texture
        uint32_t glTexture = 0;
        uint32_t fbo = 0, depth = 0;
        int width = 0, height = 0;
        bool refused = false;  // incomplete: fbo is 0 and nothing is drawn
    };
    Target& targetFor(const std::shared_ptr<Texture>& texture, uint32_t glTexture);
    static void deleteBuffers(Target& t);
    std::vector<Target> targets_;
};

}  // namespace wf::render::detail
