// The window the player left: its size and full screen, kept in the progress store, applied
// when the game starts and followed while it runs.
//
// A stored size nobody could use (0x0, negative, larger than any display could hold) reads as
// the fallback, with one error line; the three values are written in one commit, so a kill
// never leaves a width without its height.
//
//   render::WindowState w = windowsettings::stored({1280, 720, false});
//   ... open the window with w ...
//   windowsettings::follow();  // resizes and full-screen switches are kept from now on
#pragma once

#include "platform/render/RenderSystem.h"

namespace wf::windowsettings {

// The stored window, or `fallback` for whatever is missing or unusable.
render::WindowState stored(const render::WindowState& fallback);
// Stores the window in one commit.
void store(const render::WindowState& window);
// Keeps the store following the render system's window (F11, Alt+Enter, resizes, the settings
// page's switch). Nothing without a render system.
void follow();
// Switches full screen on the running game (and so in the store); headless only the store.
void setFullscreen(bool fullscreen);
bool fullscreen();

}  // namespace wf::windowsettings
