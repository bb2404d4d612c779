// Whether the app is in front of the player.
//
// The window's events move it (see SdlBridge.h): the window losing focus or being minimised
// or hidden sends the app to the background; getting focus back while not minimised brings it
// to the foreground. A run without a window stays in the foreground unless set() says
// otherwise. Listeners hear each change once, on the main thread, while the frame polls events.
//
//   input::appStateChanged().subscribe(this, [](input::AppState s) { ... });
#pragma once

#include <functional>

#include "platform/core/Event.h"

namespace wf::input {

enum class AppState { Foreground, Background };

AppState appState();
// Raised on every change of appState().
Event<AppState>& appStateChanged();

// What the window says; the state follows from both: foreground = focused and not minimised.
void setWindowFocused(bool focused);
void setWindowMinimised(bool minimised);
// Back to a focused, shown window (a new window, tests).
void resetAppState();

// The window's close button. While a handler is set (the game asks "quit?" first), closing the
// window calls it instead of ending the main loop; without one the loop ends as before.
void setCloseHandler(std::function<void()> handler);
// The window asks to close; true when a handler took the request.
bool requestClose();

}  // namespace wf::input
