/*
 * Folds the window's focus and minimise flags into one app state and raises an event when it
 * flips. Each setter stores its flag first and then calls update(), which derives the state; the
 * close handler sits in the same static record.
 */
#include "platform/input/AppState.h"

namespace wf::input {
namespace {

struct Window {
    bool focused = true;
    bool minimised = false;
    AppState state = AppState::Foreground;
    std::function<void()> closeHandler;
};
Window& window() {
    static Window w;
    return w;
}

void update() {
    Window& w = window();
    AppState now = w.focused && !w.minimised ? AppState::Foreground : AppState::Background;
    if (now == w.state) return;
    // Stored before raising, so a listener that calls appState() reads the new state.
    w.state = now;
    appStateChanged().raise(now);
}

}  // namespace

AppState appState() {
    return window().state;
}

Event<AppState>& appStateChanged() {
    static Event<AppState> e;
    return e;
}

void setWindowFocused(bool focused) {
    window().focused = focused;
    update();
}

void setWindowMinimised(bool minimised) {
    window().minimised = minimised;
    update();
}

void setCloseHandler(std::function<void()> handler) {
    window().closeHandler = std::move(handler);
}

bool requestClose() {
    // A copy: the handler may replace itself.
    std::function<void()> handler = window().closeHandler;
    if (!handler) return false;
    handler();
    return true;
}

void resetAppState() {
    window().focused = true;
    window().minimised = false;
    update();
}

}  // namespace wf::input
