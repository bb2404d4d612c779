/*
 * Checks what the UI draws by reading back the vertices it hands to ImGui. The drawing tests place
 * elements on a canvas, step a frame and compare positions and colours with values worked out from
 * a 1920 x 1080 screen centred on (960, 540). A changed property shows only after the next
 * h.frames call, since drawn() reads the last rendered frame. The final test counts allocations
 * instead, over 20 frames with and without a HUD.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "UiFixture.h"
#include "platform/ui/Slider.h"

using namespace wf;
using namespace wf::ui;
using wf::ui::testing::UiTest;

namespace {

// Vertices the overlay pass put in the background draw list, in ImGui's space (y down).
struct Drawn {
    std::vector<ImDrawVert> verts;
    // The bounds start inside out, so the first vertex sets all four. With no vertices they keep
    // these values and mean nothing, so look at verts first.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};

// Copies the vertices out, because ImGui reuses its buffers on the next frame. The result is empty
// when nothing has been rendered yet or the background list got no vertices.
Drawn drawn() {
    Drawn d;
    ImDrawData* data = ImGui::GetDrawData();
    if (!data) return d;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const ImDrawList* l = data->CmdLists[i];
        if (l != ImGui::GetBackgroundDrawList()) continue;
        for (const ImDrawVert& v : l->VtxBuffer) {
            d.verts.push_back(v);
            d.minX = std::min(d.minX, v.pos.x);
            d.maxX = std::max(d.maxX, v.pos.x);
            d.minY = std::min(d.minY, v.pos.y);
            d.maxY = std::max(d.maxY, v.pos.y);
        }
    }
    return d;
}

struct DrawTest : UiTest {};

}  // namespace

TEST_F(DrawTest, TextsAlignInTheirRectangle) {
    GameObject* c = canvas();
    GameObject* go = element("Score", c, {0, 0}, {600, 200});  // x 660..1260, y 440..640
    auto* t = go->addComponent<Text>();
    t->text = "12345";
    t->fontSize = 48;
    struct Case {
        TextAnchor anchor;
        float x;  // expected: <0 left edge, 0 centre, >0 right edge
        float y;  // expected: >0 top, 0 middle, <0 bottom
    } cases[] = {
        {TextAnchor::UpperLeft, -1, 1},   {TextAnchor::MiddleCenter, 0, 0},
        {TextAnchor::LowerRight, 1, -1},  {TextAnchor::UpperRight, 1, 1},
        {TextAnchor::LowerCenter, 0, -1}, {TextAnchor::MiddleLeft, -1, 0},
    };
    const float width = t->measure(600).x;
    ASSERT_GT(width, 48.0f);
    for (const auto& cs : cases) {
        t->alignment = cs.anchor;
        h.frames(1);
        Drawn d = drawn();
        ASSERT_FALSE(d.verts.empty());
        SCOPED_TRACE(int(cs.anchor));
        const float slack = 8;  // glyph side bearings
        if (cs.x < 0) {
            EXPECT_NEAR(d.minX, 660, slack);
        }
        if (cs.x > 0) {
            EXPECT_NEAR(d.maxX, 1260, slack);
        }
        if (cs.x == 0) {
            EXPECT_NEAR((d.minX + d.maxX) * 0.5f, 960, slack);
        }
        // Both ends can be off by a side bearing, hence twice the slack. The vertical checks allow
        // 16 because digits do not fill the height of their line.
        EXPECT_NEAR(d.maxX - d.minX, width, slack * 2);
        // ImGui's y runs down from the top: the rectangle spans 440..640 from the top.
        if (cs.y > 0) {
            EXPECT_NEAR(d.minY, 440, 16);
        }
        if (cs.y < 0) {
            EXPECT_NEAR(d.maxY, 640, 16);
        }
        if (cs.y == 0) {
            EXPECT_NEAR((d.minY + d.maxY) * 0.5f, 540, 16);
        }
    }
}

TEST_F(DrawTest, FillsGroupsAndInactiveElementsShapeWhatIsDrawn) {
    GameObject* c = canvas();
    Image* bar = image("Bar", c, {0, 0}, {400, 100});  // x 760..1160
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillAmount = 0.25f;
    bar->color = Color::red();
    h.frames(1);
    Drawn d = drawn();
    ASSERT_EQ(d.verts.size(), 4u);
    EXPECT_FLOAT_EQ(d.minX, 760);
    EXPECT_FLOAT_EQ(d.maxX, 860);
    EXPECT_EQ(d.verts[0].col, IM_COL32(255, 0, 0, 255));

    bar->fillMethod = FillMethod::Radial360;
    bar->fillAmount = 0.5f;
    h.frames(1);
    d = drawn();
    ASSERT_GE(d.verts.size(), 4u);
    EXPECT_NEAR(d.maxX - d.minX, 200, 0.01f);  // half the disc of a 400-wide rectangle

    // Canvas group alpha scales the colour's alpha; 0 draws nothing.
    bar->fillMethod = FillMethod::None;
    // The group sits on the canvas, so its alpha has to reach the bar as a child. 0.5 * 255 =
    // 127.5 is rounded up to 128.
    auto* group = c->addComponent<CanvasGroup>();
    group->alpha = 0.5f;
    h.frames(1);
    d = drawn();
    ASSERT_EQ(d.verts.size(), 4u);
    EXPECT_EQ(d.verts[0].col, IM_COL32(255, 0, 0, 128));
    group->alpha = 0;
    h.frames(1);
    EXPECT_TRUE(drawn().verts.empty());
    // Back to full alpha, so the empty result below can only come from the inactive object.
    group->alpha = 1;
    bar->gameObject().setActive(false);
    h.frames(1);
    EXPECT_TRUE(drawn().verts.empty());
}

TEST_F(DrawTest, AnImageTurnsClearTowardItsEdgeAlongASmoothCurve) {
    GameObject* c = canvas();
    Image* shade = image("Shade", c, {0, 0}, {400, 200});  // x 760..1160, y 440..640 from the top
    shade->color = Color(0, 0, 0, 0x90 / 255.0f);
    struct Case {
        ClearEdge edge;
        bool vertical;
        float clearAt;  // where the alpha is 0, in ImGui's space
    } cases[] = {
        {ClearEdge::Bottom, true, 640},
        {ClearEdge::Top, true, 440},
        {ClearEdge::Left, false, 760},
        {ClearEdge::Right, false, 1160},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(int(cs.edge));
        shade->clearToward = cs.edge;
        h.frames(1);
        Drawn d = drawn();
        // A plain quad has four vertices, all on the two ends. A curve needs more rows or columns
        // in between.
        ASSERT_GE(d.verts.size(), 6u);
        // Alpha by distance from the clear edge: 0 there, the colour's at the far edge, rising
        // all the way and halfway at the middle.
        std::vector<std::pair<float, int>> byDistance;
        // The pairs sort by distance first, so reading them in order walks from the clear edge to
        // the far one: for Bottom, y = 640 gives (0, 0) and y = 440 gives (200, 0x90).
        for (const ImDrawVert& v : d.verts)
            byDistance.push_back({std::fabs((cs.vertical ? v.pos.y : v.pos.x) - cs.clearAt),
                                  int((v.col >> IM_COL32_A_SHIFT) & 0xFF)});
        std::sort(byDistance.begin(), byDistance.end());
        EXPECT_EQ(byDistance.front(), std::make_pair(0.0f, 0));
        EXPECT_EQ(byDistance.back().second, 0x90);
        EXPECT_FLOAT_EQ(byDistance.back().first, cs.vertical ? 200 : 400);
        for (size_t i = 1; i < byDistance.size(); ++i)
            EXPECT_GE(byDistance[i].second, byDistance[i - 1].second);
        // Half of 0x90 (144) is 0x48 (72), expected of vertices on the middle line, 100 from the
        // edge vertically or 200 horizontally.
        for (const auto& [dist, a] : byDistance) {
            if (std::fabs(dist - (cs.vertical ? 100 : 200)) < 0.01f) {
                EXPECT_EQ(a, 0x48);
            }
        }
    }
    // A partial fill turns clear across what it shows.
    shade->clearToward = ClearEdge::Right;
    shade->fillMethod = FillMethod::Horizontal;
    // Half of 400 is shown, x 760..960, so the clear edge moves in from 1160 to 960.
    shade->fillAmount = 0.5f;
    h.frames(1);
    Drawn d = drawn();
    EXPECT_FLOAT_EQ(d.maxX, 960);
    for (const ImDrawVert& v : d.verts) {
        if (v.pos.x == 960) {
            EXPECT_EQ(v.col >> IM_COL32_A_SHIFT, 0u);
        }
    }
}

TEST_F(DrawTest, RoundedFillsCoverTheirShapeOnceWithAClearRim) {
    GameObject* c = canvas();
    Image* panel = image("Panel", c, {0, 0}, {400, 200});  // x 760..1160, y 440..640
    panel->color = Color::red();
    struct Case {
        float radius;
        bool antiAliased;
    } cases[] = {{20, true}, {20, false}, {99, true}, {3, true}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.radius);
        SCOPED_TRACE(cs.antiAliased);
        panel->cornerRadius = cs.radius;
        ImGui::GetStyle().AntiAliasedFill = cs.antiAliased;
        h.frames(1);
        // The style is shared by all drawing in the ImGui context, so it is put back as soon as
        // the frame is done.
        ImGui::GetStyle().AntiAliasedFill = true;
        const ImDrawList* l = ImGui::GetBackgroundDrawList();
        // The triangles' areas add up to the shape's only when none overlap (a pixel blended
        // twice shows darker) and none is missing.
        double area = 0;
        for (const ImDrawCmd& cmd : l->CmdBuffer)
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                // Index and vertex numbers count from the command's own offsets, not from the
                // start of the buffers.
                const ImDrawIdx* ix = l->IdxBuffer.Data + cmd.IdxOffset + i;
                const ImVec2 a = l->VtxBuffer[cmd.VtxOffset + ix[0]].pos;
                const ImVec2 b = l->VtxBuffer[cmd.VtxOffset + ix[1]].pos;
                const ImVec2 e = l->VtxBuffer[cmd.VtxOffset + ix[2]].pos;
                // Half the cross product of two sides. fabs counts a triangle wound either way as
                // positive, so an overlap adds area rather than cancelling out.
                area += std::fabs((b.x - a.x) * (e.y - a.y) - (e.x - a.x) * (b.y - a.y)) * 0.5;
            }
        // Anti-aliased, the rim is a pixel wide, from half a pixel in to half a pixel out.
        const float grow = cs.antiAliased ? 0.5f : 0.0f;
        const float r = std::min(cs.radius, 99.0f) + grow;
        // A rounded corner cuts its r x r square down to a quarter disc, so four of them take away
        // (4 - pi) * r * r. Radius 20 gives 80000 - 343 = 79657 without anti-aliasing, and with it
        // 401 * 201 - 0.858 * 20.5 * 20.5, about 80240. The tolerance leaves room for arcs made of
        // straight segments.
        const double expected =
            (400 + 2 * grow) * (200 + 2 * grow) - (4 - 3.14159265) * double(r) * r;
        EXPECT_NEAR(area, expected, expected * 0.002);
        Drawn d = drawn();
        EXPECT_NEAR(d.minX, 760 - grow, 1e-3);
        EXPECT_NEAR(d.maxY, 640 + grow, 1e-3);
        int clear = 0;
        for (const ImDrawVert& v : d.verts) {
            const unsigned a = v.col >> IM_COL32_A_SHIFT;
            EXPECT_TRUE(a == 0 || a == 255);
            clear += a == 0;
            if (a == 0) {  // only the outermost rim fades out
                const bool onEdge =
                    std::fabs(v.pos.x - d.minX) < 1e-3 || std::fabs(v.pos.x - d.maxX) < 1e-3 ||
                    std::fabs(v.pos.y - d.minY) < 1e-3 || std::fabs(v.pos.y - d.maxY) < 1e-3;
                // Clamping finds the point of the inner rectangle nearest the vertex, which in a
                // corner is the arc's centre. r already holds grow, so r - grow is the plain
                // radius: for 20 the upper left centre is (780, 460), and a rim vertex there lies
                // 20.5 away.
                const float cx = std::clamp(v.pos.x, 760 + r - grow, 1160 - r + grow);
                const float cy = std::clamp(v.pos.y, 440 + r - grow, 640 - r + grow);
                const bool onArc = std::fabs(std::hypot(v.pos.x - cx, v.pos.y - cy) - r) < 1e-2;
                EXPECT_TRUE(onEdge || onArc) << v.pos.x << "," << v.pos.y;
            }
        }
        EXPECT_EQ(clear > 0, cs.antiAliased);
    }
}

TEST_F(DrawTest, HigherSortOrderDrawsLaterAndRotatedElementsStayRotated) {
    GameObject* top = canvas("Top", 5);
    GameObject* bottom = canvas("Bottom", 0);
    image("T", top, {0, 0}, {100, 100})->color = Color::blue();
    Image* b = image("B", bottom, {0, 0}, {100, 100});
    b->color = Color::green();
    b->transform().setLocalEulerAngles({0, 0, 45});
    b->cornerRadius = 10;  // ignored when turned
    h.frames(1);
    Drawn d = drawn();
    // Two plain quads; rounded corners would add vertices. Bottom is made second but has the lower
    // order, so its green comes first and Top's blue follows from index 4.
    ASSERT_EQ(d.verts.size(), 8u);
    EXPECT_EQ(d.verts[0].col, IM_COL32(0, 255, 0, 255));
    EXPECT_EQ(d.verts[4].col, IM_COL32(0, 0, 255, 255));
    // The turned square reaches out to its half diagonal.
    EXPECT_NEAR(d.minX, 960 - 50 * std::sqrt(2.0f), 0.01f);
}

TEST_F(DrawTest, ASteadyUiFrameAllocatesNothing) {
    // Counts the allocations of 20 frames with a moving pointer, after 5 frames in which buffers
    // can grow to their size.
    auto measure = [&] {
        h.frames(5);  // warm up buffers
        long before = wf::test::allocationCount();
        for (int i = 0; i < 20; ++i) {
            script().pointerMove(centre() + Vec2{float(i % 7), 0});
            h.frames(1);
        }
        return wf::test::allocationCount() - before;
    };
    // The overlay pass itself is the render system's; an empty overlay in the baseline leaves
    // only what the UI adds.
    struct Empty : render::OverlayDrawer {
        void drawOverlay(int, int) override {}
    } empty;
    render::addOverlay(&empty);
    // The pointer stays down from here to the end, so both counts are taken with it held.
    script().pointerDown(centre());
    const long baseline = measure();
    render::removeOverlay(&empty);

    GameObject* c = canvas();
    GameObject* hud = element("Hud", c, {0, 0}, {1920, 1080});
    hud->addComponent<CanvasGroup>();
    for (int i = 0; i < 20; ++i) {
        Button* b = button("Btn" + std::to_string(i), hud, {float(i * 10), 0}, {200, 80});
        GameObject* label = element("Label", &b->gameObject(), {0, 0}, {200, 80});
        auto* t = label->addComponent<Text>();
        t->text = "Upgrade";
        t->outline = true;
        t->alignment = TextAnchor::MiddleCenter;
    }
    Image* gauge = image("Gauge", hud, {0, 300}, {300, 300});
    gauge->fillMethod = FillMethod::Radial360;
    GameObject* sgo = element("Progress", hud, {0, -300}, {800, 30});
    sgo->addComponent<Image>();
    auto* slider = sgo->addComponent<Slider>();
    Text* score = nullptr;
    {
        GameObject* sc = element("Score", hud, {0, 400}, {400, 60});
        score = sc->addComponent<Text>();
        score->text = "1000";
    }
    int frame = 0;
    h.frames(5);
    long before = wf::test::allocationCount();
    // The HUD's per-frame changes: numbers, a gauge fill and a slider value.
    for (int i = 0; i < 20; ++i) {
        gauge->fillAmount = float(i) / 20.0f;
        slider->setValue(float(i % 10) / 10.0f);
        score->setNumber(1000 + (++frame % 3));  // same width numbers, reused capacity
        // The same pointer path as in measure, so its cost is in both counts and cancels out.
        script().pointerMove(centre() + Vec2{float(i % 7), 0});
        h.frames(1);
    }
    const long withUi = wf::test::allocationCount() - before;
    // A frame may allocate without any UI, so the UI's share is the difference, and that has to be
    // zero.
    EXPECT_EQ(withUi, baseline) << "allocations in 20 frames with a HUD vs without";
}
