// Renders the demo scene in a window and writes it to a PNG:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-render/tests/render/render_demo out.png [w h]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DemoScene.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "render_demo.png";
    wf::render::RenderOptions ro;
    ro.mode = wf::render::RenderOptions::Mode::Window;
    ro.vsync = false;
    if (argc > 3) {
        ro.width = std::atoi(argv[2]);
        ro.height = std::atoi(argv[3]);
    }
    wf::EngineConfig cfg;
    cfg.headless = true;  // fixed frame time; the window comes from the option above
    wf::Engine engine(cfg);
    wf::render::RenderSystem render(ro);
    engine.addSystem(&render);
    if (render.headless()) {
        std::fprintf(stderr, "render_demo: no display\n");
        return 1;
    }
    wf::render::demo::build({});
    engine.runFrames(90);
    if (!render.writeScreenshot(out)) return 1;
    const auto& s = render.lastFrameStats();
    std::printf("%s: %d draw calls, %d objects drawn, %d culled, %d particles, %.2f ms\n",
                out.c_str(), s.drawCalls, s.objectsDrawn, s.objectsCulled, s.particlesDrawn,
                s.frameMs);
    return 0;
}
