// Internal: a watched replay's view. Its keys and mouse come from the window's own frame, which
// the rules never see: Space pauses, Left/Right (or -/+) step the speed through 0.25x..4x, C
// switches between the chase camera and a free orbit camera (drag to turn, wheel to zoom). The
// orbit pose is put on the scene's camera for the drawing only and taken off before the next
// frame, so the chase camera goes on as in the recorded session. The renderer runs through the
// viewer, which leaves out the drawing of the frames a speed passes over.
#pragma once

#include <cstdint>
#include <utility>

#include "app/detail/ReplayFile.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "presentation/ReplayCamera.h"

namespace wf::ui {
class Text;
}

namespace wf::app::detail {

class Viewer final : public EngineSystem {
public:
    const char* systemName() const override { return "replay view"; }
    void frameBegin() override;
    void frameUpdate() override;
    void lateFrame() override;
    void frameEnd() override;
    void render() override;
    void sceneUnloading(Scene& s) override;

    // The renderer, run in the viewer's place in the frame.
    void drawWith(EngineSystem& renderer) { renderer_ = &renderer; }
    // Whether the frame about to run is drawn.
    void setDrawing(bool draw) { drawing_ = draw; }

    // The viewer's keys and mouse, read from the devices' frame.
    void read(const Frame& f);
    double speed() const { return kSpeeds[speedIndex]; }
    // One of the speeds offered; any other leaves the speed as it is.
    void setSpeed(double s);
    // The status line for the frame about to run.
    void status(int64_t frame, int64_t watchFrom);
    // Draws the frame again as it stands (while paused, for the camera).
    void redraw();

    bool paused = false;
    bool orbit = false;
    int speedIndex = 2;

private:
    static constexpr double kSpeeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};

    void putOrbit();
    void takeOrbitOff();
    void makeText();

    EngineSystem* renderer_ = nullptr;
    bool drawing_ = true;
    ReplayCamera camera_;
    bool dragging_ = false;
    Vec2 dragFrom_;
    std::pair<Vec3, Quat> saved_;
    Ref<GameObject> moved_;
    Ref<ui::Text> text_;
};

}  // namespace wf::app::detail
