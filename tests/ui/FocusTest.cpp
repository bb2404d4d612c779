// The keyboard focus among buttons: where the arrows take it, and when the game has the keys.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/Focus.h"

using namespace wf;
using namespace wf::ui;
using wf::ui::testing::UiTest;

namespace {

struct FocusTest : UiTest {
    FocusTest() {
        root = canvas();
        focus::clear();
        focus::setBlocker(nullptr);
    }
    ~FocusTest() override {
        focus::clear();
        focus::setBlocker(nullptr);
    }
    // A button that does something (only those take the focus), `pos` from the canvas centre.
    Button* add(const std::string& name, Vec2 pos, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
        Button* b = button(name, root, pos, size);
        b->getComponent<RectTransform>()->pivot = pivot;
        b->onClick.addListener([this, name] { clicked = name; });
        return b;
    }
    void key(input::Key k) {
        script().pressKey(k);
        h.frames(1);
    }
    std::string focusedName() {
        GameObject* f = focus::focused();
        return f ? f->name() : "<none>";
    }
    GameObject* root = nullptr;
    std::string clicked;
};

TEST_F(FocusTest, TheArrowsWalkAScreenAsItIsLaidOut) {
    // A garage-like screen: a row of cards along the bottom (pivot at their feet, so the focus
    // scale lifts the focused one), an arrow above them, a gear in the top-right corner, a big
    // button on the left and a promotion button below the gear.
    add("Card0", {-300, -440}, {190, 130}, {0.5f, 0});
    add("Card1", {-100, -440}, {180, 120}, {0.5f, 0});
    add("Card2", {100, -440}, {180, 120}, {0.5f, 0});
    add("Arrow", {150, -240}, {100, 100});
    add("Gear", {800, 450}, {110, 110});
    add("Play", {-600, 250}, {180, 120});
    add("Promo", {650, 0}, {180, 100});
    h.frames(1);
    struct Step {
        input::Key key;
        const char* expected;
    } steps[] = {
        {input::Key::Return, "Card0"},  // the first key shows the largest
        {input::Key::Right, "Card1"},
        {input::Key::Down, "Card1"},  // nothing below: the lifted neighbours are not "below"
        {input::Key::Right, "Card2"},
        {input::Key::Up, "Arrow"},
        {input::Key::Right, "Promo"},
        {input::Key::Up, "Gear"},
        // Play lies along the way to the left; the closer Promo lies mostly below.
        {input::Key::Left, "Play"},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(focusedName(), s.expected) << "after " << static_cast<int>(s.key);
    }
    key(input::Key::Return);
    EXPECT_EQ(clicked, "Play");
}

TEST_F(FocusTest, DownFromAWideRowReachesTheSmallButtonsJustBelowItsEnds) {
    // A settings page: a wide row, a volume row of "-" and "+" at its ends, another wide row.
    add("Sound", {0, 200}, {520, 84});
    add("Minus", {-212, 96}, {96, 70});
    add("Plus", {212, 96}, {96, 70});
    add("Quality", {0, -8}, {520, 84});
    h.frames(1);
    const std::pair<input::Key, const char*> steps[] = {
        {input::Key::Return, "Sound"}, {input::Key::Down, "Minus"}, {input::Key::Right, "Plus"},
        {input::Key::Down, "Quality"}, {input::Key::Up, "Minus"},   {input::Key::Up, "Sound"},
    };
    for (const auto& [k, expected] : steps) {
        key(k);
        EXPECT_EQ(focusedName(), expected) << "after " << static_cast<int>(k);
    }
}

TEST_F(FocusTest, TheFirstKeyShowsTheMainActionAndAmongEqualsTheFirstInReadingOrder) {
    // A quit question: "Yes" a little larger mid-bounce of its pop-in, "No" on its left.
    add("Yes", {230, 0}, {420, 126});
    add("No", {-230, 0}, {400, 120});
    h.frames(1);
    key(input::Key::Return);
    EXPECT_EQ(focusedName(), "No");
    EXPECT_EQ(clicked, "") << "the first key only shows the focus";

    // A clearly larger button is the screen's main action wherever it sits.
    focus::clear();
    add("Play", {300, -300}, {520, 160});
    h.frames(1);
    key(input::Key::Down);
    EXPECT_EQ(focusedName(), "Play");
}

TEST_F(FocusTest, ASiblingThatTakesTheFocusedButtonsPlaceTakesTheFocus) {
    // BUY turns into SELECT where it stood; a button of another panel at the same spot is not
    // its replacement.
    GameObject* offer = element("Offer", root, {0, 0}, {1920, 1080});
    GameObject* other = element("Other", root, {0, 0}, {1920, 1080});
    auto child = [&](GameObject* parent, const std::string& name, bool active) {
        Button* b = button(name, parent, {0, -300}, {420, 120});
        b->onClick.addListener([this, name] { clicked = name; });
        b->gameObject().setActive(active);
        return &b->gameObject();
    };
    GameObject* buy = child(offer, "Buy", true);
    GameObject* select = child(offer, "Select", false);
    GameObject* elsewhere = child(other, "Elsewhere", false);
    buy->getComponent<Button>()->onClick.addListener([&] {
        buy->setActive(false);
        select->setActive(true);
    });
    h.frames(1);
    key(input::Key::Return);
    ASSERT_EQ(focusedName(), "Buy");
    key(input::Key::Return);
    h.frames(2);
    EXPECT_EQ(focusedName(), "Select");
    key(input::Key::Return);
    EXPECT_EQ(clicked, "Select") << "a second press goes on with the new button";

    // The panel closes and another one opens on the same spot: nothing follows.
    select->setActive(false);
    elsewhere->setActive(true);
    h.frames(2);
    EXPECT_EQ(focusedName(), "<none>");
}

TEST_F(FocusTest, AButtonOffScreenTakesNoFocus) {
    // A menu's big button frozen mid-slide, its centre left of the screen.
    add("Sliding", {-1100, 0}, {600, 200});
    add("Close", {0, 0}, {200, 100});
    h.frames(1);
    key(input::Key::Return);
    EXPECT_EQ(focusedName(), "Close");
    key(input::Key::Left);
    EXPECT_EQ(focusedName(), "Close");
}

TEST_F(FocusTest, ARunsPedalHasTheKeysFromItsPopInUntilSomethingCoversIt) {
    add("Menu", {0, 200}, {300, 120});
    Button* pedal = add("Pedal", {700, -350}, {250, 300});
    focus::setBlocker(&pedal->gameObject());
    pedal->gameObject().setActive(false);
    h.frames(1);
    key(input::Key::Return);
    ASSERT_EQ(focusedName(), "Menu") << "no pedal on screen: the menu has the keys";

    // The pedal pops in from nothing: a tap at its centre reaches nothing yet, and still the
    // keys are the run's, and the menu's focus goes out.
    pedal->gameObject().setActive(true);
    pedal->transform().setLocalScale({0, 0, 1});
    h.frames(1);
    key(input::Key::Down);
    EXPECT_EQ(focusedName(), "<none>");
    key(input::Key::Return);
    EXPECT_EQ(clicked, "");
    pedal->transform().setLocalScale({1, 1, 1});
    key(input::Key::Return);
    EXPECT_EQ(focusedName(), "<none>");

    // A popup over the pedal (a pause screen) takes the keys back.
    image("Cover", root, {0, 0}, {1920, 1080})->raycastTarget = true;
    add("Resume", {0, 0}, {300, 120});
    h.frames(1);
    key(input::Key::Return);
    EXPECT_EQ(focusedName(), "Resume");
}

}  // namespace
