// Internal: draws ImGui's draw data with OpenGL (the overlay pass).
//
// Untextured fills (panels, shades, bars: most of the UI's pixels) are drawn with their own
// texture id, solidTexture(), and a program without a texture lookup; everything else samples
// its texture. Nothing of the GL state it sets outlives draw(): blending, scissor, program and
// arrays are back to off or unbound after it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ImDrawData;

namespace wf::render::detail {

class UiRenderer {
public:
    bool init();
    void shutdown();
    void draw(const ImDrawData& data);
    // The texture id untextured fills are drawn with (a white texel, so any program reads it
    // right); 0 before init().
    uintptr_t solidTexture() const { return solid_; }

private:
    uint32_t textured_ = 0, plain_ = 0;
    int texturedXform_ = -1, plainXform_ = -1;
    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t vboCap_ = 0, iboCap_ = 0;
    uint32_t solid_ = 0;
};

}  // namespace wf::render::detail
