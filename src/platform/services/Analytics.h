// The analytics service: named events appended as JSON lines {time, name, parameter, value} to
// <data dir>/analytics.jsonl, once its dependency check has found that file writable.
//
// The check runs on a worker thread (DependencyCheck) and counts as real-time work, so headless
// runs pace game time while it is pending. time is seconds since the Unix epoch.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wf::services::analytics {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableOther,
};
const char* statusName(DependencyStatus s);

struct Parameter {
    std::string name;
    std::string value;
};

// The services' application handle: the open event file.
class App {
public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens <dataDir>/analytics.jsonl for appending; null (with the status) when it cannot be.
    static std::shared_ptr<App> open(const std::string& dataDir,
                                     DependencyStatus* status = nullptr);
    static std::string eventFileIn(const std::string& dataDir);

    const std::string& eventFile() const { return file_; }
    void setAnalyticsCollectionEnabled(bool on) { collecting_ = on; }
    bool analyticsCollectionEnabled() const { return collecting_; }

    // Appends one line with the event and its first parameter (empty name and value when none).
    // False, with an error line, when collection is off or the file cannot be written.
    bool logEvent(std::string_view name, const std::vector<Parameter>& parameters);

private:
    App(std::string file, std::FILE* f) : file_(std::move(file)), out_(f) {}
    std::string file_;
    std::FILE* out_ = nullptr;
    std::mutex mutex_;
    std::atomic<bool> collecting_{false};
};

// What network 1's consent service applies to ads ("personalised", "non-personalised"); each
// event line carries it as "adConsent" once set. Empty: not known yet, not written.
void setAdConsent(std::string value);
std::string adConsent();

// Checks now (blocking) that the event file of `dataDir` can be written.
DependencyStatus checkDependencies(const std::string& dataDir);

// Simulated duration of the asynchronous check in real seconds (default 0.2).
void setDependencyCheckLatency(double seconds);
double dependencyCheckLatency();

// One asynchronous check. `done` runs on the worker thread with the status and, when it is
// Available, the application handle. The destructor waits for the worker.
class DependencyCheck {
public:
    using Done = std::function<void(DependencyStatus, std::shared_ptr<App>)>;
    DependencyCheck() = default;
    ~DependencyCheck();
    DependencyCheck(const DependencyCheck&) = delete;
    DependencyCheck& operator=(const DependencyCheck&) = delete;

    // False when a check is already running.
    bool start(std::string dataDir, Done done);
    bool running() const { return running_.load(); }
    void wait();

private:
    std::thread worker_;
    std::atomic<bool> running_{false};
};

}  // namespace wf::services::analytics
