/*
 * Builds the ad services from the simulation settings, adds them to the engine and optionally
 * installs crash reporting; teardown removes them from the engine before freeing them.
 */
#include "platform/services/Services.h"

#include "platform/services/CrashReporter.h"
#include "platform/services/Host.h"

namespace wf::services {

Services::Services(Engine& engine, ServicesOptions options) : engine_(engine) {
    setAdSimFile(options.adSimFile);
    ads_ = std::make_unique<AdServices>(AdSimConfig::loadFile(options.adSimFile));
    engine_.addSystem(ads_.get());
    if (options.crashReports) crash::install(engine.config().dataDir);
}

Services::~Services() {
    engine_.removeSystem(ads_.get());
    ads_.reset();
    host::reset();
}

}  // namespace wf::services
