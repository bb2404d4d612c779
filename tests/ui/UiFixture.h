// Shared set-up of the UI tests: a headless engine with the input, UI and render systems, and
// helpers that build canvases and elements in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

namespace wf::ui::testing {

inline render::RenderOptions headlessAt(int w, int h) {
    render::RenderOptions o;
    o.mode = render::RenderOptions::Mode::Headless;
    o.virtualWidth = w;
    o.virtualHeight = h;
    return o;
}

// Systems first: they outlive the engine, whose teardown still disables canvases.
class UiTest : public ::testing::Test {
public:
    explicit UiTest(int screenW = 1920, int screenH = 1080) : render(headlessAt(screenW, screenH)) {
        h.engine().addSystem(&input);
        h.engine().addSystem(&ui);
        h.engine().addSystem(&render);
    }
    ~UiTest() override { time::setTimeScale(1.0f); }

    input::ScriptedInput& script() { return input.script(); }

    GameObject* canvas(const std::string& name = "Canvas", int sortOrder = 0) {
        GameObject* go = h.make(name);
        go->addComponent<Canvas>()->sortOrder = sortOrder;
        return go;
    }
    // An element of `size` anchored at the centre of its parent, at `pos` from it.
    GameObject* element(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
        GameObject* go = h.make(name, parent);
        auto* rt = go->addComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    }
    Image* image(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
        return element(name, parent, pos, size)->addComponent<Image>();
    }
    Button* button(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
        GameObject* go = element(name, parent, pos, size);
        go->addComponent<Image>();
        return go->addComponent<Button>();
    }
    // Screen point of a canvas point (1920x1080 canvas units, origin bottom-left).
    Vec2 screenOf(Vec2 canvasPoint) const {
        float s =
            Canvas::scaleFor({float(render.width()), float(render.height())}, {1920, 1080}, 0.5f);
        return canvasPoint * s;
    }
    Vec2 centre() const { return screenOf({960, 540}); }

    input::InputSystem input;
    UISystem ui;
    render::RenderSystem render;
    test::Harness h{
        test::HarnessOptions{.frameTime = 0.0625, .seed = 1, .captureLog = true, .assetsDir = {}}};
};

}  // namespace wf::ui::testing
