/*
 * Brings analytics and crash reporting up in the background and forwards game events once they are
 * ready. start gives the dependency check a continuation; when the check reports Available, it
 * hands the application handle to InitializeFirebase, which turns collection on and raises
 * IsFirebaseInitialized. That flag is the gate for LogFirebaseEvent, which touches app only after
 * reading it as true. onDestroy waits for the check first, because the continuation captures this.
 */
#include "analytics/FirebaseController.h"

#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/services/CrashReporter.h"

namespace wf {

using wf::services::analytics::DependencyStatus;

void FirebaseController::awake() {
    Instance = this;
}

void FirebaseController::onDestroy() {
    // The worker holds a pointer to this component until it finishes.
    check_.wait();
    // Cleared only while it still points here, so a component that has published itself since
    // stays reachable.
    if (Instance == this) Instance = nullptr;
}

void FirebaseController::start() {
    std::string dataDir;
    if (wf::Engine* e = wf::Engine::instance()) dataDir = e->config().dataDir;
    const bool started = check_.start(
        dataDir,
        [this](DependencyStatus status, std::shared_ptr<wf::services::analytics::App> handle) {
            if (status != DependencyStatus::Available) {
                wf::log::error(std::string("Could not resolve all Firebase dependencies: ") +
                               wf::services::analytics::statusName(status));
                LogFirebaseEvent("Firebase_Init_Error", "", "");
            } else {
                InitializeFirebase(std::move(handle));
            }
            // Set after either branch, so true says that the check is over, not that events can be
            // sent.
            checkDone_ = true;
        });
    if (!started) wf::log::error("FirebaseController: dependency check already running");
}

void FirebaseController::InitializeFirebase(std::shared_ptr<wf::services::analytics::App> handle) {
    if (!handle) {
        wf::log::error("FirebaseController: the dependency check gave no application handle");
        return;
    }
    try {
        app = std::move(handle);
        app->setAnalyticsCollectionEnabled(true);
        wf::services::crash::setCollectionEnabled(true);
        wf::log::info("FirebaseController: analytics and crash reporting on");
        // Raised last: LogFirebaseEvent tests this flag before it dereferences app, so app must be
        // stored by then. A throw from the calls above skips this line, and events go on being
        // dropped.
        IsFirebaseInitialized = true;
    } catch (const std::exception& e) {
        wf::log::error(std::string("FirebaseController: initialisation failed: ") + e.what());
    }
}

void FirebaseController::LogFirebaseEvent(const std::string& _log, const std::string& paramname,
                                          const std::string& value) {
    if (!IsFirebaseInitialized.load()) return;
    try {
        app->logEvent(_log, {{paramname, value}});
    } catch (const std::exception& e) {
        wf::log::error(std::string("FirebaseController: event ") + _log + " lost: " + e.what());
    }
}

void FirebaseController::ThrowUncaughtException() {
    throw std::logic_error("Uncaught exception created from UI.");
}

void FirebaseController::LogCaughtException() {
    try {
        throw std::logic_error("This exception should be caught");
    } catch (const std::logic_error& e) {
        wf::log::info(std::string("FirebaseController: caught ") + e.what());
        wf::services::crash::recordNonFatal("InvalidOperationException", e.what());
    }
}

void registerAnalyticsComponents() {
    wf::registry::add<FirebaseController>();
}

}  // namespace wf
