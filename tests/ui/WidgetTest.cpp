/*
 * Checks the UI widgets from the outside: image fills, slider, toggle, fades, joystick, text and
 * the signal that carries their change events. The fill and signal tests call their code directly
 * with no engine, while the others build elements under a canvas, set fields, and read the state
 * back. Pointer input is scripted and takes effect when the next frame is stepped, so a frame
 * always stands between a scripted press and its check. Fades advance by 0.0625 s a frame, which
 * is why their expected values follow from frame counts.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/Signal.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

using namespace wf;
using namespace wf::ui;
using wf::ui::testing::UiTest;

namespace {

// The shoelace formula: the cross products of neighbouring corners add up to twice the signed
// area. The modulo closes the outline from the last corner to the first, and an empty geometry
// gives 0.
float polygonArea(const Image::Geometry& g) {
    float a = 0;
    for (int i = 0; i < g.count; ++i) {
        Vec2 p = g.pos[i], q = g.pos[(i + 1) % g.count];
        a += p.x * q.y - q.x * p.y;
    }
    // The sign depends on the winding, which is opposite for clockwise and counter-clockwise
    // sweeps, so it is dropped.
    return std::fabs(a) * 0.5f;
}

// Uses the fixture's default 1920x1080 screen, where one canvas unit is one pixel. Pointer offsets
// below can therefore be written directly in canvas units.
struct WidgetTest : UiTest {};

}  // namespace

// ---- fills -------------------------------------------------------------------------------------

TEST(ImageFill, LinearFillsCutTheRectFromTheirOrigin) {
    // The rectangle is off the origin and not square, so a forgotten offset or swapped axes would
    // show up in the results.
    const Rect r{10, 20, 200, 100};
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        Rect expected;
    } cases[] = {
        {FillMethod::None, 0, 0.3f, {10, 20, 200, 100}},
        {FillMethod::Horizontal, OriginLeft, 0.25f, {10, 20, 50, 100}},
        {FillMethod::Horizontal, OriginRight, 0.25f, {160, 20, 50, 100}},
        {FillMethod::Vertical, OriginBottom, 0.5f, {10, 20, 200, 50}},
        {FillMethod::Vertical, OriginTop, 0.5f, {10, 70, 200, 50}},
        {FillMethod::Horizontal, OriginLeft, 7.0f, {10, 20, 200, 100}},  // clamped
    };
    for (const auto& c : cases) {
        Image::Geometry g;
        Image::fillGeometry(r, c.method, c.amount, c.origin, true, g);
        ASSERT_EQ(g.count, 4);
        // Corners 0 and 2 are opposite, so they give both origin and size. For a quarter filled
        // from the right, the width is 200 * 0.25 = 50 and x is 10 + 200 - 50 = 160.
        Rect got{g.pos[0].x, g.pos[0].y, g.pos[2].x - g.pos[0].x, g.pos[2].y - g.pos[0].y};
        EXPECT_EQ(got, c.expected) << int(c.method) << "/" << c.origin << "/" << c.amount;
        // Texture coordinates follow the cut, so the picture is cropped, not squeezed.
        EXPECT_NEAR((g.uv[2].x - g.uv[0].x) * r.width, got.width, 1e-3f);
    }
    // All three must give no corners at all rather than a flat quad. NaN compares false with every
    // number, so a plain range check on its own can let it through.
    for (float empty : {0.0f, -1.0f, NAN}) {
        Image::Geometry g;
        Image::fillGeometry(r, FillMethod::Horizontal, empty, 0, true, g);
        EXPECT_EQ(g.count, 0);
    }
}

TEST(ImageFill, RadialFillSweepsFromItsOriginAndCoversItsShareOfTheRect) {
    const Rect r{0, 0, 100, 100};
    // A quarter from the bottom, clockwise: bottom middle, round the bottom-left corner, to the
    // left middle.
    Image::Geometry g;
    Image::fillGeometry(r, FillMethod::Radial360, 0.25f, RadialBottom, true, g);
    ASSERT_EQ(g.count, 4);
    // The outline starts at the centre of the rectangle, then follows the edge from the origin
    // through each corner it passes to the end of the sweep.
    EXPECT_EQ(g.pos[0], (Vec2{50, 50}));
    EXPECT_NEAR(g.pos[1].x, 50, 1e-3f);
    EXPECT_NEAR(g.pos[1].y, 0, 1e-3f);
    EXPECT_EQ(g.pos[2], (Vec2{0, 0}));
    EXPECT_NEAR(g.pos[3].x, 0, 1e-3f);
    EXPECT_NEAR(g.pos[3].y, 50, 1e-3f);
    // Counter-clockwise goes the other way round.
    Image::fillGeometry(r, FillMethod::Radial360, 0.25f, RadialBottom, false, g);
    // Index 2 is the corner passed on the way, now the bottom-right one. The same geometry object
    // is reused from here on, so each call must replace the earlier corners instead of adding to
    // them.
    EXPECT_EQ(g.pos[2], (Vec2{100, 0}));

    for (int origin = 0; origin < 4; ++origin)
        for (bool cw : {true, false})
            for (float amount : {0.125f, 0.3f, 0.5f, 0.625f, 0.9f, 1.0f}) {
                Image::fillGeometry(r, FillMethod::Radial360, amount, origin, cw, g);
                // Amounts that end on a corner or an edge middle cover exactly their share; the
                // others are close to it (the sweep is by angle on a square).
                EXPECT_NEAR(polygonArea(g), amount * 10000.0f, 10000.0f * 0.06f)
                    << origin << cw << amount;
            }
    // Half a turn splits the square evenly, so the tolerance can be tight here.
    Image::fillGeometry(r, FillMethod::Radial360, 0.5f, RadialLeft, true, g);
    EXPECT_NEAR(polygonArea(g), 5000.0f, 0.5f);
    Image::fillGeometry(r, FillMethod::Radial360, 0.0f, RadialLeft, true, g);
    EXPECT_EQ(g.count, 0);
}

// ---- slider ------------------------------------------------------------------------------------

TEST_F(WidgetTest, SliderKeepsItsValueInRangeAndMovesItsFill) {
    GameObject* c = canvas();
    GameObject* sgo = element("Slider", c, {0, 0}, {400, 40});
    GameObject* area = element("FillArea", sgo, {0, 0}, {0, 0});
    // The fill area takes the slider's full 400 width, which the expected fill widths below are
    // based on.
    area->getComponent<RectTransform>()->stretchToParent();
    GameObject* fill = element("Fill", area, {0, 0}, {0, 0});
    fill->addComponent<Image>();
    auto* s = sgo->addComponent<Slider>();
    // The slider moves this rectangle by its anchors, so the fill needs no size of its own.
    s->fillRect = fill->getComponent<RectTransform>();
    std::vector<float> changes;
    s->onValueChanged.addListener([&](float v) { changes.push_back(v); });

    // The progress bar: range from the spawn z to the finish z, a value before the start.
    s->setMinValue(-5);
    s->setMaxValue(195);
    s->setValue(-300);
    EXPECT_EQ(s->value(), -5.0f);
    // (45 - (-5)) / 200 = 0.25, so the fill's right anchor sits at a quarter and its width is 0.25
    // * 400 = 100.
    s->setValue(45);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
    EXPECT_FLOAT_EQ(fill->getComponent<RectTransform>()->anchorMax.x, 0.25f);
    EXPECT_NEAR(fill->getComponent<RectTransform>()->screenRect().width, 100, 0.01f);
    s->setValue(45);  // unchanged: no notification
    // NaN falls back to the minimum instead of being stored. As the value was 45, this counts as a
    // change and is reported.
    s->setValue(NAN);
    EXPECT_EQ(s->value(), -5.0f);
    // Four sets but three reports, since the repeated 45 is silent. The values are those after
    // clamping, and setting the range added none because the value was still inside it.
    EXPECT_EQ(changes, (std::vector<float>{-5.0f, 45.0f, -5.0f}));

    s->setWholeNumbers(true);
    s->setValue(10.6f);
    EXPECT_EQ(s->value(), 11.0f);
    // Shrinking the range pulls 11 down to 8 and reports it, as the check on the last recorded
    // change confirms.
    s->setMaxValue(8);  // the value follows a shrinking range
    EXPECT_EQ(s->value(), 8.0f);
    // The value becomes 0 but the last recorded change is still 8.
    s->setValueWithoutNotify(0);
    EXPECT_EQ(changes.back(), 8.0f);

    // A filled image as the fill: its amount follows instead of the anchors.
    s->setWholeNumbers(false);
    s->setMinValue(0);
    s->setMaxValue(1);
    fill->getComponent<Image>()->fillMethod = FillMethod::Horizontal;
    s->setValue(0.75f);
    EXPECT_FLOAT_EQ(fill->getComponent<Image>()->fillAmount, 0.75f);
    // The rectangle must go back to its full extent. If the anchor also followed the value, the
    // picture would be cut twice, by the anchor and by the fill amount.
    EXPECT_FLOAT_EQ(fill->getComponent<RectTransform>()->anchorMax.x, 1.0f);

    // Dragging sets the value from the pointer along the track.
    fill->getComponent<Image>()->fillMethod = FillMethod::None;
    sgo->addComponent<Image>();  // the slider's background catches the pointer
    // The track runs from 200 left of the centre to 200 right of it, so 100 left is a quarter of
    // the way. The press alone sets the value, with no move needed.
    script().pointerDown(centre() + Vec2{-100, 0});
    h.frames(1);
    EXPECT_NEAR(s->value(), 0.25f, 1e-4f);
    // Far past the right end, and outside the slider itself: the drag keeps following the pointer
    // and the value stops at the maximum.
    script().pointerMove(centre() + Vec2{500, 0});
    h.frames(1);
    EXPECT_EQ(s->value(), 1.0f);
    script().pointerUp();
    s->interactable = false;
    // A press at the centre would set 0.5 if the slider still reacted, so an unchanged 1 proves
    // that it is ignored.
    script().pointerDown(centre());
    h.frames(1);
    EXPECT_EQ(s->value(), 1.0f);
}

TEST_F(WidgetTest, ToggleFlipsOnClickAndShowsItsMark) {
    GameObject* c = canvas();
    GameObject* tgo = element("Sound", c, {0, 0}, {80, 80});
    tgo->addComponent<Image>();
    Image* mark = image("Check", tgo, {0, 0}, {60, 60});
    auto* t = tgo->addComponent<Toggle>();
    t->graphic = mark;
    std::vector<bool> seen;
    t->onValueChanged.addListener([&](bool on) { seen.push_back(on); });
    // The toggle starts switched on, so the first click turns it off. No frame is stepped before
    // the check, so the mark has to change at once.
    EXPECT_TRUE(click(*tgo));
    EXPECT_FALSE(t->isOn());
    // The mark is hidden through its fade alpha, not by deactivating its object.
    EXPECT_EQ(mark->fadeAlpha(), 0.0f);
    click(*tgo);
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(mark->fadeAlpha(), 1.0f);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// ---- fades -------------------------------------------------------------------------------------

TEST_F(WidgetTest, FadesRunOnUnscaledTimeWhileTheGameIsPaused) {
    GameObject* c = canvas();
    GameObject* page = element("MenuAd", c, {0, 0}, {100, 100});
    auto* group = page->addComponent<CanvasGroup>();
    group->alpha = 0;
    Image* img = image("Img", page, {0, 0}, {100, 100});
    time::setTimeScale(0.0f);
    group->fadeTo(1.0f, 1.0f);               // unscaled by default
    img->crossFadeAlpha(0.0f, 0.5f, false);  // on game time: frozen while paused
    h.frames(8);                             // 0.5 s
    // Eight frames are 0.5 s of a 1 s fade from 0 to 1, even though game time is stopped.
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
    EXPECT_TRUE(group->isFading());
    EXPECT_EQ(img->fadeAlpha(), 1.0f);
    h.frames(8);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_FALSE(group->isFading());
    time::setTimeScale(1.0f);
    // Game time runs again, and the frozen fade picks up from its start: 4 frames are 0.25 s of
    // its 0.5 s.
    h.frames(4);
    EXPECT_NEAR(img->fadeAlpha(), 0.5f, 1e-4f);
    h.frames(4);
    EXPECT_EQ(img->fadeAlpha(), 0.0f);

    // The text of a popup button: transparent at once, then back over 2 s.
    GameObject* label = element("Label", c, {0, 0}, {100, 40});
    auto* text = label->addComponent<Text>();
    // A duration of zero applies the alpha inside the call, before any frame runs.
    text->crossFadeAlpha(0, 0);
    EXPECT_EQ(text->fadeAlpha(), 0.0f);
    text->crossFadeAlpha(1, 2);
    h.frames(16);
    EXPECT_NEAR(text->fadeAlpha(), 0.5f, 1e-4f);
    // The fade is multiplied into the colour that is drawn, so the text's own colour does not have
    // to be edited.
    EXPECT_NEAR(text->drawColor().a, 0.5f, 1e-4f);

    // A fade holds while its graphic is inactive, and a graphic destroyed mid-fade leaves the
    // others running.
    GameObject* a = element("A", c, {0, 0}, {10, 10});
    GameObject* b = element("B", c, {0, 0}, {10, 10});
    auto* ia = a->addComponent<Image>();
    auto* ib = b->addComponent<Image>();
    h.frames(1);
    ia->crossFadeAlpha(0, 1);
    ib->crossFadeAlpha(0, 1);
    // Both are at 0.75 after these 4 frames. The next 4 run with A inactive, so A stays there
    // while B goes on to 0.5.
    h.frames(4);
    a->setActive(false);
    h.frames(4);
    EXPECT_NEAR(ia->fadeAlpha(), 0.75f, 1e-4f);
    EXPECT_NEAR(ib->fadeAlpha(), 0.5f, 1e-4f);
    // B is destroyed with half its fade still to run, so the fade must go away with its target and
    // not touch it again.
    GameObject::destroy(b);
    a->setActive(true);
    // A had 0.75 of its 1 s fade left, which is exactly these 12 frames.
    h.frames(12);
    EXPECT_EQ(ia->fadeAlpha(), 0.0f);
    EXPECT_FALSE(ia->isFading());

    // An animator's opacity track takes over from a running fade.
    group->fadeTo(0.0f, 1.0f);
    h.frames(2);
    // Writing the opacity has to end the fade. Were it still running, the 4 frames that follow
    // would take the alpha to 0.625 instead of leaving it at 0.3.
    group->setAnimatedOpacity(0.3f);
    h.frames(4);
    EXPECT_FLOAT_EQ(group->alpha, 0.3f);
    // A target that is not a number ends fully opaque, so a bad value cannot make a page
    // disappear.
    group->fadeTo(NAN, 0);
    EXPECT_EQ(group->alpha, 1.0f);
}

// ---- joystick ----------------------------------------------------------------------------------

TEST_F(WidgetTest, FloatingJoystickAppearsWhereThePointerGoesDownAndFollowsIt) {
    GameObject* c = canvas();
    GameObject* area = element("Brake", c, {-560, 0}, {800, 1080});  // left part of the screen
    // An alpha of 0 hides the image but still lets it catch the pointer, which is what makes the
    // whole area touchable.
    area->addComponent<Image>()->color.a = 0;
    GameObject* bg = element("Background", area, {0, 0}, {200, 200});
    // The background must not catch the pointer itself, because presses belong to the area behind
    // it.
    bg->addComponent<Image>()->raycastTarget = false;
    GameObject* knob = element("Handle", bg, {0, 0}, {80, 80});
    // Wired before it wakes, as the scene loader does.
    area->setActive(false);
    auto* stick = area->addComponent<FloatingJoystick>();
    stick->background = bg->getComponent<RectTransform>();
    stick->handle = knob->getComponent<RectTransform>();
    area->setActive(true);
    EXPECT_EQ(FloatingJoystick::instance, stick);
    EXPECT_FALSE(bg->activeSelf());

    // Away from the area's centre at (400, 540), so the background has to move to be found here.
    const Vec2 press{300, 400};
    script().pointerDown(press);
    h.frames(1);
    EXPECT_TRUE(bg->activeSelf());
    EXPECT_TRUE(stick->isHeld());
    Vec2 bgCentre = bg->getComponent<RectTransform>()->screenCenter();
    EXPECT_NEAR(bgCentre.x, press.x, 0.01f);
    EXPECT_NEAR(bgCentre.y, press.y, 0.01f);
    // The stick is centred on the press, so pressing alone gives no deflection.
    EXPECT_EQ(stick->horizontal(), 0.0f);

    script().pointerMove(press + Vec2{50, 0});  // half the background's radius
    h.frames(1);
    EXPECT_NEAR(stick->horizontal(), 0.5f, 1e-4f);
    EXPECT_NEAR(stick->vertical(), 0.0f, 1e-4f);
    EXPECT_NEAR(knob->getComponent<RectTransform>()->screenCenter().x, press.x + 50, 0.01f);
    script().pointerMove(press + Vec2{-300, 300});  // beyond the rim: clamped to length 1
    h.frames(1);
    // The offset (-300, 300) over the radius of 100 is (-3, 3). It is scaled to length 1 with its
    // direction kept, which gives about 0.707 on each axis; clamping each axis separately would
    // give 1.
    EXPECT_NEAR(stick->horizontal(), -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(stick->vertical(), std::sqrt(0.5f), 1e-4f);

    script().pointerUp();
    h.frames(1);
    EXPECT_EQ(stick->horizontal(), 0.0f);
    EXPECT_FALSE(stick->isHeld());
    EXPECT_FALSE(bg->activeSelf());

    // A press outside its area does nothing; a horizontal-only stick reads no vertical.
    stick->axisOptions = FloatingJoystick::AxisOptions::Horizontal;
    // The area spans x from 0 to 800, so 1500 is outside it.
    script().pointerDown({1500, 400});
    h.frames(1);
    EXPECT_FALSE(stick->isHeld());
    script().pointerUp();
    h.frames(1);
    script().pointerDown(press);
    h.frames(1);
    // 20 / 100 gives 0.2, and the larger vertical part is dropped.
    script().pointerMove(press + Vec2{20, 90});
    h.frames(1);
    EXPECT_NEAR(stick->horizontal(), 0.2f, 1e-4f);
    EXPECT_EQ(stick->vertical(), 0.0f);
    // Disabling it while held releases it.
    stick->setEnabled(false);
    // Neither a pointer release nor a frame has come in between, so disabling must clear the input
    // by itself.
    EXPECT_EQ(stick->horizontal(), 0.0f);
    GameObject::destroy(area);
    // The destruction takes effect with this frame. The static pointer must be cleared then, or
    // later readers would use a deleted stick.
    h.frames(1);
    EXPECT_EQ(FloatingJoystick::instance, nullptr);
}

// ---- text --------------------------------------------------------------------------------------

TEST_F(WidgetTest, TextMeasuresWithTheUiFontWrapsAndWritesNumbers) {
    GameObject* c = canvas();
    GameObject* go = element("Label", c, {0, 0}, {300, 100});
    auto* t = go->addComponent<Text>();
    t->fontSize = 40;
    t->text = "Distance";
    // A width of 0 means no limit, so this is the natural size of one word on one line.
    Vec2 one = t->measure(0);
    ASSERT_GT(one.x, 40.0f) << "no UI font headless";
    EXPECT_FLOAT_EQ(one.y, 40.0f);
    t->text = "Distance Distance Distance";
    Vec2 wrapped = t->measure(300);
    // The line count belongs to the latest measurement, so it must be read after measure. Each
    // word takes its own line, and 3 lines of 40 give a height of 120.
    EXPECT_EQ(t->lineCount(), 3);
    EXPECT_LE(wrapped.x, 300.0f);
    EXPECT_FLOAT_EQ(wrapped.y, 120.0f);
    // Without wrapping the width limit no longer breaks lines, so the same text is a single line
    // again.
    t->wrap = false;
    EXPECT_EQ(t->measure(300).y, 40.0f);
    t->text = "a\n\nb\n";
    t->measure(0);
    // The empty line in the middle and the one after the final newline both count: "a", "", "b",
    // "".
    EXPECT_EQ(t->lineCount(), 4);
    t->bold = true;
    EXPECT_GT(t->measure(0).x, 0.0f);

    t->setNumber(6324);
    EXPECT_EQ(t->text, "6324");
    t->setNumber(-500, " M");
    EXPECT_EQ(t->text, "-500 M");
    t->setNumber(12, std::string(100, 'x'));
    // Two digits and 100 characters: a long suffix must come through whole.
    EXPECT_EQ(t->text.size(), 102u);
    t->setText("");
    EXPECT_EQ(t->measure(100).x, 0.0f);
    // Empty text has no lines at all, although an empty line within a text does count.
    EXPECT_EQ(t->lineCount(), 0);
}

TEST(SignalTest, ListenersMayRemoveThemselvesAndAddOthersWhileRunning) {
    Signal<int> s;
    std::vector<std::string> log;
    int self = 0;
    // The id is captured by reference because it is known only after addListener returns. The
    // listener goes on using its captures after removing itself, so the signal must keep a running
    // listener alive until it returns.
    self = s.addListener([&](int v) {
        log.push_back("a" + std::to_string(v));
        s.removeListener(self);
        s.addListener([&](int w) { log.push_back("late" + std::to_string(w)); });
    });
    int b = s.addListener([&](int v) { log.push_back("b" + std::to_string(v)); });
    // The removal must not make the signal skip b, and the listener added during this call must
    // wait for the next one.
    s.invoke(1);
    s.invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2", "late2"}));
    s.removeListener(b);
    // Only the late listener is left: the first removed itself, and b has just been removed.
    EXPECT_EQ(s.listenerCount(), 1u);
    s.removeAllListeners();
    s.invoke(3);
    EXPECT_EQ(log.size(), 4u);
}
