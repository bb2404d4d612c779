#include "app/Game.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/Replay.h"
#include "app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/data/Project.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/Notifications.h"

namespace wf::app {

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (std::filesystem::path(xdg) / "wreckfield").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / ".local/share/wreckfield").string();
    return "wreckfield-data";
}

namespace {

namespace fs = std::filesystem;

// Makes `dir` and the missing folders above it; when that fails, the folders it made are
// removed again, so a bad --data-dir leaves nothing behind.
bool makeDirectories(const fs::path& dir, std::error_code& ec) {
    std::vector<fs::path> missing;
    std::error_code probe;
    for (fs::path p = dir; !p.empty() && !fs::exists(p, probe); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    std::vector<fs::path> made;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (fs::create_directory(*it, ec)) made.push_back(*it);
        if (ec) break;
    }
    if (!ec && !fs::is_directory(dir, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (!ec) return true;
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, probe);
    return false;
}

}  // namespace

std::string defaultAssetsDir() {
    // An installed game: the assets sit at a fixed place relative to the binary, whatever the
    // prefix.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) {
        fs::path installed = (exe.parent_path() / WF_ASSETS_FROM_BIN).lexically_normal();
        if (fs::is_directory(installed, ec)) return installed.string();
    }
    return WF_DEFAULT_ASSETS;
}

EngineConfig engineConfig(const Options& o) {
    EngineConfig cfg;
    cfg.headless = o.headless;
    cfg.unwatched = o.headless;
    cfg.realtime = !o.headless;
    if (!o.replayFile.empty()) {
        // The recorded session's rules, frame times from the recording, shown or not.
        cfg.headless = o.replayHeadlessRules;
        cfg.realtime = false;
    }
    cfg.seed = o.seed;
    cfg.dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    cfg.assetsDir = o.assetsDir.empty() ? defaultAssetsDir() : o.assetsDir;
    return cfg;
}

namespace {

// Removes the replay's own data folder, made for it from the recorded store, on every way out,
// once the game that used it is gone (its last writes would make the folder again).
struct ReplayFolder {
    std::string dir;
    ~ReplayFolder() {
        if (dir.empty()) return;
        std::error_code gone;
        std::filesystem::remove_all(dir, gone);
        if (gone) log::info("replay: cannot remove " + dir + ": " + gone.message());
    }
};

int playSession(const Options& o, const EngineConfig& cfg) {
    // First, so that a fault anywhere from here on leaves a report.
    services::crash::install(cfg.dataDir);
    Engine engine(cfg);
    Runtime runtime(engine, o);
    if (!runtime.start()) {
        prefs::close();
        return 1;
    }
    runtime.run(o.quitAfter);
    int code = runtime.finish();
    prefs::close();
    return code;
}

}  // namespace

int runGame(const Options& given) {
    Options o = given;
    ReplayFolder replayFolder;
    if (!o.replayFile.empty()) {
        std::string error;
        if (!prepareReplay(o, error)) {
            log::error("replay: " + error);  // it leaves no folder behind
            return 1;
        }
        replayFolder.dir = o.dataDir;
    }
    EngineConfig cfg = engineConfig(o);
    std::error_code ec;
    if (!makeDirectories(cfg.dataDir, ec)) {
        log::error("cannot create the data directory " + cfg.dataDir + ": " + ec.message());
        return 1;
    }
    if (!std::filesystem::is_directory(cfg.assetsDir)) {
        log::error("the assets folder " + cfg.assetsDir + " does not exist (use --assets DIR)");
        return 1;
    }
    if (o.listNotifications) {
        // The schedule the last start built; nothing runs while the game is closed.
        std::fputs(
            services::notifications::describe(services::notifications::scheduleIn(cfg.dataDir))
                .c_str(),
            stdout);
        return 0;
    }
    log::info("assets: " + cfg.assetsDir);
    return playSession(o, cfg);
}

}  // namespace wf::app
