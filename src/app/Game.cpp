#include "app/Game.h"

#include <cstdlib>
#include <filesystem>

#include "app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/data/Project.h"
#include "platform/prefs/Prefs.h"

namespace wf::app {

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (std::filesystem::path(xdg) / "wreckfield").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / ".local/share/wreckfield").string();
    return "wreckfield-data";
}

int runGame(const Options& o) {
    EngineConfig cfg;
    cfg.headless = o.headless;
    cfg.realtime = !o.headless;
    cfg.seed = o.seed;
    cfg.dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    cfg.assetsDir = o.assetsDir.empty() ? std::string(WF_DEFAULT_ASSETS) : o.assetsDir;
    std::error_code ec;
    std::filesystem::create_directories(cfg.dataDir, ec);
    if (ec) {
        log::error("cannot create the data directory " + cfg.dataDir + ": " + ec.message());
        return 1;
    }
    if (!std::filesystem::is_directory(cfg.assetsDir)) {
        log::error("the assets folder " + cfg.assetsDir + " does not exist (use --assets DIR)");
        return 1;
    }
    Engine engine(cfg);
    Runtime runtime(engine, o);
    runtime.start();
    engine.run(o.quitAfter);
    int code = runtime.finish();
    prefs::close();
    return code;
}

}  // namespace wf::app
