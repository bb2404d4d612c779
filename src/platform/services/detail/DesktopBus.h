// Internal: the desktop's notification service (freedesktop Notifications) on the session bus,
// through sd-bus. Posting never waits: the call goes out at once and its answer is read by
// pump(), which the notification system runs every frame while an answer is due. Without a
// session bus (a build server, a plain console) the first post says so once and every post
// returns false, so the caller logs the notification instead; a bus without a notification
// service, or one that refuses, answers with an error that is logged along with the text.
#pragma once

#include <memory>
#include <string>

namespace wf::services::notifications::detail {

class DesktopBus {
public:
    DesktopBus();
    ~DesktopBus();
    DesktopBus(const DesktopBus&) = delete;
    DesktopBus& operator=(const DesktopBus&) = delete;

    // Sends one notification; false when there is no bus to send it on.
    bool post(const std::string& appName, const std::string& title, const std::string& text);
    // Reads the answers that have arrived; cheap when none is due.
    void pump();
    int pending() const { return pending_; }

private:
    struct Connection;  // the sd-bus connection, kept out of this header
    bool connect();
    void drop(const std::string& why);

    int pending_ = 0;  // before the bus: its pending calls count themselves off as it goes
    bool tried_ = false;
    std::unique_ptr<Connection> bus_;
};

}  // namespace wf::services::notifications::detail
