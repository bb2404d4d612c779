// The game's headless demo and balance check: plays runs through the real UI, the way a player
// does. It clicks the buttons a player clicks (found by the operation they are wired to), holds
// the gas button down the ramp, holds the screen in the air for boost, waits for the result
// screen and picks the result choices in turn: next or retry, retry with a video, free coins.
// Between runs it spends coins on the cheapest affordable upgrade and continues into the next
// theme when one was completed. Like a player, it waits a little for a video it asked for and
// goes on without it when none comes (no fill, a failed show, a video closed without reward).
// It closes the menu ad once its close button has grown in, answers the exit question "no"
// when it comes up by itself, uses the follow-us panel once in the session and, when the runs
// are done, leaves the game through the exit question as a player does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/AutoplayPersona.h"
#include "app/AutoplayPopups.h"
#include "platform/core/Engine.h"

namespace wf {
class C_CarController;
class C_GameManager;
}  // namespace wf

namespace wf::app {

struct RunRecord {
    int theme = 0;
    std::string vehicle;
    float launchSpeed = 0;
    float distance = 0;
    int crashScore = 0;
    int flipScore = 0;
    int dragScore = 0;
    int bonusScore = 0;
    int shownScore = 0;
    int finalScore = 0;
    bool completed = false;
    std::string choice;
    int multiplier = 1;
    int coinsBefore = 0;
    int coinsAfter = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    bool launched = false;
    bool crashed = false;
    bool ended = false;
    std::string upgradeBought;
    int videoUpgrades = 0;
    // The retention popups met between coinsBefore and coinsAfter (the result screen's and the
    // next menu's) with what each paid, and the coins they paid (not part of the score's
    // payout).
    std::vector<PopupSeen> popups;
    long long popupPaidBefore = 0;
    long long popupCoins = 0;
    // Levels when the run started (after the garage visit).
    int engineLevel = 0;
    int boostLevel = 0;
    int bonusLevel = 0;
    float pinAngle = 0;      // where the free-coins pin stopped (freeCoins only)
    int themesUnlocked = 0;  // after the run
};

class Autoplay final : public EngineSystem {
public:
    Autoplay(int runs, std::string reportFile, uint64_t seed = 1, Persona persona = {});
    const char* systemName() const override { return "autoplay"; }
    void lateFrame() override;

    bool finished() const { return state_ == State::Done; }
    const std::vector<RunRecord>& runs() const { return records_; }
    // Writes the report (when a file was given) and prints a short summary; returns the exit
    // code: 0 when every run launched, crashed and ended with a consistent payout.
    int finish();

private:
    enum class State { WaitMenu, Shop, Driving, Airborne, Settling, Result, Paying, Leaving, Done };
    // The steps of a garage visit, in order.
    enum class ShopStep { OpenGarage, CoinUpgrades, VideoUpgrades, BackToMenu, StartRun };
    void enter(State s);
    void stop();
    void giveUp(double inState);
    void closeFinishedAd();
    // The promotion popups over the game; true while one is up and the step waits for it.
    bool answerPopups();
    void notePopup(const char* name);
    // Once per session, in the main menu: the offered follow-us button. True while its reward
    // is on its way (so no run starts before it has landed).
    bool useSocialPanel();
    void stepLeaving(double inState);
    // One frame of each state.
    void stepWaitMenu(C_GameManager* gm, double inState);
    void stepShop(C_GameManager& gm, double inState);
    void shopCoinUpgrades(C_GameManager& gm, bool inGarage);
    void shopVideoUpgrades(C_GameManager& gm, bool inGarage);
    void stepDriving(C_CarController& car, double inState);
    void stepAirborne(C_GameManager& gm);
    void stepSettling(C_GameManager& gm);
    void stepResult(C_GameManager& gm);
    void stepPaying(C_GameManager* gm);
    void recordRun();
    // The persona's draws for a run, made once when it starts.
    void drawRunStyle();
    // The result choice this run: 0 next (or retry), 1 retry with a video, 2 free coins.
    int drawChoice();
    bool resultReady();
    void onMenu(C_GameManager& gm);
    void onResult(C_GameManager& gm);
    bool chooseUpgrade(C_GameManager& gm);
    bool startVideoUpgrade(C_GameManager& gm);
    bool clickWired(const char* component, const char* method, const char* argument = nullptr);
    void releaseInputs();
    void holdBoost();
    // True while an ad is on screen: the step waits for it.
    bool waitOutAd();
    // Next (or retry where next is hidden) without a video, through the result buttons.
    void payPlainChoice(C_GameManager& gm);

    // A rewarded video asked for with a click. The wait is on the unscaled clock (game time
    // stands still while a video plays): up to kVideoOpenWait for it to open, and from its
    // close kVideoOutcomeWait for its reward to show.
    struct VideoWait {
        double deadline = 0;
        bool opened = false;
    };
    static constexpr double kVideoOpenWait = 5.0;
    static constexpr double kVideoOutcomeWait = 2.0;
    void startVideoWait(VideoWait& w);
    // True once the wait is over (the caller checks whether the reward came first).
    bool videoWaitOver(VideoWait& w);

    int runsWanted_;
    std::string reportFile_;
    uint64_t seed_;
    Persona persona_;
    ChoiceStream choices_;
    struct RunStyle {
        double gasDelay = 0.4;
        double gasHold = 1000;
        double boostSeconds = 1000;
        double pinDelay = 1.0;
    } style_;
    double gasDownAt_ = -1;  // game time the gas went down; -1 while up
    bool gasAxis_ = false;   // the gas is held through the axis (no on-screen pedal)
    bool gasLetGo_ = false;  // the player let go before the launch
    double gasLetGoAt_ = 0;
    double boostSince_ = 0;
    int choiceTurn_ = 0;
    double pinWatchSince_ = -1;  // game time the pin was first in view; -1 not yet
    int keepCoins_ = 0;          // coins this garage visit leaves unspent
    State state_ = State::WaitMenu;
    double stateSince_ = 0;
    double runStartGame_ = 0;
    double runStartWall_ = 0;
    double startWall_ = 0;
    double startGame_ = 0;
    // The result screen's session manager, by instance id: the next scene's manager may be
    // built at the address the old one had, so an address cannot tell them apart.
    uint64_t resultManager_ = 0;
    GameObject* gasHeld_ = nullptr;
    bool boostHeld_ = false;
    ShopStep shopStep_ = ShopStep::OpenGarage;
    int coinUpgradesThisVisit_ = 0;
    int videosThisVisit_ = 0;
    bool videoPending_ = false;
    int videoLevelBefore_ = 0;
    VideoWait shopVideo_;
    bool videoChoice_ = false;  // the result choice waits for a video
    VideoWait choiceVideo_;
    std::function<int()> videoLevel_;
    std::vector<RunRecord> records_;
    RunRecord current_;
    bool timedOut_ = false;
    // How the session ended: "exitPopup" (yes on the exit question), "loop" (the loop was stopped).
    std::string exitedBy_ = "loop";
    // The popups met, in the order first met, with how often.
    std::vector<std::pair<std::string, int>> popupsMet_;
    std::vector<PopupSeen> startPopups_;  // met on the first menu, before any run began
    bool socialUsed_ = false;
    bool consentSeen_ = false;
    bool consentPressed_ = false;
    double socialRewardAt_ = -1;
    bool backPressedToLeave_ = false;
    uint64_t closedAd_ = 0;  // the last full-screen ad the autoplay asked to close
    int leaveFrames_ = 0;
    AutoplayPopups popups_;
};

}  // namespace wf::app
