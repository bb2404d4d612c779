// The whole game headless, with the quit question asked over each popup of the main menu while
// it comes in: the question stops game time, and what the popup shows must not stand half drawn
// behind it (a panel stuck on its way in, buttons still at no size); nor may a pause made under
// the question keep the game stopped once both are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "BootedGame.h"
#include "Harness.h"
#include "ads/AdManager.h"
#include "ads/ToastHandler.h"
#include "app/Game.h"
#include "app/Runtime.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/Pausepage.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/AppState.h"
#include "platform/net/Image.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/detail/ImGuiLayer.h"
#include "platform/services/detail/AdOverlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "promo/ExitPopUp.h"
#include "promo/MenuAdPage.h"
#include "retention/CoinsAddedPopUp.h"
#include "retention/DailyGiftPage.h"
#include "retention/GiftBoxPopUp.h"
#include "retention/OfflineEarningsPage.h"
#include "retention/RatePage.h"
#include "retention/SharePage.h"
#include "retention/WatchToUnlockPopUp.h"

namespace wf {
namespace {

// Where everything below a popup stands: local position, scale and anchored position.
using Pose = std::map<std::string, std::array<float, 8>>;

// Walks the tree from t and stores eight numbers per object: three of position, three of scale,
// two of anchored position. Keys are name paths such as "Page/Panel/Button", so siblings with
// equal names share one key and the last one visited is kept. An inactive object is left out with
// everything below it, which means that a part can be present in one sample and absent from
// another.
void poseOf(Transform& t, const std::string& path, Pose& out) {
    if (!t.gameObject().activeInHierarchy()) return;
    const Vec3 p = t.localPosition(), s = t.localScale();
    Vec2 a;
    if (auto* rt = t.gameObject().getComponent<ui::RectTransform>()) a = rt->anchoredPosition;
    out[path] = {p.x, p.y, p.z, s.x, s.y, s.z, a.x, a.y};
    for (size_t i = 0; i < t.childCount(); ++i)
        poseOf(*t.child(i), path + "/" + t.child(i)->gameObject().name(), out);
}

// One component differing by more than 0.001 is enough: a shift of 0.002 counts as movement,
// 0.0005 as standing still. This keeps rounding noise from looking like an entrance.
bool moved(const std::array<float, 8>& a, const std::array<float, 8>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-3f) return true;
    return false;
}

// Boots the whole game for each test and takes it down afterwards, using a data folder of the
// test's own. The tests can rely on the main menu being in and on the quit question and ad manager
// existing, because SetUp fails before the test body runs otherwise.
struct QuestionOverPopups : ::testing::Test, test::BootedGame {
    test::TempDir data{"wf-question"};

    void SetUp() override {
        app::Options o;
        o.adSimFile = test::writeQuietAdSim(data.path());
        o.dataDir = data.str();
        o.offline = true;
        o.headless = true;
        ASSERT_TRUE(start(o));
        // Steps one frame at a time and stops as soon as the game manager exists. The cap of 600
        // frames turns a boot that never gets there into a failed assertion instead of an endless
        // loop.
        for (int i = 0; i < 600 && !C_GameManager::Instance(); ++i) engine->runFrames(1);
        ASSERT_NE(C_GameManager::Instance(), nullptr);
        engine->runSeconds(2.0);  // the main menu is in
        ASSERT_NE(ExitPopUp::instance, nullptr);
        ASSERT_NE(AdManager::instance, nullptr);
    }
    void TearDown() override {
        // Runs even after a fatal assertion, which may have left the window unfocused or the time
        // scale at 0, so both are put back before the game stops.
        input::resetAppState();
        time::setTimeScale(1.0f);
        stop();
    }
};

TEST_F(QuestionOverPopups, WhatAPopupShowsComesInWhileTheQuestionStopsTheGame) {
    // A reference, so the change below lands in the live configuration that the pages read.
    Ad_Configs& cfg = AdManager::instance->Configs();
    cfg.SharePopDesign = 1;
    auto picture = std::make_shared<net::Image>();
    picture->width = picture->height = 4;
    // Four bytes for each of 4 x 4 pixels, 64 in all. The picture is made here because the game
    // was started offline.
    picture->pixels.assign(4 * 4 * 4, 255);
    AdManager::instance->MenuAdTexture = picture;
    // Matches the settle time of the menu ad's case: 0.5 there plus the common 0.1 puts the
    // question just after this delay has passed.
    AdManager::instance->menuAdDelay = 0.5f;
    struct Case {
        const char* name;
        std::function<GameObject*()> open;
        float settle;  // s of game time before the question (the menu ad waits for its delay)
    };
    // Each entry opens one popup and returns the object whose tree is sampled. The lambdas run
    // inside the loop, one at a time, so building the table opens nothing.
    const Case cases[] = {
        {"daily gift",
         [] {
             DailyGiftPage::Instance->Open();
             return &DailyGiftPage::Instance->gameObject();
         },
         0},
        {"offline earnings",
         [] {
             OfflineEarningsPage::Instance->Open(3);
             return &OfflineEarningsPage::Instance->gameObject();
         },
         0},
        {"gift box",
         [] {
             GiftBoxPopUp::instance->Open();
             return &GiftBoxPopUp::instance->gameObject();
         },
         0},
        {"coins added",
         [] {
             CoinsAddedPopUp::instance->Open(100, AdManagerEnums::RewardDescType::Gift);
             return &CoinsAddedPopUp::instance->gameObject();
         },
         0},
        {"rate",
         [] {
             RatePage::instance->Open();
             return &RatePage::instance->gameObject();
         },
         0},
        {"share",
         [] {
             SharePage::instance->Open();
             return &SharePage::instance->gameObject();
         },
         0},
        {"menu ad",
         [] {
             MenuAdPage::instance->Open();
             return &MenuAdPage::instance->gameObject();
         },
         0.5f},
        {"more games",
         [picture] {
             Transform* at = C_GameManager::Instance()->mainMenu->transform().find("MoreGames");
             // The cast gives this return the same type as the one at the end; a lambda with a
             // deduced return type needs them to agree. The null is caught by the assertion after
             // open().
             if (!at) return static_cast<GameObject*>(nullptr);
             GameObject* panel = &at->gameObject();
             AdManager::instance->Configs().MgImgLinkList = {"https://example.org/mg1.png"};
             AdManager::instance->MgImgList = {picture};
             // Hidden first, so that the next call is a real change from hidden to shown even if
             // the menu already had the panel up.
             panel->setActive(false);
             panel->setActive(true);  // each showing picks its picture and pops in
             return panel;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* popup = c.open();
        ASSERT_NE(popup, nullptr);
        // Only a tenth of a second for most popups, so that the question arrives while the
        // entrance is still under way. A longer wait would let the entrance finish and leave
        // nothing to test.
        engine->runSeconds(c.settle + 0.1);
        ASSERT_TRUE(popup->activeInHierarchy());
        ExitPopUp::instance->OpenPopUp();
        ASSERT_EQ(time::timeScale(), 0.0f);
        // Three samples of the same tree: one frame into the question, four seconds later with the
        // question still up, and four seconds after it was answered. The first two show whether a
        // part moved behind the question, the last two whether it moved afterwards.
        Pose asking, asked, answered;
        engine->runFrames(1);
        poseOf(popup->transform(), popup->name(), asking);
        engine->runSeconds(4.0);  // longer than any entrance
        poseOf(popup->transform(), popup->name(), asked);
        ExitPopUp::instance->NoClick();
        // Game time must be running again before the last sample, or a stuck part would look
        // finished merely because nothing could move it.
        ASSERT_EQ(time::timeScale(), 1.0f);
        engine->runSeconds(4.0);
        poseOf(popup->transform(), popup->name(), answered);
        // Stood still all through the question, then moved on: it was stuck behind it. (A
        // pulse moves all along and passes; an entrance that ends during the question too.)
        for (const auto& [path, pose] : asked) {
            auto before = asking.find(path), after = answered.find(path);
            // A part needs all three samples to be judged; one that appeared or vanished in
            // between is passed over.
            if (before == asking.end() || after == answered.end()) continue;
            // Take a button's scale over the three samples. 0.3, 0.3, 1.0 fails, as it waited for
            // the answer. 0.3, 1.0, 1.0 passes, as it came in behind the question, and 1.0, 1.0,
            // 1.0 passes, as it was in place from the start.
            EXPECT_FALSE(!moved(before->second, pose) && moved(pose, after->second))
                << path << " stood still while the question was up and came in after it";
        }
        // Closed before the next case, so that one popup does not stand behind the next.
        popup->setActive(false);
    }
}

// The window's close button asks the question during a run, and the window then loses focus,
// which pauses a run. Answering no and resuming must leave the run going.
TEST_F(QuestionOverPopups, APauseAfterTheQuestionDuringARunResumesARunningGame) {
    C_GameManager& gm = *C_GameManager::Instance();
    gm.StartGame();
    engine->runSeconds(0.5);
    ASSERT_TRUE(gm.gameStarted);
    Pausepage* pause = findObjectOfType<Pausepage>();
    ASSERT_NE(pause, nullptr);

    ExitPopUp::instance->OpenPopUp();
    // Focus is lost while the question is still up, so the question and a pause can both hold the
    // game at once. The two frames let the game react before focus returns.
    input::setWindowFocused(false);
    engine->runFrames(2);
    input::setWindowFocused(true);
    ExitPopUp::instance->NoClick();
    engine->runFrames(2);
    // Either outcome is accepted here: the focus loss may have paused the run or not. What counts
    // is that, once any pause is resumed, no stop remains.
    if (pause->isPaused()) pause->Resumebuttonclicked();
    engine->runFrames(2);
    EXPECT_FALSE(pause->isPaused());
    EXPECT_EQ(time::timeScale(), 1.0f)
        << "the run stays stopped with nothing on screen to start it";
    // Checks the clock itself as well as the scale: game time has to advance over the next half
    // second.
    const double t = time::gameTime();
    engine->runSeconds(0.5);
    EXPECT_GT(time::gameTime(), t);
}

// ---- what the ad layer lays over a screen ----------------------------------------------------

bool overlaps(const ui::Rect& a, const ui::Rect& b) {
    // Rectangles must share more than one unit on both axes, so neighbours that touch or round
    // into each other do not count. With a from 0 to 100, a b starting at 99.5 is clear, since
    // 99.5 is not below 99, while one starting at 98 overlaps if the other axis does too.
    return a.xMin() < b.xMax() - 1 && b.xMin() < a.xMax() - 1 && a.yMin() < b.yMax() - 1 &&
           b.yMin() < a.yMax() - 1;
}

ui::Rect rectOf(GameObject& go) {
    // Needs an object with a RectTransform; there is no check for one. The result is in screen
    // coordinates, so objects from different parents can be compared.
    return go.getComponent<ui::RectTransform>()->screenRect();
}

bool under(GameObject& go, GameObject* panel) {
    // Climbs from the object itself to the root, so a panel counts as being under itself.
    for (Transform* t = &go.transform(); t; t = t->parent())
        if (&t->gameObject() == panel) return true;
    return false;
}

std::vector<ui::Button*> buttonsOf(GameObject* panel) {
    std::vector<ui::Button*> out;
    // Searches all buttons and keeps those that can be pressed now: shown, interactable and inside
    // the panel. A greyed-out button is therefore not protected from being covered.
    for (ui::Button* b : findObjectsOfType<ui::Button>()) {
        GameObject& go = b->gameObject();
        if (go.activeInHierarchy() && b->isInteractable() && under(go, panel)) out.push_back(b);
    }
    return out;
}

// The labels a player reads: shown, with something written in them.
std::vector<ui::Text*> labelsOf(GameObject* panel) {
    std::vector<ui::Text*> out;
    for (ui::Text* t : findObjectsOfType<ui::Text>()) {
        GameObject& go = t->gameObject();
        if (go.activeInHierarchy() && t->enabled() && !t->text.empty() && under(go, panel))
            out.push_back(t);
    }
    return out;
}

std::string at(Vec2 size) {
    // Builds the tail of a failure message, for example " at 1280x720", so that a failed check
    // names the window size it happened at.
    return " at " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
}

// Shapes from nearly square (1280 x 1024, a ratio of 1.25) to very wide (2560 x 1080, about 2.37),
// with a small 800 x 600 window for tight space.
const Vec2 kWindowSizes[] = {{1280, 720},  {1920, 1080}, {1024, 768},
                             {1280, 1024}, {2560, 1080}, {800, 600}};

// The ad layer's toast keeps clear of the buttons of the screen under it and of its title; no
// two buttons of a screen overlap; the more-games panel's close on the main menu is one of them.
TEST_F(QuestionOverPopups, WhatShowsOverAScreenCoversNoneOfItsButtons) {
    C_GameManager& gm = *C_GameManager::Instance();
    auto picture = std::make_shared<net::Image>();
    picture->width = picture->height = 4;
    picture->pixels.assign(4 * 4 * 4, 255);
    // Given a picture and one matching link below, so that this panel has something to show and
    // its close button takes part in the overlap checks.
    Transform* more = gm.mainMenu->transform().find("MoreGames");
    ASSERT_NE(more, nullptr);
    AdManager::instance->Configs().MgImgLinkList = {"https://example.org/mg1.png"};
    AdManager::instance->MgImgList = {picture};
    ASSERT_NE(ToastHandler::Instance, nullptr);
    struct Case {
        const char* name;
        GameObject* panel;
        const char* title;  // its label that a toast must leave readable; null: none
    } cases[] = {{"main menu", gm.mainMenu.get(), nullptr},
                 {"garage", gm.vehicleSelectMenu.get(), "Plane 1"},  // the vehicle's name
                 {"result", gm.finishMenu.get(), "RUN RESULTS"}};
    for (const Case& c : cases) {
        // Leaves exactly one of the three screens active, so buttons and labels are judged against
        // their own screen.
        for (GameObject* p : {gm.mainMenu.get(), gm.vehicleSelectMenu.get(), gm.finishMenu.get()})
            p->setActive(p == c.panel);
        if (c.panel == gm.mainMenu.get()) {
            // Shown anew once the menu is active, so that it comes up with the picture set above.
            more->gameObject().setActive(false);
            more->gameObject().setActive(true);
        }
        engine->runSeconds(2.0);
        // A long message on purpose: it has to fit in the toast as well as leave the screen's
        // buttons free.
        ToastHandler::Instance->ShowToast("Replay saved to /home/player/replays/a-long-name.wfr");
        engine->runSeconds(0.8);  // its pop-in done, well before it hides
        GameObject& toast = ToastHandler::Instance->gameObject();
        ASSERT_TRUE(toast.activeInHierarchy());
        ui::Text& words = *ToastHandler::Instance->ToastTxt;
        const Vec2 box = words.getComponent<ui::RectTransform>()->rect().size();
        // Measures the text's height when wrapped to the width of its box. That height must fit
        // the box; the check for more than zero makes sure that there was text to measure.
        const Vec2 used = words.measure(box.x);
        EXPECT_GT(used.y, 0.0f);
        EXPECT_LE(used.y, box.y) << "the message runs out of the toast";
        for (Vec2 size : kWindowSizes) {
            render::detail::setScreenSize(int(size.x), int(size.y));
            // One frame lets the layout follow the new window size before any rectangle is read.
            engine->runFrames(1);
            if (c.title) {
                ui::Text* title = nullptr;
                for (ui::Text* t : labelsOf(c.panel))
                    if (t->text == c.title) title = t;
                ASSERT_NE(title, nullptr) << c.name << " shows no " << c.title;
                EXPECT_FALSE(overlaps(rectOf(title->gameObject()), rectOf(toast)))
                    << c.name << ": its title under the toast" << at(size);
            }
            const std::vector<ui::Button*> buttons = buttonsOf(c.panel);
            // Without this, a screen with no buttons would pass, as the loop below would have
            // nothing to check.
            ASSERT_FALSE(buttons.empty());
            for (ui::Button* b : buttons) {
                SCOPED_TRACE(std::string(c.name) + "/" + b->gameObject().name() + at(size));
                const ui::Rect r = rectOf(b->gameObject());
                EXPECT_FALSE(overlaps(r, rectOf(toast))) << "under the toast";
                for (ui::Button* o : buttons) {
                    if (o == b) continue;
                    // A button nested in another lies over it by design, so such pairs are exempt.
                    // Both parent chains are climbed, because either of the two may be the outer
                    // one.
                    bool related = false;
                    for (Transform* t = o->transform().parent(); t; t = t->parent())
                        related = related || &t->gameObject() == &b->gameObject();
                    for (Transform* t = b->transform().parent(); t; t = t->parent())
                        related = related || &t->gameObject() == &o->gameObject();
                    EXPECT_FALSE(!related && overlaps(r, rectOf(o->gameObject())))
                        << "overlaps " << o->gameObject().name();
                }
            }
        }
    }
    // Back to the usual size, so that later tests do not start with the last small window.
    render::detail::setScreenSize(1920, 1080);
}

// Everything under `root` in the order it is drawn (a parent before its children).
void inDrawOrder(Transform& t, std::vector<GameObject*>& out) {
    // Lists a parent, then each child with its whole subtree: A holding B and D, with C inside B,
    // gives A, B, C, D. Anything further along the list is drawn over what comes before it, and
    // hidden branches are left out because they draw nothing.
    if (!t.gameObject().activeInHierarchy()) return;
    out.push_back(&t.gameObject());
    for (size_t i = 0; i < t.childCount(); ++i) inDrawOrder(*t.child(i), out);
}

// The coin balance stays in sight on every screen that shows it: nothing the screen draws after
// it lies over it, at any window shape.
TEST_F(QuestionOverPopups, TheCoinBalanceIsInSightOnEveryScreenAtEveryWindowShape) {
    C_GameManager& gm = *C_GameManager::Instance();
    for (GameObject* panel : {gm.mainMenu.get(), gm.vehicleSelectMenu.get(), gm.finishMenu.get()}) {
        for (GameObject* p : {gm.mainMenu.get(), gm.vehicleSelectMenu.get(), gm.finishMenu.get()})
            p->setActive(p == panel);
        engine->runSeconds(2.0);  // every entrance done
        for (Vec2 size : kWindowSizes) {
            render::detail::setScreenSize(int(size.x), int(size.y));
            engine->runFrames(1);
            std::vector<GameObject*> drawn;
            // Collected again for every window size, after the frame that applies the size.
            inDrawOrder(panel->transform(), drawn);
            int balances = 0;
            for (const Ref<ui::Text>& cash : gm.cashText) {
                // The manager's list holds balance labels from several screens; those that are
                // empty, hidden or on another screen are skipped.
                if (!cash || !cash->gameObject().activeInHierarchy() ||
                    !under(cash->gameObject(), panel))
                    continue;
                ++balances;
                const auto mine = std::find(drawn.begin(), drawn.end(), &cash->gameObject());
                ASSERT_NE(mine, drawn.end());
                // Starts just after the label, since only what is drawn later can cover it.
                for (auto later = mine + 1; later != drawn.end(); ++later) {
                    auto* picture = (*later)->getComponent<ui::Image>();
                    // Only an enabled image with some opacity can hide the label. Invisible ones
                    // may lie across it freely.
                    if (!picture || !picture->enabled() || picture->color.a <= 0.0f) continue;
                    EXPECT_FALSE(overlaps(rectOf(cash->gameObject()), rectOf(**later)))
                        << panel->name() << ": the coin balance under " << (*later)->name()
                        << at(size);
                }
            }
            // At least one balance must have been examined, or the loop above would pass without
            // checking anything.
            EXPECT_GT(balances, 0) << panel->name() << " shows no coin balance";
        }
    }
    render::detail::setScreenSize(1920, 1080);
}

// A banner takes the bottom strip of the window over every page the remote configuration lets
// it show on: what those screens and their popups show, buttons and labels, stays above it.
TEST_F(QuestionOverPopups, WhatABannerPageShowsStaysClearOfTheBanner) {
    C_GameManager& gm = *C_GameManager::Instance();
    struct Case {
        const char* name;
        std::function<GameObject*()> open;
    };
    // Makes an opener for a full screen: calling the result shows that screen, hides the other
    // three and returns it. Nothing switches until the loop calls it.
    auto panel = [&gm](GameObject* shown) {
        return [&gm, shown] {
            for (GameObject* p : {gm.mainMenu.get(), gm.vehicleSelectMenu.get(),
                                  gm.sceneSelectMenu.get(), gm.finishMenu.get()})
                p->setActive(p == shown);
            return shown;
        };
    };
    // Makes an opener for a popup, which runs the given call and returns the page. The page is
    // held by reference and looked up while the table is built, so every popup must already exist
    // by then.
    auto popup = [](auto open, GameObject& page) {
        return [open, &page] {
            open();
            return &page;
        };
    };
    const Case cases[] = {
        {"main menu", panel(gm.mainMenu.get())},
        {"garage", panel(gm.vehicleSelectMenu.get())},
        {"themes", panel(gm.sceneSelectMenu.get())},
        {"result", panel(gm.finishMenu.get())},
        {"settings",
         [&gm] {
             gm.Opensettingspage();
             return gm.Settingspage.get();
         }},
        {"daily gift",
         popup([] { DailyGiftPage::Instance->Open(); }, DailyGiftPage::Instance->gameObject())},
        {"offline earnings", popup([] { OfflineEarningsPage::Instance->Open(3); },
                                   OfflineEarningsPage::Instance->gameObject())},
        {"gift box",
         popup([] { GiftBoxPopUp::instance->Open(); }, GiftBoxPopUp::instance->gameObject())},
        {"coins added",
         popup([] { CoinsAddedPopUp::instance->Open(100, AdManagerEnums::RewardDescType::Gift); },
               CoinsAddedPopUp::instance->gameObject())},
        {"rate", popup([] { RatePage::instance->Open(); }, RatePage::instance->gameObject())},
        {"share", popup([] { SharePage::instance->Open(); }, SharePage::instance->gameObject())},
        {"watch to unlock", popup([] { WatchToUnlockPopUp::instance->Open(); },
                                  WatchToUnlockPopUp::instance->gameObject())},
    };
    for (const Case& c : cases) {
        GameObject* shown = c.open();
        ASSERT_NE(shown, nullptr) << c.name;
        // Three seconds, so that positions are read at rest and not halfway through an entrance.
        engine->runSeconds(3.0);  // every entrance done
        ASSERT_TRUE(shown->activeInHierarchy()) << c.name << " did not open";
        for (Vec2 size : kWindowSizes) {
            render::detail::setScreenSize(int(size.x), int(size.y));
            engine->runFrames(1);
            // Asked for again at each window size, as the strip is worked out from the width and
            // height.
            const services::detail::OverlayRect strip =
                services::detail::bannerRect(int(size.x), int(size.y));
            // Turns two corners into a position and a size: x0 = 200 and x1 = 900 give a width of
            // 700. Passing the corners straight on would make the strip far too large.
            const ui::Rect banner{strip.x0, strip.y0, strip.x1 - strip.x0, strip.y1 - strip.y0};
            for (ui::Button* b : buttonsOf(shown))
                EXPECT_FALSE(overlaps(rectOf(b->gameObject()), banner))
                    << c.name << "/" << b->gameObject().name() << " under the banner" << at(size);
            for (ui::Text* t : labelsOf(shown))
                EXPECT_FALSE(overlaps(rectOf(t->gameObject()), banner))
                    << c.name << "/" << t->transform().parent()->gameObject().name() << "/"
                    << t->gameObject().name() << " \"" << t->text << "\" under the banner"
                    << at(size);
        }
        // The normal size comes back before the page is closed, so the next one opens and plays
        // its entrance in a normal window.
        render::detail::setScreenSize(1920, 1080);
        if (shown == gm.Settingspage.get()) shown->setActive(false);
        // Closes the popup that was just checked. The four full screens are not in this list,
        // because the next panel opener switches them.
        for (GameObject* page :
             {&DailyGiftPage::Instance->gameObject(), &OfflineEarningsPage::Instance->gameObject(),
              &GiftBoxPopUp::instance->gameObject(), &CoinsAddedPopUp::instance->gameObject(),
              &RatePage::instance->gameObject(), &SharePage::instance->gameObject(),
              &WatchToUnlockPopUp::instance->gameObject()})
            if (page == shown) page->setActive(false);
    }
}

}  // namespace
}  // namespace wf
