/*
 * Saves the window's size and full-screen flag and reads them back with checks. While a render
 * system exists, the real window is the authority: setFullscreen changes it and then stores what
 * it reports, and follow stores later changes through the listener. Without one, the store alone
 * answers and is updated.
 */
#include "game/flow/WindowSettings.h"

#include <string>

#include "game/data/PrefKeys.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace wf::windowsettings {

render::WindowState stored(const render::WindowState& fallback) {
    render::WindowState w = fallback;
    // One key is enough to enter the check, so a lone width of 1280 is tested as 1280x0. With
    // neither key the fallback is used without an error.
    if (prefs::hasKey(PrefKeys::WindowWidth) || prefs::hasKey(PrefKeys::WindowHeight)) {
        const int width = prefs::getInt(PrefKeys::WindowWidth, 0);
        const int height = prefs::getInt(PrefKeys::WindowHeight, 0);
        if (render::usableWindowSize(width, height)) {
            w.width = width;
            w.height = height;
        } else {
            log::error("settings: the stored window size " + std::to_string(width) + "x" +
                       std::to_string(height) + " is unusable; opening " +
                       std::to_string(fallback.width) + "x" + std::to_string(fallback.height));
        }
    }
    // Only a stored 1 means full screen: a damaged value opens the safer window.
    w.fullscreen = prefs::hasKey(PrefKeys::FullScreen) ? prefs::getInt(PrefKeys::FullScreen, 0) == 1
                                                       : fallback.fullscreen;
    return w;
}

void store(const render::WindowState& w) {
    prefs::Transaction tx;
    // An unusable size leaves the earlier stored one in place, while the flag below is still
    // written.
    if (render::usableWindowSize(w.width, w.height)) {
        prefs::setInt(PrefKeys::WindowWidth, w.width);
        prefs::setInt(PrefKeys::WindowHeight, w.height);
    }
    prefs::setInt(PrefKeys::FullScreen, w.fullscreen ? 1 : 0);
}

void follow() {
    if (render::RenderSystem* r = render::RenderSystem::instance())
        r->setWindowListener([](const render::WindowState& w) { store(w); });
}

void setFullscreen(bool on) {
    if (render::RenderSystem* r = render::RenderSystem::instance()) {
        // What the window really did: a switch the display refuses stays windowed.
        r->setFullscreen(on);
        store(r->windowState());
        return;
    }
    // The 0x0 fallback stands for "no size known"; store skips it, so only the flag changes.
    render::WindowState w = stored({0, 0, false});
    w.fullscreen = on;
    store(w);
}

bool fullscreen() {
    if (render::RenderSystem* r = render::RenderSystem::instance()) return r->fullscreen();
    return stored({0, 0, false}).fullscreen;
}

}  // namespace wf::windowsettings
