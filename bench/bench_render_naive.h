// The baseline: a naive renderer of 600 lit cubes, one draw call each, in the GL context that
// is current when it is made (the game's own window, so both draw the same pixels).
//
// Each frame clears to a sky colour and draws every cube with its own uniforms and draw call;
// the fragment shader lights every pixel with the game's light model (sky ambient from above, a
// darker bounce from below, one sun with diffuse and a highlight, distance fog), then swaps.
// The cubes stand in a field seen from a chase camera's height, so they fill about half of the
// frame, as a level does.
#pragma once

#include <memory>

struct SDL_Window;

namespace bench {

class NaiveRenderer {
public:
    // Null when the current context cannot build the program.
    static std::unique_ptr<NaiveRenderer> create(SDL_Window* window);
    ~NaiveRenderer();
    // One frame of w x h pixels into the window's back buffer, then the swap.
    void frame(int w, int h);

private:
    NaiveRenderer() = default;
    SDL_Window* window_ = nullptr;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    int mvp_ = -1, model_ = -1, color_ = -1, camera_ = -1;
};

}  // namespace bench
