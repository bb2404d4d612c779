// One-call set-up of the simulated services for the executable: the ad networks' system (with
// the --ad-sim settings) added to the engine, and crash reporting into the data directory.
//
//   wf::services::Services services(engine, {options.adSimFile});   // before the render system
#pragma once

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/services/AdServices.h"

namespace wf::services {

struct ServicesOptions {
    std::string adSimFile;  // empty: the defaults
    bool crashReports = true;
};

class Services {
public:
    Services(Engine& engine, ServicesOptions options);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    AdServices& ads() { return *ads_; }

private:
    Engine& engine_;
    std::unique_ptr<AdServices> ads_;
};

}  // namespace wf::services
