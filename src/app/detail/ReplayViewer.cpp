/*
 * Passes the engine's frame calls on to the renderer and lays a watcher's controls, status line
 * and orbit camera over them. The orbit pose goes on the main camera at the end of a frame and
 * comes off after the render step, so game code in the next frame finds the camera where it left
 * it. While paused, a redraw does the same pair of steps by itself.
 */
#include "app/detail/ReplayViewer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "game/flow/C_GameManager.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace wf::app::detail {

using input::Key;

void Viewer::frameBegin() {
    if (renderer_) renderer_->frameBegin();
}

void Viewer::frameUpdate() {
    if (renderer_) renderer_->frameUpdate();
}

void Viewer::lateFrame() {
    if (renderer_) renderer_->lateFrame();
}

void Viewer::frameEnd() {
    if (renderer_) renderer_->frameEnd();
    putOrbit();
}

void Viewer::render() {
    if (renderer_ && drawing_) renderer_->render();
    // Also runs when the drawing is skipped, since frameEnd may have put the pose on regardless.
    takeOrbitOff();
}

void Viewer::sceneUnloading(Scene& s) {
    if (renderer_) renderer_->sceneUnloading(s);
}

void Viewer::read(const Frame& f) {
    if (f.keyPressed[int(Key::Space)]) paused = !paused;
    if (f.keyPressed[int(Key::Left)] || f.keyPressed[int(Key::Minus)])
        speedIndex = std::max(0, speedIndex - 1);
    if (f.keyPressed[int(Key::Right)] || f.keyPressed[int(Key::Equals)])
        speedIndex = std::min(int(std::size(kSpeeds)) - 1, speedIndex + 1);
    if (f.keyPressed[int(Key::C)]) orbit = !orbit;
    // A drag needs the button held in the previous frame too, so the first held frame only sets
    // the starting point and the camera does not jump.
    if (f.pointerHeld && dragging_) camera_.drag(f.pointerPos - dragFrom_);
    dragging_ = f.pointerHeld;
    dragFrom_ = f.pointerPos;
    if (f.wheel != 0) camera_.zoom(f.wheel);
}

void Viewer::setSpeed(double s) {
    // Exact comparison works here because each offered speed is a power of two; 2.0 gives index 3,
    // while 3.0 matches nothing.
    for (int i = 0; i < int(std::size(kSpeeds)); ++i)
        if (kSpeeds[i] == s) speedIndex = i;
}

void Viewer::status(int64_t frame, int64_t watchFrom) {
    std::string line = "REPLAY  ";
    if (frame < watchFrom) {
        line += "to the last run...";
    } else {
        char s[16];
        std::snprintf(s, sizeof s, "%gx", speed());
        line += paused ? std::string("paused") : s;
    }
    line += orbit ? "  |  orbit camera (drag, wheel)" : "  |  chase camera";
    line += "  |  Space pause  -/+ speed  C camera";
    if (!text_) makeText();
    if (Ref<ui::Text> t = text_) t->setText(line);
}

void Viewer::redraw() {
    putOrbit();
    if (render::RenderSystem* r = render::RenderSystem::instance()) r->render();
    takeOrbitOff();
}

void Viewer::putOrbit() {
    render::Camera* cam = render::Camera::main();
    C_GameManager* gm = C_GameManager::Instance();
    if (!orbit || !cam || !gm || !gm->playerVehicle) return;
    Transform& t = cam->transform();
    // The local pose is saved before the world pose overwrites it. A second call without
    // takeOrbitOff between would save the orbit pose as the chase camera's.
    saved_ = {t.localPosition(), t.localRotation()};
    auto [pos, rot] = camera_.pose(gm->playerVehicle->transform().position());
    t.setPositionAndRotation(pos, rot);
    moved_ = &cam->gameObject();
}

// The chase camera goes on from where it left the camera, as in the recorded session.
void Viewer::takeOrbitOff() {
    // Goes by the object that was moved, not by `orbit` or the current main camera, either of
    // which may have changed since.
    if (GameObject* g = moved_.get()) {
        g->transform().setLocalPosition(saved_.first);
        g->transform().setLocalRotation(saved_.second);
    }
    moved_ = nullptr;
}

void Viewer::makeText() {
    GameObject* root = GameObject::create("ReplayStatus");
    GameObject::dontDestroyOnLoad(root);
    root->addComponent<ui::Canvas>()->sortOrder = 1 << 16;
    // Along the bottom edge, under the run's controls and the garage's vehicle cards: every screen
    // keeps its panels and headers at the top and its buttons above this strip.
    GameObject* line = GameObject::create("Line", &root->transform());
    auto* rt = line->addComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.0f};
    // With anchors and pivot at the bottom centre, the strip spans 4 to 34 units above the edge
    // and 650 to either side.
    rt->anchoredPosition = {0, 4};
    rt->sizeDelta = {1300, 30};
    auto* text = line->addComponent<ui::Text>();
    text->fontSize = 24;
    text->alignment = ui::TextAnchor::LowerCenter;
    text->bold = true;
    text->shadow = true;
    text->raycastTarget = false;
    text_ = text;
}

}  // namespace wf::app::detail
