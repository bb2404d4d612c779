/*
 * Brings the ad layer up and opens the menu scene behind the loading overlay. On awake the manager
 * publishes itself and settles the document addresses; on start it resets the ad rotation,
 * schedules the menu opening and counts the session. A first routine waits and then starts a
 * second one that loads build index 1, while update moves the bar until real progress overtakes
 * it. The scene-loaded event finally hides the overlay. Address overrides are shared by the whole
 * process and take effect only if set before awake runs.
 */
#include "ads/AdManager.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "ads/AdController.h"
#include "ads/AdPrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/data/Assets.h"
#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"

namespace wf {

namespace {
// A function-local static is built on first use, so an override can be stored before a manager
// exists.
std::string& commonUrlOverride() {
    static std::string s;
    return s;
}
std::string& promoUrlOverride() {
    static std::string s;
    return s;
}
}  // namespace

// Lists the designer values only. Run state such as IsMenuLoaded or the rotation positions is left
// out, so a new designer field needs a line here while a new state field does not.
void AdManager::visitFields(wf::FieldVisitor& v) {
    v.field("IsShowLaunchAppOpenAdFirstTime", IsShowLaunchAppOpenAdFirstTime);
    v.field("m_publisher", m_publisher);
    v.field("AllCommonUrl", AllCommonUrl);
    v.field("Game_Category", Game_Category);
    v.field("b_IslandScape", b_IslandScape);
    v.field("menuAdDelay", menuAdDelay);
    v.field("RewardToWatchAnotherVideo", RewardToWatchAnotherVideo);
    v.field("OfflineBonus_Hour", OfflineBonus_Hour);
    v.field("DailyBonus", DailyBonus);
    v.field("M_Ad_Configs", M_Ad_Configs);
    v.field("Loading", Loading);
    v.field("Upgrades_N_Camera", Upgrades_N_Camera);
    v.field("LoadingTxt", LoadingTxt);
    v.field("LoadingBar", LoadingBar);
    v.field("EventSystemObj", EventSystemObj);
}

// Resolved on first use and then kept, so calls that come before awake work too. The result is
// dereferenced unchecked, which requires Instance() to deliver an asset.
Ad_Configs& AdManager::Configs() {
    if (!M_Ad_Configs) M_Ad_Configs = Ad_Configs::Instance();
    return *M_Ad_Configs;
}

void AdManager::awake() {
    instance = this;
    Ad_Configs& cfg = Configs();
    // The asset resets when first enabled; that must happen before the address is written.
    cfg.EnsureEnabled();
    // Places the last ad one full delay before zero: an AdDelay of 30 gives -30, so at clock
    // reading 0 the spacing has already passed.
    cfg.LastAdShownTime = static_cast<float>(-cfg.AdDelay);

    RemoteSettings settings = RemoteSettings::load(RemoteSettings::defaultFile());
    Remote = settings;
    Links = BrandLinks::load(BrandLinks::defaultFile());
    // Order of precedence: the override, then the address set in the scene, then the settings
    // file.
    if (!commonUrlOverride().empty())
        AllCommonUrl = commonUrlOverride();
    else if (AllCommonUrl.empty())
        AllCommonUrl = settings.commonConfigUrl;
    if (!promoUrlOverride().empty()) {
        cfg.MenuAdUrl = promoUrlOverride();
    } else {
        // An empty result means the brand has no host or a value is out of range; the asset then
        // keeps the MenuAdUrl it already has.
        std::string url = PromotionUrl(settings, m_publisher, Game_Category);
        if (!url.empty()) cfg.MenuAdUrl = url;
    }
    InitValues();
}

void AdManager::InitValues() {
    IsShownAppOpenAdFirstTime = false;
    IsMenuLoaded = false;
    IsMenuAdShown = false;
    if (Upgrades_N_Camera) Upgrades_N_Camera->setActive(false);
}

void AdManager::onEnable() {
    wf::scenes::sceneLoaded().subscribe(this, [this](int index) { OnSceneLoaded(index); });
}

void AdManager::onDisable() {
    // The subscribed lambda captures this, so the subscription must not outlive the component.
    wf::scenes::sceneLoaded().unsubscribe(this);
    Configs().InitValues();
}

void AdManager::onDestroy() {
    // A manager that woke later has already replaced the pointer, and destroying the older one
    // must not clear it.
    if (instance == this) instance = nullptr;
}

void AdManager::start() {
    wf::services::host::setKeepAwake(true);
    SetInitialAdIndex();
    // The bar's resting point, between 30 and 70 percent, at which update stops until real loading
    // gets further.
    DummyLoadingvalue = wf::random::range(0.3f, 0.7f);
    DummyLoadingPercentage = 0;
    FinalLoadingPercentage = 0;
    if (Loading) Loading->setActive(true);
    LoadFirstScene();
    // The field keeps the count from before this start: 0 on the first run, while 1 is stored for
    // the next.
    SessionCount = wf::prefs::getInt(ads::AdPrefKeys::SessionCount, 0);
    wf::prefs::setInt(ads::AdPrefKeys::SessionCount, SessionCount + 1);
}

void AdManager::update() {
    // The bar creeps up to a random target while the real progress is still below it.
    if (DummyLoadingvalue > FinalLoadingPercentage && DummyLoadingvalue > DummyLoadingPercentage) {
        // The step is per frame, not per second: a target of 0.5 takes about 500 frames.
        DummyLoadingPercentage += 0.001f;
        ShowLoadingProgress(DummyLoadingPercentage);
    }
}

void AdManager::ShowLoadingProgress(float progress) {
    if (LoadingTxt) {
        // The cast cuts off the fraction, so 0.457 shows as 45%. Even the longest int fits the
        // 24-byte buffer.
        const int percent = static_cast<int>(progress * 100.0f);
        std::snprintf(loadingText_, sizeof loadingText_, "Loading %d%%", percent);
        LoadingTxt->setText(loadingText_);
    }
    if (LoadingBar) LoadingBar->fillAmount = progress;
}

void AdManager::SetDefaultValues() {
    IsForceHideBannerAd = true;
    if (AdController* ac = AdController::Instance) {
        ac->possibleInterstitialRequestTypeCount = 0;
        ac->possibleRewardedRequestTypeCount = 0;
        ac->possibleBannerRequestTypeCount = 0;
    }
    // Position -1 lies before the first rotation entry; SetInitialAdIndex passes it on to
    // NextRotationIndex to find the first use.
    AdIndexAtRAdsList = -1;
    AdIndexAtVideoRAdsList = -1;
    AdIndexAtBannerAdsList = -1;
    Ad_Configs& cfg = Configs();
    cfg.LastAdShownTime = static_cast<float>(-cfg.AdDelay);
}

// Safe to repeat only because fill clears each order before adding to it, and each count is taken
// from the finished order so the two agree. Without an AdController only the positions in this
// class are set.
void AdManager::SetInitialAdIndex() {
    SetDefaultValues();
    if (AdController* ac = AdController::Instance) {
        Ad_Configs& cfg = Configs();
        auto fill = [](const std::vector<int>& rotation, std::vector<AdController::AdType>& order,
                       int& count) {
            order.clear();
            for (int code : Ad_Configs::PreferenceOrder(rotation))
                order.push_back(static_cast<AdController::AdType>(code));
            count = static_cast<int>(order.size());
        };
        fill(cfg.RotationAdsList, ac->Interstital_Pref_Order,
             ac->possibleInterstitialRequestTypeCount);
        fill(cfg.RotationVideoAdsList, ac->Rewarded_Pref_Order,
             ac->possibleRewardedRequestTypeCount);
        fill(cfg.RotationBannerAdsList, ac->Banner_Pref_Order, ac->possibleBannerRequestTypeCount);
    }
    setNextInterstitialAdIndex();
    setNextVideoAdIndex();
    SetBannerAdIndex();
}

void AdManager::setNextInterstitialAdIndex() {
    AdIndexAtRAdsList =
        Configs().NextRotationIndex(Ad_Configs::AdFormat::Interstitial, AdIndexAtRAdsList);
}

void AdManager::setNextVideoAdIndex() {
    AdIndexAtVideoRAdsList =
        Configs().NextRotationIndex(Ad_Configs::AdFormat::RewardedVideo, AdIndexAtVideoRAdsList);
}

void AdManager::SetBannerAdIndex() {
    AdIndexAtBannerAdsList =
        Configs().NextRotationIndex(Ad_Configs::AdFormat::Banner, AdIndexAtBannerAdsList);
}

void AdManager::LoadFirstScene() {
    // Hiding first means a call after the menu opening leaves the overlay off; otherwise it is
    // switched back on below.
    if (Loading) Loading->setActive(false);
    if (IsMenuLoaded) return;
    if (Loading) Loading->setActive(true);
    RestartOpenMenuScene(MenuAdTexture ? 0.0f : 3.0f, false);
}

// Keeps at most one waiting opening, so a later call replaces the earlier delay. A scene load
// already begun runs as its own routine and is not stopped by this.
void AdManager::RestartOpenMenuScene(float waitTime, bool IsFromXml) {
    if (OpenMenuRoutine) stopRoutine(OpenMenuRoutine);
    OpenMenuRoutine = startRoutine(OpenMenuScene(waitTime, IsFromXml));
}

wf::Routine AdManager::OpenMenuScene(float waitTime, bool /*IsFromXml*/) {
    co_await wf::WaitSeconds{waitTime};
    // Checked after the wait, since the menu may have been opened meanwhile. The flag marks the
    // start of loading, not its end, which keeps another opening from loading the scene twice.
    if (!IsMenuLoaded) {
        startRoutine(LoadScene());
        IsMenuLoaded = true;
    }
}

namespace {
// A scene of the build list that is made in code or has its scene file.
bool sceneAvailable(int buildIndex, std::string& name) {
    const auto& list = wf::scenes::buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) return false;
    // Filled in before the availability tests, so the caller can name the scene in its error even
    // when the answer is false.
    name = list[buildIndex];
    for (const auto& [n, builder] : wf::Engine::get().builders())
        if (n == name) return true;
    std::error_code ec;
    // With the error code argument, a file system error counts as not found instead of throwing.
    return std::filesystem::exists(
        std::filesystem::path(wf::assets::root()) / "scenes" / (name + ".json"), ec);
}
}  // namespace

wf::Routine AdManager::LoadScene() {
    co_await wf::NextFrame{};
    FinalLoadingPercentage = 0;
    std::string name;
    if (!sceneAvailable(1, name)) {
        wf::log::error("AdManager: the menu scene (build index 1" +
                       (name.empty() ? std::string() : ", " + name) +
                       ") is missing; the start scene stays");
        co_return;
    }
    std::shared_ptr<wf::AsyncOperation> op = wf::scenes::loadSceneAsync(1);
    while (!op->isDone()) {
        FinalLoadingPercentage = op->progress();
        // Real progress takes over the bar only above the random target. With a target of 0.5, a
        // progress of 0.3 leaves the bar to update, and 0.6 is shown directly.
        if (FinalLoadingPercentage > DummyLoadingvalue) ShowLoadingProgress(FinalLoadingPercentage);
        co_await wf::NextFrame{};
    }
    FinalLoadingPercentage = 1;
    ShowLoadingProgress(FinalLoadingPercentage);
}

void AdManager::OnSceneLoaded(int buildIndex) {
    // Index 0 does not end the loading phase; the overlay stays until a scene with a higher index
    // has loaded.
    if (buildIndex <= 0) return;
    IsShowLaunchAppOpenAdFirstTime = false;
    if (Loading && Loading->activeSelf()) {
        Loading->setActive(false);
        if (EventSystemObj) EventSystemObj->setActive(false);
    }
}

bool AdManager::isWifi_OR_Data_Availble() const {
    return wf::net::isInternetReachable();
}

// ---- document addresses ---------------------------------------------------------------------

std::string AdManager::RemoteSettings::defaultFile() {
    std::string assets;
    if (wf::Engine* e = wf::Engine::instance()) assets = e->config().assetsDir;
    return (std::filesystem::path(assets) / "resources" / "Settings" / "RemoteConfig.json")
        .string();
}

// The result may be partial: commonConfigUrl survives when promotionHosts is missing, and a brand
// without a host stays empty with no message.
AdManager::RemoteSettings AdManager::RemoteSettings::load(const std::string& file) {
    RemoteSettings s;
    wf::files::ReadResult r = wf::files::read(file, wf::files::kDataFile);
    if (!r) {
        wf::log::error("AdManager: cannot read the remote document settings: " + r.error +
                       "; remote configuration will not load");
        return s;
    }
    std::optional<wf::data::Json> doc = wf::data::Json::parse(r.bytes);
    if (!doc || !doc->isObject()) {
        wf::log::error("AdManager: " + file +
                       " is not a JSON object; remote configuration "
                       "will not load");
        return s;
    }
    using wf::data::Json;
    auto text = [&](const Json& obj, const char* key) -> std::string {
        const Json* v = obj.find(key);
        if (!v) return {};
        if (!v->isString()) {
            wf::log::error(std::string("AdManager: ") + file + ": \"" + key +
                           "\" is not a text; ignored");
            return {};
        }
        return v->text();
    };
    s.commonConfigUrl = text(*doc, "commonConfigUrl");
    if (s.commonConfigUrl.empty())
        wf::log::error("AdManager: " + file + " gives no \"commonConfigUrl\"");
    const Json* hosts = doc->find("promotionHosts");
    if (!hosts || !hosts->isObject()) {
        wf::log::error("AdManager: " + file + " gives no \"promotionHosts\" object");
        return s;
    }
    // Hosts are looked up by brand name but stored by number, so the "Larkpoint" entry lands in
    // slot 1.
    for (int i = 0; i < e_publisherCount; ++i)
        s.promotionHosts[i] = text(*hosts, PublisherName(static_cast<e_publisher>(i)));
    return s;
}

// For Racing, a host of "h/files" gives "h/files/PromotionXmls/Racing.xml"; the slash is added
// only if the host does not already end in one.
std::string AdManager::PromotionUrl(const RemoteSettings& s, e_publisher p, GameCategory c) {
    int brand = static_cast<int>(p);
    const char* category = GameCategoryName(c);
    if (brand < 0 || brand >= e_publisherCount || !*category) return {};
    std::string host = s.promotionHosts[brand];
    if (host.empty()) return {};
    if (host.back() != '/') host += '/';
    return host + "PromotionXmls/" + category + ".xml";
}

void AdManager::SetCommonConfigUrlOverride(std::string url) {
    commonUrlOverride() = std::move(url);
}
void AdManager::SetPromoUrlOverride(std::string url) {
    promoUrlOverride() = std::move(url);
}
// Affects managers that wake afterwards; the current one has already copied its addresses.
void AdManager::ClearUrlOverrides() {
    commonUrlOverride().clear();
    promoUrlOverride().clear();
}

}  // namespace wf
