/*
 * Appends named events as JSON lines to a file in the data folder and probes, on a worker thread,
 * whether that file can be opened. DependencyCheck::start launches the worker, which calls
 * App::open and passes the status and handle to the callback; events then go through logEvent on
 * that handle. A fresh App has collection off, so it must be switched on before logEvent writes.
 * The ad consent text and the simulated latency are process-wide.
 */
#include "platform/services/Analytics.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace wf::services::analytics {

namespace {
std::atomic<double> g_latency{0.2};
}

const char* statusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

std::string App::eventFileIn(const std::string& dataDir) {
    return (std::filesystem::path(dataDir) / "analytics.jsonl").string();
}

std::shared_ptr<App> App::open(const std::string& dataDir, DependencyStatus* status) {
    auto set = [&](DependencyStatus s) {
        if (status) *status = s;
    };
    if (dataDir.empty()) {
        set(DependencyStatus::UnavailableMissing);
        return nullptr;
    }
    // The error code is not read: a folder that could not be made shows up as a failing fopen
    // below, whose errno picks the status.
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const std::string file = eventFileIn(dataDir);
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) {
        set(errno == EACCES || errno == EROFS || errno == EPERM
                ? DependencyStatus::UnavailablePermission
                : (errno == ENOENT || errno == ENOTDIR ? DependencyStatus::UnavailableMissing
                                                       : DependencyStatus::UnavailableOther));
        return nullptr;
    }
    set(DependencyStatus::Available);
    // The App takes over f and closes it in its destructor.
    return std::shared_ptr<App>(new App(file, f));
}

App::~App() {
    if (out_) std::fclose(out_);
}

namespace {
std::mutex& consentMutex() {
    static std::mutex m;
    return m;
}
std::string& consentValue() {
    static std::string v;
    return v;
}
}  // namespace

void setAdConsent(std::string value) {
    std::lock_guard<std::mutex> lock(consentMutex());
    consentValue() = std::move(value);
}

std::string adConsent() {
    std::lock_guard<std::mutex> lock(consentMutex());
    return consentValue();
}

bool App::logEvent(std::string_view name, const std::vector<Parameter>& parameters) {
    if (!collecting_) {
        log::error("analytics: collection is off; event " + std::string(name) + " dropped");
        return false;
    }
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    nlohmann::json line = {
        {"time", now},
        {"name", std::string(name)},
        {"parameter", parameters.empty() ? std::string() : parameters.front().name},
        {"value", parameters.empty() ? std::string() : parameters.front().value},
    };
    if (std::string consent = adConsent(); !consent.empty()) line["adConsent"] = consent;
    // Invalid UTF-8 in a name must not lose the event: replace rather than throw.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The lock spans write and flush so that lines from several threads do not mix. adConsent()
    // has released its own lock by now, so the two are not held together.
    std::lock_guard<std::mutex> lock(mutex_);
    // Flushing per event brings a full disk to light at the event it loses.
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0) {
        log::error("analytics: cannot write " + file_ + ": " + std::strerror(errno) + "; event " +
                   std::string(name) + " lost");
        std::clearerr(out_);
        return false;
    }
    return true;
}

DependencyStatus checkDependencies(const std::string& dataDir) {
    DependencyStatus status = DependencyStatus::UnavailableOther;
    // The returned handle is dropped at once, which closes the file; the probe can still leave a
    // new folder and an empty file behind.
    App::open(dataDir, &status);
    return status;
}

void setDependencyCheckLatency(double seconds) {
    g_latency = seconds < 0 ? 0 : seconds;
}
double dependencyCheckLatency() {
    return g_latency.load();
}

DependencyCheck::~DependencyCheck() {
    // The worker uses this object, and destroying a joinable std::thread ends the process, so the
    // join has to come first.
    wait();
}

void DependencyCheck::wait() {
    if (worker_.joinable()) worker_.join();
}

bool DependencyCheck::start(std::string dataDir, Done done) {
    if (running_) return false;
    // A finished worker stays joinable until it is joined, and assigning over a joinable
    // std::thread would terminate the program.
    wait();
    Engine* engine = Engine::instance();
    // Counted before the thread exists, so the pending check is covered from the start; the worker
    // gives it back last, after done.
    if (engine) engine->beginRealtimeWork();
    running_ = true;
    const double latency = g_latency.load();
    worker_ =
        std::thread([this, engine, dataDir = std::move(dataDir), done = std::move(done), latency] {
            if (latency > 0) std::this_thread::sleep_for(std::chrono::duration<double>(latency));
            DependencyStatus status = DependencyStatus::UnavailableOther;
            std::shared_ptr<App> app = App::open(dataDir, &status);
            // running_ is still true here, so a start() from inside done returns false.
            if (done) done(status, status == DependencyStatus::Available ? app : nullptr);
            running_ = false;
            if (engine) engine->endRealtimeWork();
        });
    return true;
}

}  // namespace wf::services::analytics
