// What tests read of analytics: whether its start-up check is through, and the events written.
// Header only, for the tests that link the analytics component.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Harness.h"
#include "analytics/FirebaseController.h"
#include "platform/services/Analytics.h"

namespace wf::test {

// Runs frames until the dependency check is done and its worker is through, so that it writes
// no more log lines; false when that takes more than 5 s.
inline bool analyticsSettled(Harness& h, const FirebaseController& fc) {
    return h.until(
        [&] { return fc.DependencyCheckDone() && h.engine().realtimeWorkPending() == 0; }, 5.0);
}

// Names of the analytics events written into `dataDir` so far, in order.
inline std::vector<std::string> analyticsEvents(const std::string& dataDir) {
    std::vector<std::string> names;
    std::ifstream in(services::analytics::App::eventFileIn(dataDir));
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("name")) names.push_back(j["name"].get<std::string>());
    }
    return names;
}

}  // namespace wf::test
