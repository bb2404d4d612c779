/*
 * Sends log lines to stderr and stores a copy in each living Capture. Captures enter themselves in
 * a shared list, and one mutex guards that list and the writing of a line.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace wf::log {
namespace {
std::mutex g_mutex;
std::vector<Capture*> g_captures;
bool g_verbose = true;
}  // namespace

void setVerbose(bool verbose) {
    g_verbose = verbose;
}

void write(Level level, std::string_view message) {
    std::lock_guard lock(g_mutex);
    // Once a capture is registered, level and verbosity no longer decide the output; the line is
    // printed only if some capture echoes.
    bool echo = g_captures.empty() ? (level == Level::Error || g_verbose) : false;
    for (Capture* c : g_captures) {
        c->lines_.push_back({level, std::string(message)});
        echo = echo || c->echo_;
    }
    if (echo) {
        // The precision argument bounds the text, since a string_view need not end in a null
        // character.
        std::fprintf(stderr, "%s %.*s\n", level == Level::Error ? "[error]" : "[info] ",
                     static_cast<int>(message.size()), message.data());
    }
}

void info(std::string_view message) {
    write(Level::Info, message);
}
void error(std::string_view message) {
    write(Level::Error, message);
}

Capture::Capture() {
    std::lock_guard lock(g_mutex);
    // The list holds this address until the destructor removes it, which is why a Capture cannot
    // be copied.
    g_captures.push_back(this);
}

Capture::~Capture() {
    std::lock_guard lock(g_mutex);
    g_captures.erase(std::remove(g_captures.begin(), g_captures.end(), this), g_captures.end());
}

bool Capture::contains(std::string_view text, Level level) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.level == level && l.text.find(text) != std::string::npos;
    });
}

int Capture::count(std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.text.find(text) != std::string::npos;
    }));
}

}  // namespace wf::log
