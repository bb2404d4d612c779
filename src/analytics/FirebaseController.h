// The game's connection to the analytics and crash-reporting services, published as
// FirebaseController::Instance. Events are sent only once the services' dependency check has
// succeeded and collection is on; earlier events are dropped.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/services/Analytics.h"

namespace wf {

class FirebaseController : public wf::Component {
    WF_COMPONENT(FirebaseController)
public:
    static inline FirebaseController* Instance = nullptr;

    // Written once by the dependency check's continuation, read afterwards.
    std::shared_ptr<wf::services::analytics::App> app;
    std::atomic<bool> IsFirebaseInitialized{false};

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Sends the event with its one parameter when initialised; otherwise drops it. Never throws.
    void LogFirebaseEvent(const std::string& _log, const std::string& paramname,
                          const std::string& value);
    // Test operations of the crash reporter.
    [[noreturn]] void ThrowUncaughtException();
    void LogCaughtException();

    // True once the asynchronous check has finished (either way).
    bool DependencyCheckDone() const { return checkDone_.load(); }

private:
    void InitializeFirebase(std::shared_ptr<wf::services::analytics::App> handle);
    wf::services::analytics::DependencyCheck check_;
    std::atomic<bool> checkDone_{false};
};

// Registers the analytics components with the component registry.
void registerAnalyticsComponents();

}  // namespace wf
