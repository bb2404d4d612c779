// A headless engine with the render system added, as the game runs it in tests.
#pragma once

#include <gtest/gtest.h>

#include "Harness.h"
#include "platform/render/RenderSystem.h"

namespace wf::test {

class RenderFixture : public ::testing::Test {
protected:
    RenderFixture() { h.engine().addSystem(&render); }

    // An inactive object, so components can be configured before their creation steps run.
    GameObject* makeInactive(const std::string& name) {
        GameObject* go = h.make(name);
        go->setActive(false);
        return go;
    }

    Harness h;
    render::RenderSystem render;
};

}  // namespace wf::test
