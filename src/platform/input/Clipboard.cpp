/*
 * Hands text to SDL's clipboard.
 */
#include "platform/input/Clipboard.h"

#include <SDL.h>

#include <string>

namespace wf::input {

bool setClipboardText(std::string_view text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    // SDL wants a terminated string, which a view need not be.
    const std::string copy(text);
    return SDL_SetClipboardText(copy.c_str()) == 0;
}

}  // namespace wf::input
