// The feedback components of the run and the rewards: the camera's flight into a run, counting
// labels, the coin counter and the purchase burst, on a headless UI stepped in 1/16 s frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiFixture.h"
#include "game/data/C_API.h"
#include "presentation/CameraFlight.h"
#include "presentation/CoinCounter.h"
#include "presentation/CountUpLabel.h"
#include "presentation/PurchaseBurst.h"

using namespace wf;
using wf::ui::testing::UiTest;

namespace {

long long shownNumber(const ui::Text& t) {
    long long v = -1;
    EXPECT_TRUE(CountUpLabel::LeadingNumber(t.text, v)) << "'" << t.text << "'";
    return v;
}

// Stands in for a full-screen ad over the UI.
struct Cover final : ui::PointerLayer {
    bool pointerModal() const override { return true; }
    bool catchesPointer(Vec2) const override { return true; }
    void layerPointerDown(Vec2) override {}
    void layerPointerUp(Vec2) override {}
};

struct FeedbackTest : UiTest {
    GameObject* root = canvas();

    ui::Text* label(const std::string& name, GameObject* parent) {
        GameObject* go = element(name, parent, {0, 0}, {300, 80});
        auto* t = go->addComponent<ui::Text>();
        t->setNumber(0);
        return t;
    }
};

}  // namespace

// ---- counting labels ---------------------------------------------------------------------------

TEST_F(FeedbackTest, AJumpCountsUpWhileSteadyGrowthAndFallsShowAtOnce) {
    ui::Text* score = label("Score", root);
    auto* count = score->gameObject().addComponent<CountUpLabel>();
    count->Ticks = false;
    // The game writes its true value every frame, as the HUD does.
    auto frame = [&](long long value) {
        score->setNumber(value);
        h.frames(1);
        return shownNumber(*score);
    };
    EXPECT_EQ(frame(303), 303);  // first sight: no count from zero
    EXPECT_EQ(frame(310), 310);  // a frame's growth
    std::vector<long long> seen;
    for (int i = 0; i < 12; ++i) seen.push_back(frame(2305));  // a flip bonus lands
    EXPECT_GT(seen[0], 310);
    EXPECT_LT(seen[0], 2305);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(seen.back(), 2305) << "the count never caught up";
    EXPECT_FALSE(count->counting());
    EXPECT_EQ(frame(0), 0);  // a new run
}

TEST_F(FeedbackTest, APopupValueWrittenOnceStillCountsToItAndRestartsFromZeroWhenShownAgain) {
    GameObject* popup = element("FlipBonus", root, {0, 200}, {500, 120});
    popup->setActive(false);
    ui::Text* value = label("Value", popup);
    auto* count = value->gameObject().addComponent<CountUpLabel>();
    count->FromZeroOnEnable = true;
    count->Ticks = false;

    popup->setActive(true);
    value->setNumber(1000);  // written once, as the flip report does
    h.frames(1);
    const long long first = shownNumber(*value);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 1000);
    h.seconds(1.0);
    EXPECT_EQ(shownNumber(*value), 1000) << "the count took its own number for the game's";

    popup->setActive(false);
    popup->setActive(true);
    value->setNumber(500);
    h.frames(1);
    EXPECT_LT(shownNumber(*value), 500);
    h.seconds(1.0);
    EXPECT_EQ(shownNumber(*value), 500);
}

// ---- the coin counter --------------------------------------------------------------------------

namespace {
struct CoinCounterTest : FeedbackTest {
    GameObject* box = element("Coins", root, {700, 450}, {330, 86});
    GameObject* icon = element("Coin", box, {-120, 0}, {74, 74});
    ui::Text* amount = label("Amount", box);
    GameObject* gainObj = element("Gain", box, {0, -70}, {300, 60});
    ui::Text* gain = gainObj->addComponent<ui::Text>();
    GameObject* card = element("Card", root, {-300, 0}, {900, 800});
    GameObject* layer = element("CoinFlight", root, {0, 0}, {1920, 1080});
    CoinCounter* counter = nullptr;

    CoinCounterTest() {
        // A new player's balance, brought to 300.
        C_API::ConsumeCurrency(C_API::GetCurrency() - 300);
        gainObj->setActive(false);
        box->setActive(false);
        counter = amount->gameObject().addComponent<CoinCounter>();
        counter->Icon = icon;
        counter->Gain = gain;
        counter->FlyFrom = card;
        for (int i = 0; i < 6; ++i) {
            GameObject* c = element("Coin" + std::to_string(i), layer, {0, 0}, {64, 64});
            c->addComponent<ui::Image>();
            c->setActive(false);
            counter->Coins.push_back(c);
        }
        box->setActive(true);
        amount->setNumber(300);
    }
    // The game's own write of the balance on every change, as the session manager does.
    void pay(int coins) {
        if (coins > 0)
            C_API::AddCurrency(coins);
        else
            C_API::ConsumeCurrency(-coins);
        amount->setNumber(C_API::GetCurrency());
    }
    int coinsInFlight() const {
        int n = 0;
        for (auto& c : counter->Coins) n += c && c->activeSelf() ? 1 : 0;
        return n;
    }
};
}  // namespace

TEST_F(CoinCounterTest, CoinsWonFlyIntoTheCounterWhichCountsUpAsTheyLand) {
    pay(400);
    h.frames(1);
    EXPECT_EQ(shownNumber(*amount), 300) << "the balance jumped before any coin landed";
    EXPECT_GT(coinsInFlight(), 0);
    ASSERT_TRUE(gainObj->activeSelf());
    EXPECT_EQ(gain->text, "+400");

    // Every coin in the air lies between the card and the counter's icon.
    const Vec2 from = card->getComponent<ui::RectTransform>()->screenCenter();
    const Vec2 to = icon->getComponent<ui::RectTransform>()->screenCenter();
    for (auto& c : counter->Coins) {
        if (!c->activeSelf()) continue;
        const Vec2 p = c->getComponent<ui::RectTransform>()->screenCenter();
        EXPECT_GT(p.x, std::min(from.x, to.x) - 80);
        EXPECT_LT(p.x, std::max(from.x, to.x) + 80);
    }

    long long last = 300;
    ASSERT_TRUE(h.until(
        [&] {
            const long long v = shownNumber(*amount);
            EXPECT_GE(v, last);
            EXPECT_LE(v, 700);
            last = v;
            return !counter->busy();
        },
        3.0));
    EXPECT_EQ(shownNumber(*amount), 700);
    EXPECT_EQ(coinsInFlight(), 0);
    EXPECT_FALSE(gainObj->activeSelf());
    EXPECT_FLOAT_EQ(icon->transform().localScale().x, 1.0f);
}

TEST_F(CoinCounterTest, SpendingCountsDownAndAnAdOverTheScreenHoldsEverythingUntilItCloses) {
    pay(-200);
    h.frames(1);
    EXPECT_EQ(coinsInFlight(), 0) << "coins spent do not fly in";
    EXPECT_EQ(gain->text, "-200");
    const long long mid = shownNumber(*amount);
    EXPECT_LT(mid, 300);
    EXPECT_GT(mid, 100);
    h.seconds(1.5);
    EXPECT_EQ(shownNumber(*amount), 100);

    Cover ad;
    ui::addPointerLayer(&ad);
    pay(500);  // a reward paid while the ad is still up
    h.seconds(1.0);
    EXPECT_EQ(shownNumber(*amount), 100);
    EXPECT_EQ(coinsInFlight(), 0);
    ui::removePointerLayer(&ad);
    h.frames(1);
    EXPECT_GT(coinsInFlight(), 0);
    h.seconds(2.0);
    EXPECT_EQ(shownNumber(*amount), 600);
    EXPECT_FALSE(counter->busy());
}

// A pool with a coin missing, from the scene or gone while it flies: the flight still ends and
// the next win flies in again (a flight that never ended kept the counter busy for good, and no
// coin flew again).
TEST_F(CoinCounterTest, ACoinMissingFromThePoolStillLetsTheFlightEnd) {
    struct Case {
        const char* name;
        size_t coin;
        bool inFlight;  // gone after the flight began
    };
    for (const Case c : {Case{"missing from the start", 2, false}, Case{"missing last", 5, false},
                         Case{"gone in flight", 3, true}}) {
        SCOPED_TRACE(c.name);
        box->setActive(false);
        C_API::AddCurrency(300 - C_API::GetCurrency());
        box->setActive(true);
        GameObject* gone = counter->Coins[c.coin].get();
        ASSERT_NE(gone, nullptr);
        if (!c.inFlight) GameObject::destroyImmediate(gone);
        pay(400);
        h.frames(2);
        if (c.inFlight) GameObject::destroyImmediate(gone);
        EXPECT_TRUE(h.until([&] { return !counter->busy(); }, 3.0)) << "the flight never ends";
        EXPECT_EQ(shownNumber(*amount), 700);

        pay(100);
        h.frames(2);
        EXPECT_GT(coinsInFlight(), 0) << "the next win flies no coins";
        EXPECT_TRUE(h.until([&] { return !counter->busy(); }, 3.0));
        EXPECT_EQ(shownNumber(*amount), 800);
        // The pool for the next case.
        GameObject* coin = element("Coin" + std::to_string(c.coin), layer, {0, 0}, {64, 64});
        coin->addComponent<ui::Image>();
        coin->setActive(false);
        counter->Coins[c.coin] = coin;
    }
}

TEST_F(CoinCounterTest, AHiddenCounterShowsTheBalanceWhenItComesBack) {
    box->setActive(false);
    pay(250);
    box->setActive(true);
    h.frames(1);
    EXPECT_EQ(shownNumber(*amount), 550);
    EXPECT_FALSE(counter->busy());
}

// ---- the camera's flight
// -------------------------------------------------------------------------

namespace {
struct CameraFlightTest : FeedbackTest {
    GameObject* rig = h.make("CameraRig");
    GameObject* pivot = h.make("Flight", rig);
    GameObject* view = h.make("Camera", pivot);
    CameraFlight* flight = pivot->addComponent<CameraFlight>();

    CameraFlightTest() {
        rig->transform().setPosition({0, 6, -9});
        rig->transform().setEulerAngles({20, 0, 0});
        flight->View = view;
        flight->Duration = 1.0f;
        // The menu view: in front of the vehicle, looking back at it.
        view->transform().setLocalPosition({0, -3, 18});
        view->transform().setLocalEulerAngles({10, 180, 0});
    }
    void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }
};
}  // namespace

TEST(CameraFlightEase, EasesInAndOutThroughTheMiddle) {
    const struct {
        float t, expected;  // cubic in-out, worked out by hand
    } cases[] = {{0, 0}, {0.25f, 0.0625f}, {0.5f, 0.5f}, {0.75f, 0.9375f}, {1, 1}, {1.5f, 1}};
    for (auto c : cases) EXPECT_NEAR(CameraFlight::Ease(c.t), c.expected, 1e-6f) << c.t;
}

TEST_F(CameraFlightTest, TheViewLeavesTheMenuPoseAndArrivesWhereTheMovingRigIs) {
    const Vec3 menu = view->transform().position();
    flight->Begin();
    // The chase takes over the camera's own pose at once.
    view->transform().setLocalPosition(Vec3::zero());
    view->transform().setLocalRotation(Quat{});
    h.frames(1);
    EXPECT_LT(distance(view->transform().position(), menu), 0.5f) << "a cut, not a flight";
    h.seconds(0.45);
    const Vec3 mid = view->transform().position();
    EXPECT_GT(distance(mid, menu), 1.0f);
    EXPECT_GT(distance(mid, rig->transform().position()), 1.0f);
    rig->transform().setPosition({0, 6, -4});  // the rig chases the vehicle meanwhile
    h.seconds(0.7);
    EXPECT_FALSE(flight->flying());
    expectNear(view->transform().position(), {0, 6, -4});
    expectNear(pivot->transform().localPosition(), Vec3::zero());
    const Quat r = pivot->transform().localRotation();
    EXPECT_NEAR(std::fabs(r.w), 1.0f, 1e-5f);
}

TEST_F(CameraFlightTest, AroundTheVehicleItSwingsRoundRatherThanThroughIt) {
    GameObject* car = h.make("Car");
    car->transform().setPosition({0, 1, 0});
    // Menu view 9 m in front of the car, the rig 9 m behind: a straight line runs through it.
    view->transform().setPosition({0, 4, 9});
    flight->Begin(car);
    view->transform().setLocalPosition(Vec3::zero());
    float closest = 1e9f;
    for (int i = 0; i < 20; ++i) {
        h.frames(1);
        const Vec3 d = view->transform().position() - car->transform().position();
        closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
    }
    EXPECT_GT(closest, 8.0f);
    expectNear(view->transform().position(), rig->transform().position());
}

// ---- the purchase burst
// --------------------------------------------------------------------------

TEST_F(FeedbackTest, APurchasePopsTheItemWithSparksAndPutsItBackExactly) {
    GameObject* garage = element("Garage", root, {0, 0}, {1920, 1080});
    GameObject* item = element("UpgradeEngine", garage, {300, -200}, {260, 120});
    item->transform().setLocalScale({0.9f, 0.9f, 1});
    GameObject* layer = element("PurchaseBurst", garage, {0, 0}, {1920, 1080});
    garage->setActive(false);
    auto* burst = layer->addComponent<PurchaseBurst>();
    for (int i = 0; i < 8; ++i) {
        GameObject* s = element("Spark" + std::to_string(i), layer, {0, 0}, {24, 24});
        s->addComponent<ui::Image>();
        s->setActive(false);
        burst->Sparks.push_back(s);
    }

    PurchaseBurst::Celebrate(item);  // no garage on screen: nothing
    h.frames(2);
    EXPECT_FLOAT_EQ(item->transform().localScale().x, 0.9f);

    garage->setActive(true);
    PurchaseBurst::Celebrate(item);
    h.frames(3);
    EXPECT_GT(item->transform().localScale().x, 0.95f);
    const Vec2 centre = item->getComponent<ui::RectTransform>()->screenCenter();
    for (auto& s : burst->Sparks) {
        ASSERT_TRUE(s->activeSelf());
        EXPECT_GT((s->getComponent<ui::RectTransform>()->screenCenter() - centre).length(), 20.0f);
    }
    h.seconds(1.0);
    EXPECT_FALSE(burst->playing());
    EXPECT_FLOAT_EQ(item->transform().localScale().x, 0.9f);
    for (auto& s : burst->Sparks) EXPECT_FALSE(s->activeSelf());
}
