/*
 * Keeps scheduled notifications in a JSON file and shows them once their wall-clock time has come.
 * send() and cancelAll() rewrite the whole list through save(), which also refreshes a cached
 * soonest due time. NotificationSystem compares that cache with the clock about once a second and
 * reads the file only when something is due. What it shows is then removed by another save().
 */
#include "platform/services/Notifications.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/Host.h"
#include "platform/services/detail/DesktopBus.h"

namespace wf::services::notifications {

namespace {

// The soonest due time of the schedule, kept so the frame check reads the file only when one
// has fallen due.
struct State {
    bool known = false;
    // INT64_MAX stands for nothing scheduled, so the frame check returns early.
    int64_t soonest = INT64_MAX;
};
State& state() {
    static State s;
    return s;
}

void remember(const std::vector<Notification>& list) {
    state().known = true;
    state().soonest = INT64_MAX;
    for (const Notification& n : list)
        state().soonest = std::min(state().soonest, n.dueUnixSeconds);
}

int64_t nowUnix() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string currentDataDir() {
    Engine* e = Engine::instance();
    return e ? e->config().dataDir : std::string();
}

std::string utcText(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

void save(const std::string& dataDir, const std::vector<Notification>& list) {
    remember(list);
    if (dataDir.empty()) return;
    nlohmann::json arr = nlohmann::json::array();
    for (const Notification& n : list)
        arr.push_back({{"id", n.id},
                       {"title", n.title},
                       {"text", n.text},
                       {"due", utcText(n.dueUnixSeconds)},
                       {"dueUnix", n.dueUnixSeconds}});
    const std::string file = scheduleFile(dataDir);
    const std::string tmp = file + ".tmp";
    {
        // The inner block closes the stream, flushing the text, before the rename puts the file in
        // place.
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) {
            log::error("notifications: cannot write " + tmp);
            return;
        }
        // `replace` swaps invalid UTF-8 for a substitute character, where the default handling
        // would throw.
        out << arr.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);  // whole or not at all
    if (ec) log::error("notifications: cannot replace " + file + ": " + ec.message());
}

}  // namespace

std::string scheduleFile(const std::string& dataDir) {
    return (std::filesystem::path(dataDir) / "notifications.json").string();
}

std::vector<Notification> scheduleIn(const std::string& dataDir) {
    std::vector<Notification> list;
    if (dataDir.empty()) return list;
    std::ifstream in(scheduleFile(dataDir));
    if (!in) return list;
    // With exceptions off, broken JSON gives a discarded value, which is no array and so lands in
    // the damaged branch.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_array()) {
        log::error("notifications: " + scheduleFile(dataDir) + " is damaged; starting empty");
        return list;
    }
    for (const auto& e : j) {
        // Only "dueUnix" is read back; the "due" text is there for people. Entries without a
        // whole-number time are skipped.
        if (!e.is_object() || !e.contains("dueUnix") || !e["dueUnix"].is_number_integer()) continue;
        Notification n;
        n.id = e.value("id", 0);
        n.title = e.value("title", std::string());
        n.text = e.value("text", std::string());
        n.dueUnixSeconds = e["dueUnix"].get<int64_t>();
        list.push_back(std::move(n));
    }
    // Stable, so notifications due at the same second keep their file order.
    std::stable_sort(list.begin(), list.end(), [](const Notification& a, const Notification& b) {
        return a.dueUnixSeconds < b.dueUnixSeconds;
    });
    return list;
}

std::vector<Notification> schedule() {
    return scheduleIn(currentDataDir());
}

void cancelAll() {
    save(currentDataDir(), {});
}

void send(Notification n, int64_t delaySeconds) {
    // A negative delay counts as 0, so the notification is due at the next check.
    n.dueUnixSeconds = nowUnix() + std::max<int64_t>(0, delaySeconds);
    // Adds to what is saved; an entry with the same id is not replaced.
    std::vector<Notification> list = schedule();
    list.push_back(n);
    save(currentDataDir(), list);
    log::info("notifications: \"" + n.text + "\" due " + utcText(n.dueUnixSeconds));
}

std::string describe(const std::vector<Notification>& list) {
    std::ostringstream out;
    if (list.empty()) out << "no notifications scheduled\n";
    for (const Notification& n : list)
        out << "due " << utcText(n.dueUnixSeconds) << "  " << n.title << ":" << n.text << "\n";
    return out.str();
}

NotificationSystem::NotificationSystem(bool desktop)
    : desktop_(desktop ? std::make_unique<detail::DesktopBus>() : nullptr) {}

NotificationSystem::~NotificationSystem() = default;

void NotificationSystem::show(const Notification& n) {
    if (desktop_ && desktop_->post(host::productName(), n.title, n.text)) return;
    log::info("notification: " + n.title + ":" + n.text);
}

void NotificationSystem::frameUpdate() {
    // Runs every frame, ahead of the once-a-second limit, so answers from the desktop are not held
    // up.
    if (desktop_) desktop_->pump();
    const double now = time::unscaledTime();
    if (now < nextCheck_) return;
    nextCheck_ = now + 1.0;
    const int64_t t = nowUnix();
    // The first check reads the file, so notifications that fell due while the game was closed are
    // shown now.
    if (!state().known) remember(schedule());
    if (t < state().soonest) return;
    std::vector<Notification> list = schedule();
    // Moves the due ones to the back, order kept. At t = 100, times 90, 100 and 150 become 150 |
    // 90, 100: the last two are shown and 150 is saved again.
    auto due = std::stable_partition(list.begin(), list.end(),
                                     [t](const Notification& n) { return n.dueUnixSeconds > t; });
    if (due == list.end()) return;
    for (auto it = due; it != list.end(); ++it) show(*it);
    list.erase(due, list.end());
    save(currentDataDir(), list);
}

}  // namespace wf::services::notifications
