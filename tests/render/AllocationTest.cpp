// Steady headless frames of a scene with every render component must not touch the heap.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "RenderFixture.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshBuilders.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Overlay.h"
#include "platform/render/ParticleSystem.h"

using namespace wf;
using namespace wf::render;

namespace {
// Draws text on every frame so that the overlay path is measured too. The text is a literal, so
// the drawer builds no string of its own.
class Hud : public OverlayDrawer {
public:
    void drawOverlay(int, int) override {
        ImGui::GetBackgroundDrawList()->AddText(static_cast<ImFont*>(uiFont(32)), 32,
                                                ImVec2(20, 20), IM_COL32_WHITE, "1234 m");
    }
};
}  // namespace

using RenderAllocation = test::RenderFixture;

TEST_F(RenderAllocation, SteadyFramesDoNotAllocate) {
    h.make("cam")->addComponent<Camera>();
    h.make("sun")->addComponent<Light>();
    auto box = meshes::box();
    for (int i = 0; i < 50; ++i) {
        auto* r = h.make("box")->addComponent<MeshRenderer>();
        r->mesh = box;
        r->transform().setPosition({static_cast<float>(i), 0, 10});
    }
    auto* ps = h.make("smoke")->addComponent<ParticleSystem>();
    // At 200 a second and lifetimes averaging 0.4 s, about 80 particles live at once. That stays
    // under the cap of 100, so births and deaths both go on while allocations are counted.
    ps->rateOverTime = 200;
    ps->maxParticles = 100;
    ps->startLifetime = {0.2f, 0.6f};
    ps->colorOverLifetime = {{0, Color::white()}, {1, Color::clear()}};
    auto ctl = std::make_shared<AnimatorController>();
    ctl->addState("Swing", 1.0f, true)
        .track("", AnimProperty::LocalRotation)
        .key(0, Vec3{0, 0, -30})
        .key(1, Vec3{0, 0, 30});
    auto* a = h.make("pin")->addComponent<Animator>();
    a->controller = ctl;
    Hud hud;
    addOverlay(&hud);

    h.frames(120);  // warm up: pools, scratch vectors, first trigger and state entries
    wf::test::AllocationScope allocations;
    h.frames(120);
    // `hud` is a local, so it must leave the overlay list before the test returns. The count is
    // read afterwards, so this call is measured as well.
    removeOverlay(&hud);
    EXPECT_EQ(allocations.count(), 0);
    // Without live particles, a count of zero would say nothing about the particle system.
    EXPECT_GT(ps->particleCount(), 0);
}
