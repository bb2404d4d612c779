#pragma once
#include <SDL2/SDL.h>
namespace wf::input::sdl {
void handleEvent(const SDL_Event& e);
}
