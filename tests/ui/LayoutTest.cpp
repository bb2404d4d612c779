/*
 * Checks how UI rectangles are resolved from anchors, pivots, sizes and transforms into screen
 * pixels, with the origin at the bottom left and y growing upwards. Two fixtures run one shared
 * layout on a 1920x1080 and a 1280x720 screen, so the same elements can be compared at scale 1 and
 * 2/3. Other tests move, scale and turn a parent and read the result from its child. The last one
 * walks the canvas tree and checks the resulting node list for group alpha, draw order and
 * inactive objects.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/detail/Layout.h"

using namespace wf;
using namespace wf::ui;
using wf::ui::testing::UiTest;

namespace {

// x and y are the rectangle's lower-left corner, not its centre. The tolerance absorbs float
// rounding from scales such as 2/3.
void expectRect(const Rect& r, float x, float y, float w, float hgt, float eps = 0.01f) {
    EXPECT_NEAR(r.x, x, eps);
    EXPECT_NEAR(r.y, y, eps);
    EXPECT_NEAR(r.width, w, eps);
    EXPECT_NEAR(r.height, hgt, eps);
}

struct Ui1080 : UiTest {
    Ui1080() : UiTest(1920, 1080) {}
};
struct Ui720 : UiTest {
    Ui720() : UiTest(1280, 720) {}
};

// A corner badge (top-right, pivot at its top-right corner, 10 units in), a full-width bar with
// 20-unit margins at the bottom, and a centred panel.
struct Layout {
    RectTransform *badge, *bar, *panel;
};
// Where the anchors coincide, the size is the element's own. The bar's anchors span the canvas
// width, so its -40 is added to that width: 1920 - 40 = 1880, which leaves 20 units at each side
// of its centred pivot.
Layout build(UiTest& t, GameObject* canvas) {
    Layout l;
    l.badge = t.element("Badge", canvas, {-10, -10}, {200, 100})->getComponent<RectTransform>();
    l.badge->anchorMin = l.badge->anchorMax = {1, 1};
    l.badge->pivot = {1, 1};
    l.bar = t.element("Bar", canvas, {0, 30}, {-40, 60})->getComponent<RectTransform>();
    l.bar->anchorMin = {0, 0};
    l.bar->anchorMax = {1, 0};
    l.bar->pivot = {0.5f, 0};
    l.panel = t.element("Panel", canvas, {0, 0}, {800, 600})->getComponent<RectTransform>();
    return l;
}

}  // namespace

// The mean is geometric: the width ratio to the power 1 - match, times the height ratio to the
// power match. For 1080x1920 at 0.5 the ratios 0.5625 and 1.7778 cancel to exactly 1, where an
// arithmetic mean would give about 1.17.
TEST(CanvasScale, MatchesTheMeanOfWidthAndHeightRatios) {
    struct Case {
        Vec2 screen;
        float match;
        float expected;
    } cases[] = {
        {{1920, 1080}, 0.5f, 1.0f},
        {{1280, 720}, 0.5f, 2.0f / 3.0f},
        {{3840, 2160}, 0.5f, 2.0f},
        {{1920, 1200}, 0.5f, std::sqrt(1200.0f / 1080.0f)},
        {{1080, 1920}, 0.5f, std::sqrt((1080.0f / 1920.0f) * (1920.0f / 1080.0f))},
        {{1080, 1920}, 0.0f, 1080.0f / 1920.0f},
        {{1080, 1920}, 1.0f, 1920.0f / 1080.0f},
        {{0, 0}, 0.5f, 1.0f},  // no screen yet: no scaling rather than a division by zero
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Canvas::scaleFor(c.screen, {1920, 1080}, c.match), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

TEST_F(Ui1080, AnchorsPivotAndSizeGiveTheScreenRect) {
    GameObject* c = canvas();
    Layout l = build(*this, c);
    // The top-right pivot sits 10 units inside the corner (1920, 1080), so the left edge is 1920 -
    // 10 - 200 = 1710 and the bottom 1080 - 10 - 100 = 970.
    expectRect(l.badge->screenRect(), 1710, 970, 200, 100);
    expectRect(l.bar->screenRect(), 20, 30, 1880, 60);
    expectRect(l.panel->screenRect(), 560, 240, 800, 600);
    // Unlike screenRect(), rect() is measured from the element's own pivot, so a centred 800x600
    // panel starts at (-400, -300).
    expectRect(l.panel->rect(), -400, -300, 800, 600);
    EXPECT_EQ(l.panel->canvas(), c->getComponent<Canvas>());
    EXPECT_TRUE(l.badge->contains({1800, 1000}));
    EXPECT_FALSE(l.badge->contains({1700, 1000}));
}

TEST_F(Ui720, TheSameLayoutScalesToA720pScreen) {
    GameObject* c = canvas();
    Layout l = build(*this, c);
    const float s = 2.0f / 3.0f;
    // The canvas keeps its size in units, 1280 / (2/3) = 1920, so only the conversion to pixels
    // differs from the larger screen.
    EXPECT_NEAR(c->getComponent<Canvas>()->size().x, 1920, 0.01f);
    expectRect(l.badge->screenRect(), 1710 * s, 970 * s, 200 * s, 100 * s);
    expectRect(l.bar->screenRect(), 20 * s, 30 * s, 1880 * s, 60 * s);
    expectRect(l.panel->screenRect(), 560 * s, 240 * s, 800 * s, 600 * s);
}

TEST_F(Ui1080, TransformOffsetScaleAndRotationApplyAboutThePivotAndReachChildren) {
    GameObject* c = canvas();
    GameObject* panel = element("Panel", c, {0, 0}, {400, 200});
    GameObject* child = element("Child", panel, {0, 0}, {100, 100});
    auto* childRt = child->getComponent<RectTransform>();
    childRt->anchorMin = childRt->anchorMax = {1, 1};  // the panel's top-right corner
    // The panel's top-right corner is at (960 + 200, 540 + 100) = (1160, 640), and the child is
    // centred on it.
    expectRect(childRt->screenRect(), 1110, 590, 100, 100);

    // A tween moving localPosition offsets the element and its children in canvas units.
    panel->transform().setLocalPosition({100, -50, 0});
    expectRect(panel->getComponent<RectTransform>()->screenRect(), 860, 390, 400, 200);
    expectRect(childRt->screenRect(), 1210, 540, 100, 100);

    // Scaling the panel scales the child's offset from the panel's pivot too.
    panel->transform().setLocalPosition({0, 0, 0});
    panel->transform().setLocalScale({0.5f, 0.5f, 1});
    expectRect(panel->getComponent<RectTransform>()->screenRect(), 860, 490, 200, 100);
    // The corner offset (200, 100) shrinks to (100, 50), which puts the child's centre at (1060,
    // 590). Its size halves as well, so the rectangle starts 25 pixels left of and below that.
    expectRect(childRt->screenRect(), 1035, 565, 50, 50);

    // Zero scale (a pop-in's start) flattens everything without a crash.
    panel->transform().setLocalScale({0, 0, 1});
    // This point was the child's centre at half scale. A zero scale cannot be inverted, so no
    // local point exists and both queries must answer false.
    EXPECT_FALSE(childRt->contains({1060, 590}));
    Vec2 local;
    EXPECT_FALSE(childRt->screenToLocal({1060, 590}, local));

    // A 90 degree turn about z turns the wide panel upright (counter-clockwise on screen).
    panel->transform().setLocalScale({1, 1, 1});
    panel->transform().setLocalEulerAngles({0, 0, 90});
    expectRect(panel->getComponent<RectTransform>()->screenRect(), 860, 340, 200, 400);
    // The child rides the panel's turned top-right corner, now at its top-left on screen.
    Vec2 centreOfChild = childRt->screenCenter();
    // A quarter turn takes the corner offset (200, 100) to (-100, 200).
    EXPECT_NEAR(centreOfChild.x, 960 - 100, 0.01f);
    EXPECT_NEAR(centreOfChild.y, 540 + 200, 0.01f);
    // The two points tell the turned shape from the unturned one: 180 pixels above the centre is
    // inside only when the panel is upright, 180 to the right only when it is wide.
    EXPECT_TRUE(panel->getComponent<RectTransform>()->contains({960, 720}));
    EXPECT_FALSE(panel->getComponent<RectTransform>()->contains({1140, 540}));
}

TEST_F(Ui1080, ObjectsWithoutARectFillTheirParentAndElementsOffCanvasHaveNoScreenRect) {
    GameObject* c = canvas();
    GameObject* group = h.make("Group", c);  // plain object, no RectTransform
    GameObject* inner = element("Inner", group, {0, 0}, {0, 0});
    auto* rt = inner->getComponent<RectTransform>();
    rt->stretchToParent();
    // Inner starts with zero size, so a full-screen result shows that the group passed the whole
    // canvas rectangle on to it.
    expectRect(rt->screenRect(), 0, 0, 1920, 1080);

    GameObject* loose = h.make("Loose");
    auto* looseRt = loose->addComponent<RectTransform>();
    EXPECT_EQ(looseRt->canvas(), nullptr);
    EXPECT_FALSE(looseRt->contains({0, 0}));
    expectRect(looseRt->screenRect(), 0, 0, 0, 0);
    // The local rectangle needs no canvas: the default 100x100 size and centred pivot still apply.
    expectRect(looseRt->rect(), -50, -50, 100, 100);
}

TEST_F(Ui1080, CanvasGroupAlphaMultipliesDownTheTree) {
    GameObject* c = canvas();
    GameObject* outer = element("Outer", c, {0, 0}, {100, 100});
    GameObject* inner = element("Inner", outer, {0, 0}, {50, 50});
    GameObject* free = element("Free", outer, {0, 0}, {50, 50});
    outer->addComponent<CanvasGroup>()->alpha = 0.5f;
    inner->addComponent<CanvasGroup>()->alpha = 0.5f;
    auto* own = free->addComponent<CanvasGroup>();
    own->alpha = 0.8f;
    // Without this the result would be 0.5 * 0.8 = 0.4.
    own->ignoreParentGroups = true;
    GameObject* leaf = element("Leaf", inner, {0, 0}, {10, 10});

    std::vector<detail::Node> nodes;
    detail::collect(*c->getComponent<Canvas>(), {1920, 1080}, nodes);
    auto alphaOf = [&](GameObject* go) {
        for (auto& n : nodes)
            if (n.object == go) return n.alpha;
        // No real alpha is negative, so -1 marks an object that is not in the list.
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(alphaOf(outer), 0.5f);
    EXPECT_FLOAT_EQ(alphaOf(inner), 0.25f);
    // Leaf has no group of its own and inherits the product 0.5 * 0.5.
    EXPECT_FLOAT_EQ(alphaOf(leaf), 0.25f);
    EXPECT_FLOAT_EQ(alphaOf(free), 0.8f);
    // Draw order: parents before children, siblings in order.
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].object, c);
    EXPECT_EQ(nodes[1].object, outer);
    EXPECT_EQ(nodes[2].object, inner);
    // Leaf comes before Free because a whole subtree is listed before the next sibling.
    EXPECT_EQ(nodes[3].object, leaf);
    EXPECT_EQ(nodes[4].object, free);

    // Inactive subtrees are not part of the canvas.
    inner->setActive(false);
    nodes.clear();
    detail::collect(*c->getComponent<Canvas>(), {1920, 1080}, nodes);
    // Canvas, Outer and Free remain; Leaf is still active itself but drops out with its parent.
    EXPECT_EQ(nodes.size(), 3u);
    EXPECT_EQ(alphaOf(leaf), -1.0f);
}
