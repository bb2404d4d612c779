// The whole game as the executable boots it (start scene, ad layer, then the level scene) over an
// engine that steps fixed frames, for tests that drive the real runtime. Header only: the tests
// that use it link the app library.
//
//   struct MyTest : ::testing::Test, test::BootedGame {
//       test::TempDir data{"wf-mine"};
//       void SetUp() override {
//           app::Options o;
//           o.dataDir = data.str();
//           o.adSimFile = test::writeQuietAdSim(data.path());
//           ASSERT_TRUE(start(o));
//       }
//       void TearDown() override { stop(); }
//   };
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Harness.h"
#include "app/Game.h"
#include "app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"

namespace wf::test {

// An ad simulation in which nothing stands between the start and the main menu: the player is
// outside the consent region and network 1 shows no app-open ad. Written into `dir`; returns
// the file's path for app::Options::adSimFile.
inline std::string writeQuietAdSim(const std::filesystem::path& dir) {
    const std::string sim = (dir / "adsim.json").string();
    std::ofstream(sim) << R"({"consent": {"region": "other"},
                              "network1": {"appOpen": {"enabled": false}}})";
    return sim;
}

struct BootedGame {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<app::Runtime> runtime;

    // False when the runtime did not start.
    bool start(const app::Options& o) {
        EngineConfig cfg = app::engineConfig(o);
        cfg.realtime = false;  // fixed frame time: the same frames every run
        engine = std::make_unique<Engine>(cfg);
        runtime = std::make_unique<app::Runtime>(*engine, o);
        return runtime->start();
    }
    // A real window is open (false headless, or when none could be opened); the GL driver is
    // then kept loaded for the leak checker.
    static bool inAWindow() {
        auto* r = render::RenderSystem::instance();
        if (!r || r->headless()) return false;
        keepGlDriverLoaded();
        return true;
    }
    void stop() {
        runtime.reset();
        engine.reset();
        prefs::close();
    }
};

}  // namespace wf::test
