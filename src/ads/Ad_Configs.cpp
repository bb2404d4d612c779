/*
 * Keeps the ad settings in one shared asset and answers questions about them, such as which
 * network a rotation position names and whether an action or page is active. Instance() loads the
 * asset, or makes it with defaults, and enables it; enabling runs InitValues. The action and page
 * tables are indexed by enum value, so ensureTables has to run before code that indexes them
 * without a check.
 */
#include "ads/Ad_Configs.h"

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"

namespace wf {

using wf::log::info;

Ad_Configs::Ad_Configs() {
    ensureTables();
}

// The quoted names are what the visitor sees, so they must stay the same when a member is renamed.
// Loaded tables may be shorter than the enums, which is why ensureTables runs again in OnEnable.
void Ad_Configs::visitFields(wf::FieldVisitor& v) {
    v.field("LocalVersion", LocalVersion);
    v.field("SharePopDesign", SharePopDesign);
    v.field("WatchToUnlockPopDesign", WatchToUnlockPopDesign);
    v.field("GiftBoxPopDesign", GiftBoxPopDesign);
    v.field("DailyGiftsPopDesign", DailyGiftsPopDesign);
    v.field("OfflineEarningsPopDesign", OfflineEarningsPopDesign);
    v.field("CoinsAddedPopDesign", CoinsAddedPopDesign);
    v.field("AdDelay", AdDelay);
    v.field("LastAdShownTime", LastAdShownTime);
    v.field("IsDebugOn", IsDebugOn);
    v.field("IsAdsOn", IsAdsOn);
    v.field("IsMenuAdOn", IsMenuAdOn);
    v.field("IsNativeAdOn", IsNativeAdOn);
    v.field("WatchToUnlockPopList_LC", WatchToUnlockPopList_LC);
    v.field("WatchToUnlockPopList_LF", WatchToUnlockPopList_LF);
    v.field("RatingPopInLevels", RatingPopInLevels);
    v.field("SharingPopInLevels", SharingPopInLevels);
    v.field("GiftPopInLevels", GiftPopInLevels);
    v.field("GiftBoxCoinsList", GiftBoxCoinsList);
    v.field("MenuAdImgLink", MenuAdImgLink);
    v.field("MenuAdLinkTo", MenuAdLinkTo);
    v.field("ExitAdImgLink", ExitAdImgLink);
    v.field("ExitAdLinkTo", ExitAdLinkTo);
    v.field("MenuAdUrl", MenuAdUrl);
    v.field("MgImgLinkList", MgImgLinkList);
    v.field("MgLinkToList", MgLinkToList);
    v.field("M_Ad_ButtonAction", M_Ad_ButtonAction);
    v.field("M_Ad_BannerAtPage", M_Ad_BannerAtPage);
    v.field("RotationAdsList", RotationAdsList);
    v.field("RotationVideoAdsList", RotationVideoAdsList);
    v.field("RotationBannerAdsList", RotationBannerAdsList);
    v.field("AdPriorityList", AdPriorityList);
    v.field("IsRwdAdBreakEnabled", IsRwdAdBreakEnabled);
    v.field("AdStartFromlvl", AdStartFromlvl);
    v.field("LiveVersion", LiveVersion);
}

// Fills both tables so that entry i carries enum value i. A table of 3 entries gets value 3 next,
// and so on up to the count. Existing entries are kept, and a longer table is not cut.
void Ad_Configs::ensureTables() {
    bool padded = false;
    while (M_Ad_ButtonAction.size() < static_cast<size_t>(AdManagerEnums::ActiontypeCount)) {
        Ad_ButtonAction e;
        e.CurrentAction = static_cast<AdManagerEnums::Actiontype>(M_Ad_ButtonAction.size());
        M_Ad_ButtonAction.push_back(e);
        padded = true;
    }
    while (M_Ad_BannerAtPage.size() < static_cast<size_t>(AdManagerEnums::PageTypeCount)) {
        Ad_BannerAtPage e;
        e.CurrentPage = static_cast<AdManagerEnums::PageType>(M_Ad_BannerAtPage.size());
        M_Ad_BannerAtPage.push_back(e);
        padded = true;
    }
    // Padding before enabling is the normal way a new object fills its tables, so it is logged
    // only once enabled_ is set.
    if (padded && enabled_)
        wf::log::error(
            "Ad_Configs: the action or page table had fewer entries than values; "
            "padded with inactive entries");
}

// Sets the defaults for most fields. The popup design switches, GiftBoxCoinsList and
// AdPriorityList are not touched and keep the values they had.
void Ad_Configs::InitValues() {
    // Needed first: the table entries below are indexed without a bounds check.
    ensureTables();
    LocalVersion = wf::project().version;

    IsNativeAdOn = 0;
    AdStartFromlvl = 0;
    LiveVersion = "-1";
    AdDelay = 20;
    // The negative of AdDelay, so that the first ShowAd passes its delay check from time 0. Change
    // the two together.
    LastAdShownTime = -20;
    IsDebugOn = 1;
    IsAdsOn = 1;
    IsMenuAdOn = 1;

    // With these three lists empty, the gift box and watch-to-unlock popups open at no level until
    // the lists are filled.
    WatchToUnlockPopList_LC.clear();
    WatchToUnlockPopList_LF.clear();
    GiftPopInLevels.clear();
    RatingPopInLevels = {2, 5};
    SharingPopInLevels = {500};

    MenuAdImgLink.clear();
    MenuAdLinkTo.clear();
    ExitAdImgLink.clear();
    ExitAdLinkTo.clear();
    MenuAdUrl.clear();
    MgImgLinkList.clear();
    MgLinkToList.clear();

    // Everything is switched off first, so entries set earlier do not survive. After this,
    // RunActions shows an ad for Lvl_Win and Lvl_Fail alone.
    for (auto& e : M_Ad_ButtonAction) e.IsActive = false;
    M_Ad_ButtonAction[static_cast<size_t>(AdManagerEnums::Actiontype::Lvl_Win)].IsActive = true;
    M_Ad_ButtonAction[static_cast<size_t>(AdManagerEnums::Actiontype::Lvl_Fail)].IsActive = true;

    for (auto& e : M_Ad_BannerAtPage) e.IsActive = false;
    M_Ad_BannerAtPage[static_cast<size_t>(AdManagerEnums::PageType::Pause)].IsActive = true;

    // Code 1 is AdMob and 2 is ironSource, as the ad manager reads them. The order matters:
    // position 0 is the one NextRotationIndex returns to in priority mode.
    RotationAdsList = {1, 2};
    RotationVideoAdsList = {1, 2};
    RotationBannerAdsList = {1, 2};

    IsRwdAdBreakEnabled = 0;
}

void Ad_Configs::OnCreated() {
    info("Ad_Configs created");
}

// enabled_ is set before ensureTables so that a table that is too short at this point gets logged.
void Ad_Configs::OnEnable() {
    enabled_ = true;
    ensureTables();
    LocalVersion = wf::project().version;
    InitValues();
}

void Ad_Configs::OnDisable() {
    info("Ad_Configs disabled");
}

void Ad_Configs::OnDestroy() {
    InitValues();
}

// Does nothing once enabled_ is set, so later Instance() calls keep values changed since then,
// such as LastAdShownTime or a launch action that was switched off.
void Ad_Configs::EnsureEnabled() {
    if (!enabled_) OnEnable();
}

void Ad_Configs::RegisterAssetType() {
    wf::assets::registerType<Ad_Configs>(kTypeName);
}

std::shared_ptr<Ad_Configs> Ad_Configs::Instance() {
    RegisterAssetType();
    // Without an authored file the asset is made with its designer defaults. Going through the
    // loader keeps it in the asset cache, so a new engine (which clears the cache) starts fresh.
    wf::assets::addLoader(kTypeName, [](const std::string& path) -> std::shared_ptr<wf::Asset> {
        // Null tells the asset system that this loader does not serve the path.
        if (path != kResourcePath) return nullptr;
        auto fresh = std::make_shared<Ad_Configs>();
        fresh->OnCreated();
        return fresh;
    });
    std::shared_ptr<Ad_Configs> a = wf::assets::load<Ad_Configs>(kResourcePath);
    // Reached when the path gives no Ad_Configs. The replacement goes into the cache, so later
    // callers share the same object and its state.
    if (!a) {
        wf::log::error(std::string("Ad_Configs: ") + kResourcePath +
                       " is not an Ad_Configs asset; using the defaults");
        a = std::make_shared<Ad_Configs>();
        wf::assets::add(kResourcePath, a);
    }
    a->EnsureEnabled();
    return a;
}

const std::vector<int>& Ad_Configs::RotationList(AdFormat f) const {
    switch (f) {
        case AdFormat::RewardedVideo:
            return RotationVideoAdsList;
        case AdFormat::Interstitial:
            return RotationAdsList;
        case AdFormat::Banner:
            return RotationBannerAdsList;
    }
    // Reached only by a value outside the enum; the interstitial list then stands in.
    return RotationAdsList;
}

// A format without an entry counts as priority mode, so an empty AdPriorityList puts every format
// in it. An entry other than 1 means rotation.
bool Ad_Configs::IsPriorityMode(AdFormat f) const {
    size_t i = static_cast<size_t>(f);
    return i >= AdPriorityList.size() || AdPriorityList[i] == 1;
}

// In rotation mode a list of 2 goes 0, 1, 0. A position left over from a longer list also lands in
// range: 5 with 2 entries gives 6 % 2 = 0. Priority mode, a negative position and an empty list
// all give 0.
int Ad_Configs::NextRotationIndex(AdFormat f, int position) const {
    const auto& list = RotationList(f);
    if (position < 0 || list.empty() || IsPriorityMode(f)) return 0;
    return static_cast<int>((static_cast<size_t>(position) + 1) % list.size());
}

// Returns 0 for "no network", both for a position outside the list and for a code other than 1 or
// 2.
int Ad_Configs::NetworkAt(AdFormat f, int position) const {
    const auto& list = RotationList(f);
    if (position < 0 || static_cast<size_t>(position) >= list.size()) return 0;
    int code = list[static_cast<size_t>(position)];
    return code == 1 || code == 2 ? code : 0;
}

// Drops unknown codes and keeps order and duplicates: {2, 3, 1, 2} becomes {2, 1, 2}.
std::vector<int> Ad_Configs::PreferenceOrder(const std::vector<int>& rotation) {
    std::vector<int> out;
    for (int code : rotation)
        if (code == 1 || code == 2) out.push_back(code);
    return out;
}

// A negative enum value turns into a very large index here, so the size check rejects it as well.
// IsBannerPage relies on the same check.
bool Ad_Configs::IsActionActive(AdManagerEnums::Actiontype a) const {
    auto i = static_cast<size_t>(a);
    return i < M_Ad_ButtonAction.size() && M_Ad_ButtonAction[i].IsActive;
}

bool Ad_Configs::IsBannerPage(AdManagerEnums::PageType p) const {
    auto i = static_cast<size_t>(p);
    return i < M_Ad_BannerAtPage.size() && M_Ad_BannerAtPage[i].IsActive;
}

}  // namespace wf
