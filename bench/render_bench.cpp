// Frame cost of a level-sized scene: 600 mesh objects, 300 live particles and HUD text, drawn
// at 1280x720. Run under a display (xvfb-run with Mesa's software GL); without one it skips.
//
// Reported per frame: real time (the whole frame, GL included, vsync off), cpu_ms = the render
// module's CPU work outside GL calls (culling, instance matrices, particle buffers, particle and
// animator updates, building the HUD draw lists). The empty-scene frame is the baseline: the fixed
// cost of clearing, blitting and swapping a 1280x720 window.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>

#include "DemoScene.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Overlay.h"
#include "platform/render/RenderSystem.h"

using namespace wf;

namespace {

class Hud : public render::OverlayDrawer {
public:
    void drawOverlay(int w, int) override {
        auto* dl = ImGui::GetBackgroundDrawList();
        auto* big = static_cast<ImFont*>(render::uiFont(48, true));
        auto* small = static_cast<ImFont*>(render::uiFont(24));
        dl->AddRectFilled(ImVec2(20, 20), ImVec2(360, 140), IM_COL32(0, 0, 0, 110), 12);
        dl->AddText(big, 48, ImVec2(36, 28), IM_COL32_WHITE, "1284 m");
        dl->AddText(small, 24, ImVec2(36, 90), IM_COL32(255, 210, 80, 255), "SPEED 212 km/h  x3");
        dl->AddText(big, 48, ImVec2(static_cast<float>(w) - 260, 28), IM_COL32_WHITE, "$ 45210");
        for (int i = 0; i < 8; ++i)
            dl->AddText(small, 24, ImVec2(36, 160.0f + i * 30), IM_COL32(230, 230, 230, 255),
                        "Destruction bonus +250");
    }
};

struct Session {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<render::RenderSystem> render;
    Hud hud;
    bool ok = false;

    Session(bool scene, bool shadows, bool window) {
        log::setVerbose(false);
        EngineConfig cfg;
        cfg.headless = true;
        engine = std::make_unique<Engine>(cfg);
        render::RenderOptions ro;
        ro.mode =
            window ? render::RenderOptions::Mode::Window : render::RenderOptions::Mode::Headless;
        ro.vsync = false;
        ro.shadows = shadows;
        render = std::make_unique<render::RenderSystem>(ro);
        engine->addSystem(render.get());
        ok = !window || !render->headless();
        if (scene) {
            render::demo::build({600, 300, 7});
        } else {
            GameObject::create("Main Camera")->addComponent<render::Camera>();
        }
        render::addOverlay(&hud);
        engine->runFrames(90);  // warm up: particle pools full, buffers grown, meshes uploaded
    }
    ~Session() {
        render::removeOverlay(&hud);
        render.reset();
        engine.reset();
    }
};

void frames(benchmark::State& state, bool scene, bool shadows, bool window) {
    if (window && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1920x1080x24\"");
        return;
    }
    Session s(scene, shadows, window);
    if (!s.ok) {
        state.SkipWithError("no window could be opened");
        return;
    }
    double cpu = 0;
    int drawCalls = 0, objects = 0, particles = 0, casters = 0;
    for (auto _ : state) {
        s.engine->frame();
        const auto& st = s.render->lastFrameStats();
        cpu += st.cpuMs;
        drawCalls = st.drawCalls;
        objects = st.objectsDrawn + st.objectsCulled;
        particles = st.particlesDrawn;
        casters = st.shadowCasters;
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = drawCalls;
    state.counters["objects"] = objects;
    state.counters["particles"] = particles;
    state.counters["casters"] = casters;
}

void BM_EmptyFrame(benchmark::State& s) {
    frames(s, false, true, true);
}
void BM_LevelFrame(benchmark::State& s) {
    frames(s, true, true, true);
}
void BM_LevelFrameNoShadows(benchmark::State& s) {
    frames(s, true, false, true);
}
void BM_LevelFrameHeadless(benchmark::State& s) {
    frames(s, true, true, false);
}

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LevelFrameNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LevelFrameHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
