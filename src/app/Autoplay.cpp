/*
 * Plays a set number of runs by itself, mostly through simulated input with direct calls as a
 * fallback, and reports what each run did and paid. lateFrame drives it: an ad on screen comes
 * first, then popups, and only then does the state machine advance, from the menu through shop,
 * drive, flight and result to the payout and back to the menu. current_ gathers one run's figures
 * and is copied into records_ once the next scene's manager appears. When enough runs are recorded
 * it leaves through the exit question, and finish checks the coin arithmetic and returns 0 or 1.
 */
#include "app/Autoplay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "ads/SocialBtnsController.h"
#include "game/data/C_API.h"
#include "game/data/C_Settings.h"
#include "game/data/PrefKeys.h"
#include "game/flow/AdPort.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_UIController.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Json.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Overlay.h"
#include "platform/services/AdServices.h"
#include "platform/services/Consent.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "promo/ExitPopUp.h"
#include "promo/MenuAdPage.h"

namespace wf::app {
namespace {

data::Json popupsJson(const std::vector<PopupSeen>& list) {
    data::Json out = data::Json::array();
    for (const PopupSeen& p : list) {
        data::Json one = data::Json::object();
        one.set("name", p.name).set("coins", p.coins);
        out.push(std::move(one));
    }
    return out;
}

// A run that takes longer than this in any one state is stuck; the autoplay gives up on it.
constexpr double kStateTimeout = 120.0;

// Without an ad simulation this reads as no ad open, so waitOutAd does not hold the frame.
bool adOnScreen() {
    auto* sim = services::AdServices::current();
    return sim && sim->openAd().open;
}

// Finds a button by what its click is wired to, not by its object name; the first active match
// wins. A null argument accepts any wired argument, while "true" tells the video form of Restart
// from the plain one.
ui::Button* findWiredButton(const char* component, const char* method, const char* argument) {
    for (ui::Button* b : findObjectsOfType<ui::Button>()) {
        if (!b->isActiveAndEnabled()) continue;
        for (const ui::ActionCall& c : b->onClickCalls) {
            if (c.component != component || c.method != method) continue;
            if (argument && c.argument != argument) continue;
            return b;
        }
    }
    return nullptr;
}

// Only the first label that is set gets read. Text that does not begin with a number gives 0
// through atoi, as does a list with no label set.
int labelNumber(const std::vector<Ref<ui::Text>>& labels) {
    for (auto& l : labels)
        if (l) return std::atoi(l->text.c_str());
    return 0;
}

}  // namespace

Autoplay::Autoplay(int runs, std::string reportFile, uint64_t seed, Persona persona)
    : runsWanted_(runs),
      reportFile_(std::move(reportFile)),
      seed_(seed),
      persona_(std::move(persona)),
      choices_(seed) {
    startWall_ = time::realtimeSinceStartup();
    startGame_ = time::gameTime();
}

// Restarts the clock that inState is measured from, so the timeout in lateFrame applies to each
// state on its own and not to the whole run.
void Autoplay::enter(State s) {
    state_ = s;
    stateSince_ = time::gameTime();
}

// False means that there is no such active button or that clickObject did not succeed; popup
// answers then call the method directly, and stepResult falls back to the plain choice.
bool Autoplay::clickWired(const char* component, const char* method, const char* argument) {
    ui::Button* b = findWiredButton(component, method, argument);
    if (!b) return false;
    return input::clickObject(b->gameObject());
}

// The deadline is in unscaled time, so it still passes while game time stands still.
void Autoplay::startVideoWait(VideoWait& w) {
    w.opened = false;
    w.deadline = time::unscaledTime() + kVideoOpenWait;
}

// A wait in two stages. Until an ad is seen, the deadline is the one startVideoWait set; each call
// with an ad on screen moves it to kVideoOutcomeWait from now, so the second stage counts from the
// last sighting. That works only if it is polled while the ad is up, which waitOutAd does.
bool Autoplay::videoWaitOver(VideoWait& w) {
    const double now = time::unscaledTime();
    if (adOnScreen()) {
        w.opened = true;
        w.deadline = now + kVideoOutcomeWait;
        return false;
    }
    return now > w.deadline;
}

void Autoplay::payPlainChoice(C_GameManager& gm) {
    const bool next = gm.nextSceneButton && gm.nextSceneButton->gameObject().activeInHierarchy();
    // These overwrite what an unpaid video choice left behind: freeCoins at x3 becomes next at x1,
    // and finish then expects the plain score instead of three times it.
    current_.choice = next ? "next" : "retry";
    current_.multiplier = 1;
    const bool clicked =
        next ? (gm.nextSceneButton && input::clickObject(gm.nextSceneButton->gameObject()))
             : (gm.restartSceneButton && input::clickObject(gm.restartSceneButton->gameObject()));
    if (clicked) return;
    log::info("autoplay: the result buttons are not clickable; paying directly");
    if (next)
        gm.CheckAndLoadNextScene();
    else
        gm.Restart(false);
}

// Holds the screen away from any control for the boost.
void Autoplay::holdBoost() {
    auto* in = input::InputSystem::current();
    if (!in) return;
    float w = static_cast<float>(render::screenWidth());
    float h = static_cast<float>(render::screenHeight());
    Vec2 spots[] = {
        {w * 0.5f, h * 0.55f}, {w * 0.3f, h * 0.6f}, {w * 0.7f, h * 0.6f}, {w * 0.5f, h * 0.8f}};
    // The spots are tried in order and the first with no control under it is taken; if all four
    // are covered, the first one is used anyway.
    Vec2 at = spots[0];
    for (Vec2 s : spots)
        if (!ui::raycast(s)) {
            at = s;
            break;
        }
    in->script().pointerDown(at);
    boostHeld_ = true;
}

// An ad on screen takes every touch: a player lets go of what they held and waits for it to
// close, only noting that a video they asked for did open.
bool Autoplay::waitOutAd() {
    if (!adOnScreen()) return false;
    // Releasing clears the held flags, which stepDriving and stepAirborne take as the sign to
    // press again once the ad has gone.
    if (gasHeld_ || boostHeld_) releaseInputs();
    if (videoPending_) videoWaitOver(shopVideo_);
    if (videoChoice_) videoWaitOver(choiceVideo_);
    return true;
}

// Each up event is sent only if its own flag says something is down, so a call with nothing held
// sends none. The axis is cleared in either case.
void Autoplay::releaseInputs() {
    if (gasHeld_) {
        input::pressObject(input::ObjectPress::Up, *gasHeld_);
        gasHeld_ = nullptr;
    }
    if (boostHeld_) {
        if (auto* in = input::InputSystem::current()) in->script().pointerUp();
        boostHeld_ = false;
    }
    if (auto* in = input::InputSystem::current()) in->script().clearAxis("Vertical");
    gasAxis_ = false;
}

void Autoplay::drawRunStyle() {
    // These draws share one seeded generator, so their order is part of what a seed means: adding,
    // removing or swapping one changes the values drawn after it.
    style_.gasDelay = choices_.in(persona_.gasDelay);
    style_.gasHold = choices_.in(persona_.gasHold);
    style_.boostSeconds = choices_.in(persona_.boostSeconds);
    style_.pinDelay = choices_.in(persona_.pinDelay);
    // A rotating persona goes by the number of runs recorded and draws nothing here: with 4
    // records, 4 % 3 = 1, the retry with a video.
    choiceTurn_ = persona_.rotate ? static_cast<int>(records_.size()) % 3 : drawChoice();
}

// The weights cut a line of length total, so they need not add up to 1. With weights 5, 3 and 2, a
// uniform value of 0.6 gives x = 6, which is past 5 but below 8, hence choice 1.
int Autoplay::drawChoice() {
    const double total = persona_.weightNext + persona_.weightRetryVideo + persona_.weightFreeCoins;
    const double x = choices_.uniform() * total;
    if (x < persona_.weightNext) return 0;
    if (x < persona_.weightNext + persona_.weightRetryVideo) return 1;
    return 2;
}

// The free-coins pin is stopped a drawn while after the player can first see it swing (the
// level's interstitial may cover the screen before that).
bool Autoplay::resultReady() {
    if (choiceTurn_ != 2) return true;
    const double now = time::gameTime();
    // A negative value means the watch has not begun. The first call starts it, and lateFrame sets
    // it back to -1 whenever an ad or popup hides the pin.
    if (pinWatchSince_ < 0) pinWatchSince_ = now;
    return now - pinWatchSince_ >= style_.pinDelay;
}

void Autoplay::onMenu(C_GameManager& gm) {
    current_ = RunRecord{};
    // Popups of the first menu come before any run's coins are counted.
    for (PopupSeen& p : popups_.take()) startPopups_.push_back(std::move(p));
    drawRunStyle();
    current_.theme = C_GameManager::Currenthemenumber;
    if (gm.playerVehicle) current_.vehicle = gm.playerVehicle->gameObject().name();
    runStartGame_ = time::gameTime();
    runStartWall_ = time::realtimeSinceStartup();
}

// The figures have to be copied while the result page is up, because paying leads to a scene with
// another manager.
void Autoplay::onResult(C_GameManager& gm) {
    current_.launchSpeed = gm.launchSpeed;
    current_.distance = gm.distance;
    current_.crashScore = gm.crashScore;
    current_.flipScore = gm.Flipscore;
    current_.dragScore = gm.Dragscore;
    current_.bonusScore = gm.bonusScore;
    // The score as the label shows it, kept beside the manager's own value so that the report
    // carries both.
    current_.shownScore = labelNumber(gm.scoreText);
    current_.finalScore = gm.score;
    current_.completed = gm.gameCompleted;
    current_.ended = true;
}

void Autoplay::lateFrame() {
    if (state_ == State::Done) return;
    closeFinishedAd();
    C_GameManager* gm = C_GameManager::Instance();
    const double inState = time::gameTime() - stateSince_;
    // WaitMenu is left out because stepWaitMenu has its own limit of twice this, 240 s. The test
    // comes before ads and popups, so game time that passes during them counts towards the limit
    // too.
    if (inState > kStateTimeout && state_ != State::WaitMenu) {
        giveUp(inState);
        return;
    }
    if (waitOutAd()) {
        popups_.noteAdOnScreen();
        pinWatchSince_ = -1;  // the pin is out of view: its wait starts again after
        return;
    }
    // A popup that was answered or is still being handled ends the frame, so no state acts behind
    // it.
    if (answerPopups() || popups_.step()) {
        pinWatchSince_ = -1;
        return;
    }
    switch (state_) {
        case State::WaitMenu:
            stepWaitMenu(gm, inState);
            return;
        case State::Shop:
            if (gm) stepShop(*gm, inState);
            return;
        case State::Driving:
            if (gm && gm->playerVehicle) stepDriving(*gm->playerVehicle, inState);
            return;
        case State::Airborne:
            if (gm && gm->playerVehicle) stepAirborne(*gm);
            return;
        case State::Settling:
            if (gm) stepSettling(*gm);
            return;
        case State::Result:
            // The page stays up for at least 1 s before a choice. resultReady is not called until
            // then, so the pin's own wait starts after that second, not within it.
            if (gm && inState >= 1.0 && resultReady()) stepResult(*gm);
            return;
        case State::Paying:
            stepPaying(gm);
            return;
        case State::Leaving:
            stepLeaving(inState);
            return;
        case State::Done:
            return;
    }
}

// A full-screen ad in a window waits to be closed (headless ads close by themselves): once it
// may be, the back key closes it as its close button does, pressed once like a player's key.
void Autoplay::closeFinishedAd() {
    auto* sim = services::AdServices::current();
    auto* in = input::InputSystem::current();
    if (!sim || !in) return;
    auto ad = sim->openAd();
    // The remembered id limits this to one key press per ad; without it Escape would go out on
    // every frame until the ad closed. An ad 5 s long gets its key from 5.25 s on.
    if (ad.open && ad.onScreen && ad.elapsed >= ad.length + 0.25 && ad.id != closedAd_) {
        closedAd_ = ad.id;
        in->script().pressKey(input::Key::Escape);
    }
}

void Autoplay::notePopup(const char* name) {
    for (auto& [met, count] : popupsMet_) {
        if (met == name) {
            ++count;
            return;
        }
    }
    popupsMet_.emplace_back(name, 1);
}

// Returning true claims the frame for a popup, even when nothing was pressed because it is not
// ready or was already answered. At most one popup is handled per call, with the consent form
// ahead of the menu ad and the exit question.
bool Autoplay::answerPopups() {
    if (services::net1::ConsentForm::isShowing()) {
        if (!consentSeen_) {
            consentSeen_ = true;
            notePopup("consent");
        }
        // Headless the form answers by itself; in a window the autoplay presses the answer the
        // ad simulation settings give, as a player would.
        auto* sim = services::AdServices::current();
        if (sim && !Engine::get().headless() && !consentPressed_) {
            // Set before the tap, so the form gets a single tap even if it keeps showing for some
            // frames.
            consentPressed_ = true;
            const auto choice = sim->config().consent.answerPersonalised
                                    ? services::net1::AdPersonalisation::Personalised
                                    : services::net1::AdPersonalisation::NonPersonalised;
            if (auto* in = input::InputSystem::current())
                in->script().tap(services::net1::ConsentForm::buttonCentre(choice));
        }
        return true;
    }
    if (MenuAdPage* page = MenuAdPage::instance; page && page->gameObject().activeInHierarchy()) {
        // A player cannot press the close button before it has grown in.
        GameObject* close = page->CloseBtn.get();
        // Full size is tested as 0.999 to allow for rounding in the scale. Until then the page is
        // neither counted nor clicked, but it still holds the frame.
        if (close && close->activeInHierarchy() && close->transform().localScale().x >= 0.999f) {
            notePopup("menuAd");
            log::info("autoplay: closing the menu ad");
            if (!input::clickObject(*close)) page->Close();
        }
        return true;
    }
    ExitPopUp* exit = ExitPopUp::instance;
    // While Leaving, the question is wanted and stepLeaving answers yes; in other states it is
    // answered no so that the runs go on.
    if (exit && exit->isNativeExitOpened && state_ != State::Leaving) {
        notePopup("exitQuestion");
        log::info("autoplay: the exit question came up; answering no");
        if (!clickWired("ExitPopUp", "NoClick")) exit->NoClick();
        return true;
    }
    return false;
}

// True tells stepWaitMenu to wait. socialRewardAt_ is negative when no reward is due, and
// otherwise holds the game time at which the wait ends.
bool Autoplay::useSocialPanel() {
    if (socialRewardAt_ >= 0) {
        if (time::gameTime() < socialRewardAt_) return true;
        socialRewardAt_ = -1;
        return false;
    }
    if (socialUsed_) return false;
    SocialBtnsController* panel = SocialBtnsController::instance;
    if (!panel || !panel->gameObject().activeInHierarchy()) return false;
    // Set before the service and the click are checked, so a panel with nothing to show, or a
    // click that fails, is not tried again.
    socialUsed_ = true;
    const int service = panel->ShownService();
    if (service < 0) return false;
    // The order has to match the numbering of ShownService, whose result is the index: 0 takes the
    // first button and 3 the last.
    const Ref<GameObject>* buttons[] = {&panel->FacebookBtn, &panel->YoutubeBtn, &panel->TwitterBtn,
                                        &panel->InstagramBtn};
    if (!input::clickObject(**buttons[service])) return false;
    notePopup("social");
    log::info("autoplay: used the follow-us button " + (*buttons[service])->name());
    // The follow pays 2 s of game time later; the run waits for it.
    socialRewardAt_ = time::gameTime() + 2.2;
    return true;
}

// Escape on the menu, then yes on the exit question: the way a player leaves.
void Autoplay::stepLeaving(double inState) {
    ExitPopUp* exit = ExitPopUp::instance;
    // The key goes out once; the frames after it only look for the question.
    if (!backPressedToLeave_) {
        backPressedToLeave_ = true;
        if (auto* in = input::InputSystem::current()) in->script().pressKey(input::Key::Escape);
        return;
    }
    if (exit && exit->isNativeExitOpened) {
        notePopup("exitQuestion");
        // finish accepts the session only with this value, so a loop ended by stop returns 1.
        exitedBy_ = "exitPopup";
        log::info("autoplay: leaving through the exit question");
        if (!clickWired("ExitPopUp", "YesClick")) exit->YesClick();
        enter(State::Done);
        return;
    }
    // Game time stands still behind the question, so the wait is counted in frames.
    if (++leaveFrames_ > 300) {
        log::error("autoplay: the exit question did not come up; stopping the loop");
        stop();
    }
    (void)inState;
}

// The unfinished run is recorded all the same, so the report shows how far it got. timedOut_ makes
// finish return 1 whatever the other figures say.
void Autoplay::giveUp(double inState) {
    log::error("autoplay: stuck for " + std::to_string(static_cast<int>(inState)) +
               " s; giving up on the run");
    releaseInputs();
    timedOut_ = true;
    records_.push_back(current_);
    stop();
}

void Autoplay::stop() {
    enter(State::Done);
    Engine::get().quit();
}

void Autoplay::stepWaitMenu(C_GameManager* gm, double inState) {
    // resultManager_ is the session that has just ended. Its object must not be taken for the new
    // menu's manager, or the next run would start on the old scene.
    if (!gm || gm->instanceId() == resultManager_ || !gm->mainMenu ||
        !gm->mainMenu->activeInHierarchy()) {
        if (inState > kStateTimeout * 2) {
            log::error("autoplay: the main menu never showed");
            stop();
        }
        return;
    }
    // A coinsAfter of 0 marks a record whose closing balance has not been read yet. It is read
    // here and not in recordRun because popups on the way to this menu can still pay. With a
    // paidTotal of 500 and a popupPaidBefore of 350, popupCoins becomes 150.
    if (!records_.empty() && records_.back().coinsAfter == 0 && !timedOut_) {
        RunRecord& last = records_.back();
        // This menu's popups were paid before these figures: they belong to the run that ended.
        for (PopupSeen& p : popups_.take()) last.popups.push_back(std::move(p));
        last.coinsAfter = C_API::GetCurrency();
        last.popupCoins = popups_.paidTotal() - last.popupPaidBefore;
    }
    // Tested after the block above, so the last run has its closing balance before the game is
    // left.
    if (static_cast<int>(records_.size()) >= runsWanted_) {
        enter(State::Leaving);
        return;
    }
    // Comes before onMenu so that the follow reward is paid before a new run's record is opened.
    if (useSocialPanel()) return;
    onMenu(*gm);
    shopStep_ = ShopStep::OpenGarage;
    enter(State::Shop);
}

// The gas held down the ramp (the on-screen pedal, else the axis) until the launch.
void Autoplay::stepDriving(C_CarController& car, double inState) {
    const double now = time::gameTime();
    if (!gasHeld_ && !gasAxis_) gasDownAt_ = -1;  // an ad took the screen, or never pressed
    // A player who lets go early presses again after a moment if the car has not launched.
    if (gasDownAt_ >= 0 && !car.Islaunched && now - gasDownAt_ > style_.gasHold) {
        releaseInputs();
        gasDownAt_ = -1;
        gasLetGo_ = true;
        gasLetGoAt_ = now;
    }
    // The first press waits gasDelay from entering the state, and a press after letting go waits
    // 1.5 s. With gasDelay 0.8 and gasHold 2, the gas goes down at about 0.8 s, up at 2.8 s and
    // down again at 4.3 s if the car has not launched.
    const bool pressNow = gasLetGo_ ? now - gasLetGoAt_ > 1.5 : inState > style_.gasDelay;
    if (gasDownAt_ < 0 && !car.Islaunched && pressNow) {
        C_InputManager* im = C_InputManager::Instance();
        if (im && im->gas && im->gas->gameObject().activeInHierarchy()) {
            if (input::pressObject(input::ObjectPress::Down, im->gas->gameObject()))
                gasHeld_ = &im->gas->gameObject();
        } else if (auto* in = input::InputSystem::current()) {
            in->script().setAxis("Vertical", 1.0f);
            gasAxis_ = true;
        }
        // The time is noted only if a press took hold; otherwise gasDownAt_ stays negative and the
        // next frame tries again.
        if (gasHeld_ || gasAxis_) gasDownAt_ = now;
    }
    if (car.Islaunched) {
        current_.launched = true;
        // The gas must be let go before holdBoost, because releaseInputs would also lift the
        // pointer that holds the boost.
        releaseInputs();
        holdBoost();
        boostSince_ = now;
        enter(State::Airborne);
    }
}

// Boost held while there is boost and the run goes on.
void Autoplay::stepAirborne(C_GameManager& gm) {
    C_CarController& car = *gm.playerVehicle;
    // The boost ends at whichever comes first: none left, a crash, the session over, or this run's
    // drawn boostSeconds. boostSince_ is not reset when an ad interrupts, so a later hold gets
    // only what remains of that time.
    if (car.boostTime <= 0.0f || car.isCrashed || !gm.gameStarted ||
        time::gameTime() - boostSince_ > style_.boostSeconds) {
        releaseInputs();
        enter(State::Settling);
    } else if (!boostHeld_) {
        holdBoost();  // again, after an ad took the screen
    }
}

void Autoplay::stepSettling(C_GameManager& gm) {
    // Kept once seen, as finish fails a run whose crash was never noticed.
    if (gm.playerVehicle && gm.playerVehicle->isCrashed) current_.crashed = true;
    // Both are needed: the session must have stopped and the finish menu must be showing before
    // the figures are read.
    if (!gm.gameStarted && gm.finishMenu && gm.finishMenu->activeInHierarchy()) {
        onResult(gm);
        enter(State::Result);
        pinWatchSince_ = -1;
    }
}

// Choices in turn: next (or retry), retry with a video, free coins. The video choices need the
// ad layer.
void Autoplay::stepResult(C_GameManager& gm) {
    // A player waits for a full-screen ad (the level's interstitial) to close first.
    if (auto* sim = services::AdServices::current(); sim && sim->openAd().open) return;
    // The result page's popups were handled before this step.
    for (PopupSeen& p : popups_.take()) current_.popups.push_back(std::move(p));
    const int turn = choiceTurn_;
    const bool ads = Port<flow::AdPort>::get().available();
    // Cleared first because the run before may have left it true, and waitOutAd and stepPaying act
    // on it.
    videoChoice_ = false;
    if (turn == 1 && ads) {
        current_.choice = "retryVideo";
        videoChoice_ = clickWired("C_GameManager", "Restart", "true");
    } else if (turn == 2 && ads) {
        current_.choice = "freeCoins";
        videoChoice_ = clickWired("C_GameManager", "Freecoinsclicked");
        // Read straight after the click that takes the coins, since finish multiplies the score by
        // it.
        current_.multiplier = gm.multiplier;
        if (gm.Pinanimator)
            current_.pinAngle = wrapAngle180(gm.Pinanimator->transform().eulerAngles().z);
    }
    if (videoChoice_)
        startVideoWait(choiceVideo_);
    else
        payPlainChoice(gm);
    // Noted before Paying so that stepPaying can tell this session's manager from the next scene's
    // by its id.
    resultManager_ = gm.instanceId();
    enter(State::Paying);
}

// Waits for the next scene's session manager; a video choice that was not paid (no video came,
// or none was watched to the end) goes on with the plain choice, as a player would.
void Autoplay::stepPaying(C_GameManager* gm) {
    // scorePaid is checked so that a reward already paid is not followed by the plain payout as
    // well. The manager's id is checked for the same reason: once the scene has changed, there is
    // nothing left to choose.
    if (videoChoice_ && gm && gm->instanceId() == resultManager_ && !gm->scorePaid() &&
        videoWaitOver(choiceVideo_)) {
        videoChoice_ = false;
        log::info(std::string("autoplay: no reward came") +
                  (choiceVideo_.opened ? "" : " (no video opened)") + "; going on without it");
        payPlainChoice(*gm);
        // Gives the plain choice a full timeout of its own, as the video wait has used up part of
        // this one.
        stateSince_ = time::gameTime();
        return;
    }
    if (gm && gm->instanceId() != resultManager_) recordRun();
}

// Called when a manager with a new id shows that the next scene is there. coinsAfter is still 0 in
// the copy stored here; stepWaitMenu fills it in once the menu is up.
void Autoplay::recordRun() {
    current_.gameSeconds = time::gameTime() - runStartGame_;
    current_.wallSeconds = time::realtimeSinceStartup() - runStartWall_;
    for (int n = 1; n <= 5; ++n) current_.themesUnlocked += C_API::CheckLevel(n) ? 1 : 0;
    records_.push_back(current_);
    const RunRecord& r = records_.back();
    log::info("autoplay: run " + std::to_string(records_.size()) + " theme " +
              std::to_string(r.theme) + " launch " +
              std::to_string(static_cast<int>(r.launchSpeed)) + " km/h, distance " +
              std::to_string(static_cast<int>(r.distance)) + " m, score " +
              std::to_string(r.finalScore) + ", " + r.choice);
    enter(State::WaitMenu);
}

int Autoplay::finish() {
    releaseInputs();
    data::Json runs = data::Json::array();
    // Starts from the run count and the timeout; each later check can only turn it false.
    bool ok = static_cast<int>(records_.size()) >= runsWanted_ && !timedOut_;
    for (const RunRecord& r : records_) {
        // Only freeCoins multiplies the payout, and the score is widened before the product so
        // that it cannot overflow an int. A score of 1200 at x3 with 150 coins of popups must
        // raise the balance by 3600 + 150 = 3750, and the listed popups must add up to 150.
        long long expected =
            static_cast<long long>(r.finalScore) * (r.choice == "freeCoins" ? r.multiplier : 1);
        long long listed = 0;
        for (const PopupSeen& p : r.popups) listed += p.coins;
        // The balance moved by the payout and the popups, and the popups listed paid it all.
        bool consistent =
            r.coinsAfter - r.coinsBefore == expected + r.popupCoins && listed == r.popupCoins;
        data::Json popups = popupsJson(r.popups);
        // One failing run fails the session, but it is still written out with its own flags, which
        // show the cause.
        ok = ok && r.launched && r.crashed && r.ended && consistent;
        data::Json run = data::Json::object();
        run.set("theme", r.theme)
            .set("vehicle", r.vehicle)
            .set("launchSpeed", r.launchSpeed)
            .set("distance", r.distance)
            .set("crashScore", r.crashScore)
            .set("flipScore", r.flipScore)
            .set("dragScore", r.dragScore)
            .set("bonusScore", r.bonusScore)
            .set("shownScore", r.shownScore)
            .set("finalScore", r.finalScore)
            .set("completed", r.completed)
            .set("choice", r.choice)
            .set("multiplier", r.multiplier)
            .set("coinsBefore", r.coinsBefore)
            .set("coinsAfter", r.coinsAfter)
            .set("gameSeconds", r.gameSeconds)
            .set("wallSeconds", r.wallSeconds)
            .set("launched", r.launched)
            .set("crashed", r.crashed)
            .set("ended", r.ended)
            .set("payoutConsistent", consistent)
            .set("upgradeBought", r.upgradeBought)
            .set("videoUpgrades", r.videoUpgrades)
            .set("popups", std::move(popups))
            .set("popupCoins", r.popupCoins)
            .set("engineLevel", r.engineLevel)
            .set("boostLevel", r.boostLevel)
            .set("bonusLevel", r.bonusLevel)
            .set("pinAngle", r.pinAngle)
            .set("themesUnlocked", r.themesUnlocked)
            .set("persona", persona_.name);
        runs.push(std::move(run));
    }
    int themes = 0;
    for (int n = 1; n <= 5; ++n) themes += C_API::CheckLevel(n) ? 1 : 0;
    double gameSeconds = time::gameTime() - startGame_;
    double wallSeconds = time::realtimeSinceStartup() - startWall_;
    data::Json upgrades = data::Json::object();
    upgrades.set("engine", prefs::getInt(PrefKeys::EngineLevel))
        .set("boost", prefs::getInt(PrefKeys::BoostLevel))
        .set("bonus", prefs::getInt(PrefKeys::BonusLevel));
    data::Json popups = data::Json::object();
    for (const auto& [name, count] : popupsMet_) popups.set(name, count);
    data::Json startPopups = popupsJson(startPopups_);
    ok = ok && exitedBy_ == "exitPopup";
    data::Json report = data::Json::object();
    report.set("persona", persona_.name)
        .set("seed", std::to_string(seed_))
        .set("runs", std::move(runs))
        .set("coins", C_API::GetCurrency())
        .set("themesUnlocked", themes)
        .set("upgrades", std::move(upgrades))
        .set("gameSeconds", gameSeconds)
        .set("wallSeconds", wallSeconds)
        .set("exitedBy", exitedBy_)
        .set("popupsMet", std::move(popups))
        .set("startPopups", std::move(startPopups))
        .set("ok", ok);
    if (!reportFile_.empty()) {
        std::ofstream out(reportFile_);
        if (!out) {
            log::error("autoplay: cannot write the report to " + reportFile_);
            // The report already holds its own ok by now, so a failed write shows only in the
            // printed line and the return value.
            ok = false;
        } else {
            out << report.dump(2) << "\n";
        }
    }
    // The factor is game time over real time: 600 s played in 20 s prints 30x. A wall time of zero
    // prints 0x instead of dividing by it.
    std::printf(
        "autoplay: %zu of %d runs, %d themes unlocked, %d coins, %.1f s of game time in %.1f s "
        "(%.0fx), left by %s%s\n",
        records_.size(), runsWanted_, themes, C_API::GetCurrency(), gameSeconds, wallSeconds,
        wallSeconds > 0 ? gameSeconds / wallSeconds : 0.0, exitedBy_.c_str(),
        ok ? "" : " -- NOT OK");
    for (size_t i = 0; i < records_.size(); ++i) {
        const RunRecord& r = records_[i];
        std::printf(
            "  run %zu: theme %d %s, launch %.0f km/h, %.0f m, crash %d, flips %d, drag %d, score "
            "%d -> %s x%d, coins %d -> %d\n",
            i + 1, r.theme, r.vehicle.c_str(), r.launchSpeed, r.distance, r.crashScore, r.flipScore,
            r.dragScore, r.finalScore, r.choice.c_str(), r.multiplier, r.coinsBefore, r.coinsAfter);
    }
    return ok ? 0 : 1;
}

}  // namespace wf::app
