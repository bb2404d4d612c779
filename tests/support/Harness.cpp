/*
 * Sets up and takes down what a test needs around an engine: a temporary directory, log capture,
 * and the process-wide assets, project tables, registry and store. Because that state is shared by
 * the process, each harness sets it afresh. The helpers below run shell commands and keep the GL
 * driver loaded.
 */
#include "Harness.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFile.h"
#include "platform/prefs/Prefs.h"

namespace wf::test {

TempDir::TempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / (prefix + "-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
        std::error_code ec;
        // False when the directory already exists, so a name in use is never shared and the loop
        // tries another.
        if (std::filesystem::create_directories(p, ec)) {
            path_ = p;
            break;
        }
    }
}

TempDir::~TempDir() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Harness::Harness(HarnessOptions options) : dataDir_("wf-data"), dataDirStr_(dataDir_.str()) {
    // Capture begins before the engine is made, so its start-up messages are recorded too.
    capture_ = std::make_unique<log::Capture>();
    capture_->setEcho(!options.captureLog);
    EngineConfig cfg;
    cfg.headless = true;
    cfg.unwatched = options.unwatched;
    cfg.fixedFrameTime = options.frameTime;
    cfg.seed = options.seed;
    cfg.dataDir = dataDirStr_;
    cfg.assetsDir = options.assetsDir.empty() ? std::string(WF_TEST_ASSETS_DIR) : options.assetsDir;
    engine_ = std::make_unique<Engine>(cfg);
    // The same data set-up as the game: assets, project tables, component registry, store.
    assets::clearCache();
    assets::setRoot(cfg.assetsDir);
    ProjectSettings p = ProjectSettings::load(cfg.assetsDir);
    p.apply();
    setProject(p);
    registry::install();
    scenes::setFileLoader(scenefile::loadSceneByName);
    prefs::open(dataDirStr_);
}

Harness::~Harness() {
    // The engine goes first, while the store and the log capture are still there for anything it
    // does on the way out.
    engine_.reset();
    prefs::close();
    capture_.reset();
}

void Harness::loadBuiltScene(const std::string& name, SceneBuilder builder) {
    scenes::registerBuilder(name, std::move(builder));
    scenes::loadScene(name);
    engine_->runFrames(1);
}

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            // RTLD_NOLOAD finds the library without loading it anew, and RTLD_NODELETE keeps it
            // mapped after its last close.
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // Zero makes the walk go on to the next loaded object.
            return 0;
        },
        nullptr);
}

}  // namespace wf::test
