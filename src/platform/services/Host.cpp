/*
 * Keeps one process-wide record of accepted addresses, launched child processes and two screen
 * switches with their handlers. An address is checked, recorded and then, with a window, rewritten
 * for the desktop and given to a child process whose exit is collected by a later call. The
 * switches store and log their value before calling a handler, if one is set. Nothing here takes a
 * lock, so calls from several threads would race on the shared record.
 */
#include "platform/services/Host.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Project.h"
#include "platform/input/Clipboard.h"

extern char** environ;

namespace wf::services::host {

namespace {
struct HostState {
    std::vector<std::string> opened;
    std::vector<pid_t> children;
    bool keepAwake = false;
    bool fullScreen = false;
    std::function<void(bool)> keepAwakeHandler;
    std::function<void(bool)> fullScreenHandler;
};
HostState& state() {
    static HostState s;
    return s;
}

// With WNOHANG, waitpid returns 0 only while the child still runs. An exited child (its pid) and
// one that cannot be waited for (-1) both leave the list, and the call never blocks a frame.
void reapChildren() {
    auto& kids = state().children;
    std::erase_if(kids, [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}
}  // namespace

bool isAllowedUrl(std::string_view url) {
    if (url.empty() || url.size() > 4096) return false;
    for (char ch : url)
        if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f) return false;
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme;
    for (char ch : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https")
        return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
    if (scheme == "market") return !rest.empty();
    return false;
}

// The store's web page for a market: address (the desktop has no store app to take it).
std::string desktopAddress(const std::string& url) {
    const std::string prefix = "market://";
    if (url.size() < prefix.size()) return url;
    std::string scheme = url.substr(0, prefix.size());
    for (char& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (scheme != prefix) return url;
    return "https://play.google.com/store/apps/" + url.substr(prefix.size());
}

bool share(std::string_view title, std::string_view text) {
    Engine* e = Engine::instance();
    if (e && !e->headless() && input::setClipboardText(text)) {
        log::info("host: share \"" + std::string(title) + "\" copied to the clipboard");
        return true;
    }
    log::info("host: share \"" + std::string(title) + "\": " + std::string(text) +
              " (no share sheet here)");
    return false;
}

bool openUrl(std::string_view url) {
    const std::string u(url);
    if (!isAllowedUrl(url)) {
        log::error("host: refused to open \"" + u + "\" (only http, https and market addresses)");
        return false;
    }
    // Recorded before the launch, so the list also holds addresses that were only logged headless
    // or whose launch failed.
    state().opened.push_back(u);
    Engine* e = Engine::instance();
    if (!e || e->headless()) {
        log::info("host: open " + u + " (headless: not launched)");
        return true;
    }
    // Collects browsers launched earlier, so finished children do not pile up as zombies between
    // launches.
    reapChildren();
    const std::string target = desktopAddress(u);
    log::info("host: open " + target);
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    // The spawn call returns the error number itself instead of setting errno, hence strerror(rc).
    // The arguments go as a null-terminated array, so no shell interprets characters in the
    // address.
    const int rc = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::error("host: cannot start xdg-open for " + u + ": " + std::strerror(rc));
        return false;
    }
    state().children.push_back(pid);
    return true;
}

const std::vector<std::string>& openedUrls() {
    return state().opened;
}

std::string appVersion() {
    return project().version;
}
std::string packageIdentifier() {
    return project().packageIdentifier;
}
std::string productName() {
    return project().productName;
}

void setKeepAwake(bool on) {
    // Stored before the handler runs, so a handler that calls keepAwake() reads the new value. The
    // handler is called even when the value has not changed.
    state().keepAwake = on;
    log::info(std::string("host: screen ") + (on ? "kept awake" : "may sleep"));
    if (state().keepAwakeHandler) state().keepAwakeHandler(on);
}
bool keepAwake() {
    return state().keepAwake;
}
void setKeepAwakeHandler(std::function<void(bool)> handler) {
    state().keepAwakeHandler = std::move(handler);
}

void setFullScreen(bool on) {
    state().fullScreen = on;
    log::info(std::string("host: full screen ") + (on ? "on" : "off"));
    if (state().fullScreenHandler) state().fullScreenHandler(on);
}
bool isFullScreen() {
    return state().fullScreen;
}
void setFullScreenHandler(std::function<void(bool)> handler) {
    state().fullScreenHandler = std::move(handler);
}

void quit() {
    log::info("host: quit");
    if (Engine* e = Engine::instance()) e->quit();
}

void moveTaskToBack() {
    log::info("host: move the app to the background");
}

// Children still running stay in the list, so a later launch or reset can still collect them.
void reset() {
    reapChildren();
    HostState& s = state();
    s.opened.clear();
    s.keepAwake = false;
    s.fullScreen = false;
    s.keepAwakeHandler = nullptr;
    s.fullScreenHandler = nullptr;
}

}  // namespace wf::services::host
