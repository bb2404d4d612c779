#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/data/Registry.h"
#include "platform/ui/PointerEvents.h"

using namespace wf;
using namespace wf::ui;
using wf::ui::testing::UiTest;

namespace {

std::vector<std::string> g_events;

// Records every pointer event it receives as "<object>.<event>".
class Recorder : public Component,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public DragHandler {
    WF_COMPONENT(Recorder)
public:
    Vec2 lastPosition;
    void onPointerDown(const PointerEventData& e) override { log("down", e); }
    void onPointerUp(const PointerEventData& e) override { log("up", e); }
    void onPointerClick(const PointerEventData& e) override { log("click", e); }
    void onDrag(const PointerEventData& e) override { log("drag", e); }

private:
    void log(const char* what, const PointerEventData& e) {
        lastPosition = e.position;
        g_events.push_back(gameObject().name() + "." + what);
    }
};

// Only a down handler: it gets the press, and the release because it took the press.
class DownOnly : public Component, public PointerDownHandler {
    WF_COMPONENT(DownOnly)
public:
    int downs = 0;
    void onPointerDown(const PointerEventData&) override { ++downs; }
};

// A target for calls wired by name.
class Menu : public Component {
    WF_COMPONENT(Menu)
public:
    int opened = 0;
    void Open() { ++opened; }
};

struct PointerTest : UiTest {
    PointerTest() { g_events.clear(); }
    GameObject* target(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
        Image* img = image(name, parent, pos, size);
        img->gameObject().addComponent<Recorder>();
        return &img->gameObject();
    }
    void tapAt(Vec2 p) {
        script().pointerDown(p);
        h.frames(1);
        script().pointerUp();
        h.frames(1);
    }
    using Events = std::vector<std::string>;
};

}  // namespace

TEST_F(PointerTest, TheTopmostElementInDrawOrderTakesThePress) {
    GameObject* c = canvas();
    GameObject* back = target("Back", c, {0, 0}, {400, 400});
    target("Front", c, {100, 0}, {400, 400});    // later sibling: drawn over Back
    target("Child", back, {-150, 0}, {50, 50});  // over its parent, clear of Front
    tapAt(centre() + Vec2{150, 0});              // only Front
    EXPECT_EQ(g_events, (Events{"Front.down", "Front.up", "Front.click"}));
    g_events.clear();
    tapAt(centre() + Vec2{0, 0});  // Back and Front overlap: Front wins
    EXPECT_EQ(g_events, (Events{"Front.down", "Front.up", "Front.click"}));
    g_events.clear();
    tapAt(centre() + Vec2{-150, 0});  // Child sits on Back
    EXPECT_EQ(g_events, (Events{"Child.down", "Child.up", "Child.click"}));
    g_events.clear();
    tapAt(centre() + Vec2{-190, 190});  // only Back
    EXPECT_EQ(g_events, (Events{"Back.down", "Back.up", "Back.click"}));
    g_events.clear();
    tapAt({5, 5});  // nothing there
    EXPECT_TRUE(g_events.empty());
}

TEST_F(PointerTest, AHigherSortOrderCanvasIsOnTopWhateverTheCreationOrder) {
    GameObject* popup = canvas("Popup", 10);
    GameObject* hud = canvas("Hud", 0);
    target("PopupPanel", popup, {0, 0}, {300, 300});
    target("HudButton", hud, {0, 0}, {300, 300});
    tapAt(centre());
    EXPECT_EQ(g_events, (Events{"PopupPanel.down", "PopupPanel.up", "PopupPanel.click"}));
    g_events.clear();
    popup->getComponent<Canvas>()->sortOrder = -1;
    tapAt(centre());
    EXPECT_EQ(g_events, (Events{"HudButton.down", "HudButton.up", "HudButton.click"}));
    g_events.clear();
    hud->getComponent<Canvas>()->setEnabled(false);
    tapAt(centre());
    EXPECT_EQ(g_events, (Events{"PopupPanel.down", "PopupPanel.up", "PopupPanel.click"}));
}

TEST_F(PointerTest, InactiveNonRaycastAndPassThroughElementsAreIgnored) {
    GameObject* c = canvas();
    target("Below", c, {0, 0}, {400, 400});
    GameObject* hidden = target("Hidden", c, {0, 0}, {400, 400});
    hidden->setActive(false);
    // A label over the button: texts let the pointer through unless asked.
    GameObject* label = element("Label", c, {0, 0}, {400, 400});
    label->addComponent<Text>()->text = "Play";
    label->addComponent<Recorder>();
    GameObject* decal = target("Decal", c, {0, 0}, {400, 400});
    decal->getComponent<Image>()->raycastTarget = false;
    GameObject* glass = target("Glass", c, {0, 0}, {400, 400});
    glass->addComponent<CanvasGroup>()->blocksRaycasts = false;
    GameObject* disabledImage = target("DisabledImage", c, {0, 0}, {400, 400});
    disabledImage->getComponent<Image>()->setEnabled(false);

    tapAt(centre());
    EXPECT_EQ(g_events, (Events{"Below.down", "Below.up", "Below.click"}));
    ASSERT_NE(raycast(centre()), nullptr);
    EXPECT_EQ(raycast(centre())->name(), "Below");
    // A transparent image still catches the pointer.
    decal->getComponent<Image>()->raycastTarget = true;
    decal->getComponent<Image>()->color.a = 0;
    g_events.clear();
    tapAt(centre());
    EXPECT_EQ(g_events, (Events{"Decal.down", "Decal.up", "Decal.click"}));
}

TEST_F(PointerTest, ReleaseGoesToThePressedObjectAndClicksOnlyOnTheSameObject) {
    GameObject* c = canvas();
    GameObject* a = target("A", c, {-300, 0}, {200, 200});
    target("B", c, {300, 0}, {200, 200});
    script().pointerDown(centre() + Vec2{-300, 0});
    h.frames(1);
    script().pointerMove(centre() + Vec2{300, 0});  // drag off A onto B
    h.frames(1);
    script().pointerUp();
    h.frames(1);
    EXPECT_EQ(g_events, (Events{"A.down", "A.drag", "A.up"}));
    EXPECT_NEAR(a->getComponent<Recorder>()->lastPosition.x, centre().x + 300, 0.01f);

    // Down and up in the same frame still arrive in order.
    g_events.clear();
    script().tap(centre() + Vec2{300, 0});
    h.frames(2);
    EXPECT_EQ(g_events, (Events{"B.down", "B.up", "B.click"}));
}

TEST_F(PointerTest, EventsBubbleToTheNearestHandlerAndDestroyedTargetsAreSafe) {
    GameObject* c = canvas();
    GameObject* btn = target("Btn", c, {0, 0}, {300, 100});
    image("Icon", btn, {0, 0}, {50, 50});  // no handlers: the press reaches Btn
    tapAt(centre());
    EXPECT_EQ(g_events, (Events{"Btn.down", "Btn.up", "Btn.click"}));

    // An object with only a down handler under a clickable parent takes the press; the click is
    // then the parent's when the release lands on it.
    auto* knob = image("Knob", btn, {100, 0}, {50, 50})->gameObject().addComponent<DownOnly>();
    g_events.clear();
    tapAt(centre() + Vec2{100, 0});
    EXPECT_EQ(knob->downs, 1);
    EXPECT_EQ(g_events, (Events{"Btn.click"}));

    // The pressed object is destroyed before the release: nothing is sent to it, no crash.
    g_events.clear();
    script().pointerDown(centre());
    h.frames(1);
    GameObject::destroy(btn);
    h.frames(1);
    script().pointerUp();
    h.frames(1);
    EXPECT_EQ(g_events, (Events{"Btn.down"}));
}

TEST_F(PointerTest, ScriptedClicksGoThroughTheSamePath) {
    GameObject* c = canvas();
    Button* play = button("Play", c, {0, 0}, {200, 80});
    int clicks = 0, presses = 0, releases = 0;
    play->onClick.addListener([&] { ++clicks; });
    play->onPress.addListener([&] { ++presses; });
    play->onRelease.addListener([&] { ++releases; });
    EXPECT_TRUE(click(play->gameObject()));
    EXPECT_TRUE(click("Canvas/Play"));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(releases, 2);

    // The gas pedal: held between pointerDown and pointerUp.
    EXPECT_TRUE(pointerDown(play->gameObject()));
    EXPECT_TRUE(play->isPressed());
    h.frames(3);
    EXPECT_TRUE(play->isPressed());
    EXPECT_TRUE(pointerUp(play->gameObject()));
    EXPECT_FALSE(play->isPressed());
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(releases, 3);
    EXPECT_FALSE(pointerUp(play->gameObject()));  // nothing held

    // Not interactable: pressed and released, but no click and no notifications.
    play->interactable = false;
    EXPECT_FALSE(click(play->gameObject()));
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(presses, 3);
    // A group above that disables interaction does the same.
    play->interactable = true;
    auto* group = c->addComponent<CanvasGroup>();
    group->interactable = false;
    EXPECT_FALSE(play->isInteractable());
    EXPECT_FALSE(click(play->gameObject()));
    group->interactable = true;

    // What a real pointer could not press, a scripted click cannot either.
    group->blocksRaycasts = false;
    EXPECT_FALSE(click(play->gameObject()));
    EXPECT_TRUE(h.log().containsError("lets the pointer through"));
    group->blocksRaycasts = true;
    play->gameObject().setActive(false);
    EXPECT_FALSE(click(play->gameObject()));
    EXPECT_TRUE(h.log().containsError("it is not active"));
    EXPECT_FALSE(click("Canvas/Nothing"));
    EXPECT_TRUE(h.log().containsError("no active object at 'Canvas/Nothing'"));
    GameObject* loose = h.make("Loose");
    loose->addComponent<Button>();
    EXPECT_FALSE(click(*loose));
    EXPECT_TRUE(h.log().containsError("not on an enabled canvas"));
    EXPECT_EQ(clicks, 3);
}

TEST_F(PointerTest, HoverTintsAndIsPointerOverUi) {
    GameObject* c = canvas();
    Button* b = button("B", c, {0, 0}, {200, 200});
    Image* img = b->getComponent<Image>();
    script().pointerMove({5, 5});
    h.frames(1);
    EXPECT_FALSE(isPointerOverUI());
    EXPECT_EQ(img->tint(), b->colors.normalColor);
    script().pointerMove(centre());
    h.frames(2);
    EXPECT_TRUE(isPointerOverUI());
    EXPECT_TRUE(b->isHovered());
    EXPECT_EQ(img->tint(), b->colors.highlightedColor);
    script().pointerDown(centre());
    h.frames(2);
    EXPECT_EQ(img->tint(), b->colors.pressedColor);
    script().pointerUp();
    b->interactable = false;
    h.frames(2);
    EXPECT_EQ(img->tint(), b->colors.disabledColor);
    // The tint multiplies the drawn colour, leaving the authored colour alone.
    EXPECT_EQ(img->color, Color::white());
    EXPECT_FLOAT_EQ(img->drawColor().a, b->colors.disabledColor.a);
}

TEST_F(PointerTest, AStillPointerFollowsTheUiChangingUnderIt) {
    GameObject* c = canvas();
    Button* b = button("B", c, {0, 0}, {200, 200});
    script().pointerMove(centre());
    h.frames(2);
    ASSERT_TRUE(b->isHovered());
    // The element under a still pointer goes away: the pointer is over nothing at once.
    b->gameObject().setActive(false);
    EXPECT_FALSE(isPointerOverUI());
    // One appears under it: hover follows within a few frames, with no pointer motion.
    Button* other = button("Other", c, {0, 0}, {200, 200});
    h.frames(4);
    EXPECT_TRUE(other->isHovered());
    EXPECT_TRUE(isPointerOverUI());
    // A press always looks afresh, so it lands on what is there in that very frame.
    int clicks = 0;
    other->gameObject().setActive(false);
    Button* third = button("Third", c, {0, 0}, {200, 200});
    third->onClick.addListener([&] { ++clicks; });
    script().pointerDown(centre());
    h.frames(1);
    script().pointerUp();
    h.frames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, WiredCallsRunThroughTheInstalledInvoker) {
    GameObject* c = canvas();
    Button* b = button("B", c, {0, 0}, {100, 100});
    GameObject* mgr = h.make("Manager");
    b->onClickCalls.push_back(ActionCall{mgr, "C_GameManager", "StartGame", ""});
    b->onClickCalls.push_back(ActionCall{nullptr, "C_GameManager", "Gone", ""});
    std::vector<std::string> calls;
    actionInvoker() = [&](const ActionCall& call) {
        calls.push_back(call.component + "." + call.method);
        return call.method != "Unknown";
    };
    EXPECT_TRUE(click(b->gameObject()));
    EXPECT_EQ(calls, (std::vector<std::string>{"C_GameManager.StartGame"}));
    EXPECT_TRUE(h.log().containsError("names a missing object (C_GameManager.Gone)"));
    b->onClickCalls[0].method = "Unknown";
    click(b->gameObject());
    EXPECT_TRUE(h.log().containsError("unknown call C_GameManager.Unknown on Manager"));
    actionInvoker() = nullptr;
    click(b->gameObject());
    EXPECT_TRUE(h.log().containsError("no action invoker"));

    // The default invoker calls methods registered by name with the data registry.
    registerComponents();
    auto* menu = mgr->addComponent<Menu>();
    registry::addMethod<Menu>("Open", &Menu::Open);
    b->onClickCalls = {ActionCall{mgr, "Menu", "Open", ""}};
    EXPECT_TRUE(click(b->gameObject()));
    EXPECT_EQ(menu->opened, 1);
    EXPECT_TRUE(registry::has("Button"));
}

TEST(UiTeardown, CanvasesLeaveTheRegistryWithTheirEngine) {
    {
        input::InputSystem input;
        UISystem ui;
        test::Harness h;
        h.engine().addSystem(&input);
        h.engine().addSystem(&ui);
        h.make("C")->addComponent<Canvas>();
        EXPECT_EQ(Canvas::roots().size(), 1u);
    }
    EXPECT_TRUE(Canvas::roots().empty());
    EXPECT_EQ(eventSystem(), nullptr);
}
