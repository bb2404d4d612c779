// The session manager of a level scene: menu panels, the vehicles and the garage, one run from
// the gas button to the crash and its score, the result screen and its payouts, and the theme
// choice. Continuing always loads a level scene afresh; only the statics survive a load.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/vehicle/C_Camera.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Finisher.h"
#include "game/vehicle/SessionPort.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/render/Animator.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace wf {

class LoadingPage;
class selectcar;

class C_GameManager : public Component {
    WF_COMPONENT(C_GameManager)
public:
    // ---- statics (they survive scene loads) ------------------------------------------------
    static inline Ref<C_GameManager> instance;
    // The cached instance; searched for in the loaded scene when unset or destroyed.
    static C_GameManager* Instance();
    // Catalogue vehicle `index` bought, earned by videos, or won in watch to unlock
    // ("Sportbike_" + index).
    static bool vehicleOwned(int index);

    using onGameStarted = Event<>;
    using onGameFinished = Event<>;
    using onPlayerLaunched = Event<>;
    // The camera (below this library) subscribes to the same lists through RunEvents.
    static inline onGameStarted& OnGameStarted = RunEvents::gameStarted;
    static inline onGameFinished& OnGameFinished = RunEvents::gameFinished;
    static inline onPlayerLaunched OnPlayerLaunched;
    // Theme number of the loaded level scene; advanced by a completed run.
    static inline int Currenthemenumber = -1;
    // Catalogue index of the last vehicle the garage showed as usable.
    static inline int Lastunlockedindexvalue = 0;
    // Vehicles on trial in this scene.
    static inline std::vector<int> Previouscarindex;
    // Flip and drag score reports; the vehicle sends them through its session port.
    using Checkflipnow = Event<int>;
    using Checkdragnow = Event<int>;
    static inline Checkflipnow _checkflipnowevent;
    static inline Checkdragnow _checkdragowevent;

    // ---- menu panels and pages -------------------------------------------------------------
    Ref<GameObject> mainMenu;
    Ref<GameObject> vehicleSelectMenu;
    Ref<GameObject> sceneSelectMenu;
    Ref<GameObject> lockedSceneMenu;
    Ref<GameObject> gameMenu;
    Ref<GameObject> finishMenu;
    Ref<GameObject> Flagobj;
    Ref<GameObject> Settingspage;
    Ref<LoadingPage> _loadingpage;
    Ref<selectcar> _selectcar;

    // ---- scene and vehicle state -----------------------------------------------------------
    Ref<C_CarController> playerVehicle;
    Ref<C_Camera> playerCamera;
    Ref<GameObject> spawnPoint;
    Ref<GameObject> finishPoint;
    Vec3 launchPosition;
    std::vector<Ref<C_CarController>> allPlayerVehicles;
    float speed = 0;
    float launchSpeed = 0;
    float distance = 0;
    float maxDistance = 500;
    int selectedVehicle = 0;
    int selectedScene = 0;
    int Vehicleunlocked = 0;
    int score = 0;
    int crashScore = 0;
    int bonusScore = 0;
    float scoreMultiplier = 1;

    // ---- in-game display and result screen -------------------------------------------------
    Ref<ui::Text> PlaneName;
    std::vector<Ref<ui::Text>> cashText;
    std::vector<Ref<ui::Text>> speedText;
    std::vector<Ref<ui::Text>> scoreText;
    std::vector<Ref<ui::Text>> launchspeedText;
    std::vector<Ref<ui::Text>> distanceText;
    std::vector<Ref<ui::Text>> maxDistanceText;
    std::vector<Ref<ui::Text>> destructionText;
    std::vector<Ref<ui::Text>> bonusText;
    Ref<ui::Image> Steering;
    Ref<ui::Slider> slider;
    std::vector<int> WatchVideoCount;
    Ref<ui::Text> Highestdistancetext;
    Ref<ui::Button> selectVehicleButton;
    Ref<ui::Button> buyVehicleButton;
    Ref<ui::Button> Watchvideotrybutton;
    Ref<ui::Button> restartSceneButton;
    Ref<ui::Button> nextSceneButton;
    Ref<ui::Text> WatchVideoText;
    Ref<ui::Image> Boosterimg;
    float Boosterfillamount = 0;
    Ref<ui::Slider> launchSpeedSlider;
    Ref<ui::Slider> distanceSlider;
    Ref<ui::Image> Distancefillbar;
    Ref<GameObject> speedNeedle;
    float speedNeedleMinAngle = 0;
    float speedNeedleMaxAngle = -275;
    Ref<ui::Image> Nextbuttonimg;
    std::vector<std::shared_ptr<render::Texture>> Alllevelimgs;
    Ref<ui::Button> upgradeEngine;
    Ref<ui::Button> upgradeBoost;
    Ref<ui::Button> upgradeBonus;
    Ref<GameObject> upgradeEnginewatchvideobutton;
    Ref<GameObject> upgradeBoostwatchvideobutton;
    Ref<GameObject> upgradeBonuswatchvideobutton;
    Ref<ui::Text> upgradeEngineLevel;
    Ref<ui::Text> upgradeEngineLevelPrice;
    Ref<ui::Text> upgradeBoostLevel;
    Ref<ui::Text> upgradeBoostLevelPrice;
    Ref<ui::Text> upgradeBonusLevel;
    Ref<ui::Text> upgradeBonusLevelPrice;
    Ref<GameObject> HintControls;
    Ref<GameObject> BlastEffect;
    Ref<GameObject> FireEffect;

    // ---- run flags and bookkeeping ---------------------------------------------------------
    Ref<C_Finisher> finisher;
    bool gameStarted = false;
    bool gameCompleted = false;
    bool sceneUnlockedAsDefault = false;
    float startPos = 0;
    float endPos = 0;
    float diff = 0;
    bool isBlast = false;
    float timer = 0;
    Ref<GameObject> Paperblast;
    Ref<GameObject> Paperblast2;
    Ref<render::Animator> Pinanimator;
    int multiplier = 1;
    Ref<GameObject> Tryfreebtn;
    Ref<GameObject> Flipbonusobj;
    Ref<GameObject> Dragbounsobj;
    Ref<ui::Text> Assignflipbounstext;
    Ref<ui::Text> Assigndragbounstext;
    int Flipscore = 0;
    int Dragscore = 0;

    void visitFields(FieldVisitor& v) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onDisable() override;

    // ---- session ---------------------------------------------------------------------------
    // Slides every panel out and, 0.26 s later, shows `activeMenu` (none: only hide).
    void OpenMenu(GameObject* activeMenu);
    void StartGame();
    void Launch();
    void FinishGame();
    void LC_AD();
    void Restart(bool Isreardedreset);
    void CheckAndLoadNextScene();
    void Freecoinsclicked();
    void Opensettingspage();
    void Showflipobjnow(int score);
    void Showdragobjnow(int score);
    void SliderSetup();
    void AddMoney();
    void UnlockVehicles();
    void UnlockLevels();
    void Reset();

    // ---- garage ----------------------------------------------------------------------------
    void SpawnAllVehicles();
    void SpawnVehicle();
    void NextVehicle();
    void PreviousVehicle();
    // A press on vehicle `index`'s card: shows it, as browsing to it does.
    void Showvehicle(int index);
    void SelectVehicle();
    void BuyVehicle();
    void Upgradeclicked();
    void Closeupgrade();
    void UpgradeEngine();
    void UpgradeBoost();
    void UpgradeBonus();
    void CheckAllUpgrades();
    void Watchadtrycar();
    void WatchVideoToGetCarClicked();

    // ---- themes ----------------------------------------------------------------------------
    void SelectScene(int sceneIndex);
    void Gotolevel(int indexvalue);
    void Closethemebutton();
    void Levelselectionbackbuttonpressed();

    // ---- scoring (single precision, as the labels and payouts use it) -----------------------
    struct Scoring {
        float scoreMultiplier = 1;
        int bonusScore = 0;
        int score = 0;       // the running score shown on the labels
        int finalScore = 0;  // the score paid out at the end of the run
    };
    static Scoring ComputeScore(int bonusLevel, float distance, int crashScore, int flipScore,
                                int dragScore);
    // The free-coins wheel's multiplier for the pin's signed angle about z, degrees.
    static int SpinMultiplier(float angle);
    // True once a result choice has paid the score; later presses pay nothing.
    bool scorePaid() const { return paid_; }

private:
    enum class Track { Engine, Boost, Bonus };
    void upgrade(Track track);
    void celebrateUpgrade(Track track);
    void celebrateVehicle();
    void onCoinsChanged();
    // The back key on the menus below a popup: the locked-theme notice closes, the garage and
    // the themes go back to the main menu as their back buttons do. False elsewhere.
    bool backFromMenu();
    void flyIntoRun();
    void showOnProgressBar(const C_CarController& car);
    void endOfRunRecord();
    void payAndReload(int coins, float delay, bool clearTrial);
    void reload(bool clearTrial);
    void showVehicle(int index);
    static std::string vehicleKey(int index);
    // Marks vehicle `index` as the player's: its own flag, and its watch-to-unlock key, so the
    // free-unlock offer after a run never offers a vehicle the player has already.
    static void ownVehicle(int index);
    int vehiclePrice(int index) const;
    int vehicleCount() const { return static_cast<int>(allPlayerVehicles.size()); }
    void hideAllVehicles();
    void setLabels(std::vector<Ref<ui::Text>>& labels, float value);

    bool paid_ = false;
    int finalScore_ = 0;
};

}  // namespace wf
