// Local notifications on the desktop. The schedule is a readable file in the data folder
// (notifications.json: id, title, text, due time); nothing runs while the game is closed. While
// the game runs, the notification system shows each one that falls due through the desktop's
// notification service (freedesktop notifications over the session bus) when there is one,
// else logs it, and drops it from the file.
//
//   notifications::cancelAll();
//   notifications::send({.id = 7, .title = "Wreckfield", .text = " Come back!"}, 24 * 3600);
//   for (auto& n : notifications::schedule()) ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace wf::services::notifications {

namespace detail {
class DesktopBus;
}

struct Notification {
    int id = 0;
    std::string title;
    std::string text;
    int64_t dueUnixSeconds = 0;
};

// The schedule file of a data folder.
std::string scheduleFile(const std::string& dataDir);
// Forgets every notification this app scheduled.
void cancelAll();
// Schedules one, due `delaySeconds` from now (wall clock).
void send(Notification n, int64_t delaySeconds);
// The schedule as saved, soonest first; a missing or damaged file reads as empty (logged).
std::vector<Notification> schedule();
std::vector<Notification> scheduleIn(const std::string& dataDir);
// "due <UTC time>  <title>: <text>" lines, for --list-notifications.
std::string describe(const std::vector<Notification>& list);

// Checks once a second for notifications that have fallen due. With `desktop` (a game in a
// window) they go to the desktop's notification service; otherwise, or when there is none, to
// the log.
class NotificationSystem final : public EngineSystem {
public:
    explicit NotificationSystem(bool desktop = false);
    ~NotificationSystem() override;
    const char* systemName() const override { return "notifications"; }
    void frameUpdate() override;

private:
    void show(const Notification& n);
    double nextCheck_ = 0;
    std::unique_ptr<detail::DesktopBus> desktop_;
};

}  // namespace wf::services::notifications
