// The window's events into the input module: pointer, touch and keys into the device source,
// focus and minimise into the app's state (AppState.h). The render system's event poll calls
// handleEvent for every SDL event.
#pragma once
#include <SDL2/SDL.h>
namespace wf::input::sdl {
void handleEvent(const SDL_Event& e);
}
