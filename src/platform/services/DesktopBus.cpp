#include "platform/services/detail/DesktopBus.h"

#include <systemd/sd-bus.h>

#include <cstring>

#include "platform/core/Log.h"

namespace wf::services::notifications::detail {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// What an answer needs to say which notification it was about.
struct Call {
    int* pending;
    std::string title, text;
};

std::string errnoText(int r) {
    return std::strerror(r < 0 ? -r : r);
}

int onReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* call = static_cast<Call*>(userdata);
    if (sd_bus_message_is_method_error(m, nullptr)) {
        const sd_bus_error* e = sd_bus_message_get_error(m);
        log::error(std::string("notifications: the desktop did not show it (") +
                   (e && e->message ? e->message
                    : e && e->name  ? e->name
                                    : "unknown error") +
                   ")");
        log::info("notification: " + call->title + ":" + call->text);
    } else {
        uint32_t id = 0;
        sd_bus_message_read(m, "u", &id);
        log::info("notification shown on the desktop (id " + std::to_string(id) +
                  "): " + call->title);
    }
    return 0;
}

void onForget(void* userdata) {
    auto* call = static_cast<Call*>(userdata);
    --*call->pending;
    delete call;
}
}  // namespace

struct DesktopBus::Connection {
    sd_bus* bus = nullptr;
    // Freeing the bus forgets its pending calls (their destroy callbacks count them off).
    ~Connection() { sd_bus_flush_close_unref(bus); }
};

DesktopBus::DesktopBus() = default;
DesktopBus::~DesktopBus() = default;

bool DesktopBus::connect() {
    if (bus_) return true;
    if (tried_) return false;
    tried_ = true;
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        log::error("notifications: no session bus (" + errnoText(r) +
                   "); notifications are written to the log");
        return false;
    }
    bus_ = std::make_unique<Connection>();
    bus_->bus = bus;
    return true;
}

void DesktopBus::drop(const std::string& why) {
    log::error("notifications: the session bus went away (" + why +
               "); notifications are written to the log");
    bus_.reset();
}

bool DesktopBus::post(const std::string& appName, const std::string& title,
                      const std::string& text) {
    if (!connect()) return false;
    auto* call = new Call{&pending_, title, text};
    sd_bus_slot* slot = nullptr;
    // app, replaces id, icon, summary, body, actions, hints, timeout (-1: the desktop's own).
    int r = sd_bus_call_method_async(bus_->bus, &slot, kService, kPath, kService, "Notify", onReply,
                                     call, "susssasa{sv}i", appName.c_str(), 0u, "wreckfield",
                                     title.c_str(), text.c_str(), 0, 1, "desktop-entry", "s",
                                     "wreckfield", -1);
    if (r < 0) {
        delete call;
        drop(errnoText(r));
        return false;
    }
    ++pending_;
    // The bus owns the call from here; the call's data goes when its answer has been read.
    sd_bus_slot_set_destroy_callback(slot, onForget);
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    pump();
    return true;
}

void DesktopBus::pump() {
    if (!bus_ || pending_ == 0) return;
    // A handful of messages a frame at most: never a wait.
    for (int i = 0; i < 16; ++i) {
        int r = sd_bus_process(bus_->bus, nullptr);
        if (r < 0) {
            drop(errnoText(r));
            return;
        }
        if (r == 0) return;
    }
}

}  // namespace wf::services::notifications::detail
