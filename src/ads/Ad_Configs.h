// The configuration of the ad and popup layer: networks and their rotation per format, the
// interstitial spacing, the per-action and per-page tables, the level lists of the popups, the
// popup switches, the promotion links and the published app version.
//
// One instance per run (Ad_Configs::Instance(), a data asset at "ScriptableObjects/Ad_Configs").
// It resets itself to the run-time defaults when it is enabled; the remote configuration reader
// then overwrites most fields. Every field is public and read and written directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ads/AdEnums.h"
#include "platform/core/Fields.h"

namespace wf {

struct Ad_ButtonAction {
    AdManagerEnums::Actiontype CurrentAction = AdManagerEnums::Actiontype::Launch_Ad;  // label
    bool IsActive = false;
    void visitFields(wf::FieldVisitor& v) {
        v.field("CurrentAction", CurrentAction);
        v.field("IsActive", IsActive);
    }
};

struct Ad_BannerAtPage {
    AdManagerEnums::PageType CurrentPage = AdManagerEnums::PageType::Menu;  // label
    bool IsActive = false;
    void visitFields(wf::FieldVisitor& v) {
        v.field("CurrentPage", CurrentPage);
        v.field("IsActive", IsActive);
    }
};

class Ad_Configs : public wf::Asset {
public:
    static constexpr const char* kResourcePath = "ScriptableObjects/Ad_Configs";
    static constexpr const char* kTypeName = "Ad_Configs";

    Ad_Configs();

    std::string LocalVersion;
    float SharePopDesign = 0;
    float WatchToUnlockPopDesign = 0;
    float GiftBoxPopDesign = 0;
    float DailyGiftsPopDesign = 0;
    float OfflineEarningsPopDesign = 0;
    float CoinsAddedPopDesign = 0;
    int AdDelay = 90;
    float LastAdShownTime = 0;
    int IsDebugOn = 0;
    int IsAdsOn = 0;
    int IsMenuAdOn = 0;
    int IsNativeAdOn = 0;
    std::vector<int> WatchToUnlockPopList_LC;
    std::vector<int> WatchToUnlockPopList_LF;
    std::vector<int> RatingPopInLevels;
    std::vector<int> SharingPopInLevels;
    std::vector<int> GiftPopInLevels;
    std::vector<int> GiftBoxCoinsList;
    std::string MenuAdImgLink;
    std::string MenuAdLinkTo;
    std::string ExitAdImgLink;
    std::string ExitAdLinkTo;
    std::string MenuAdUrl;
    std::vector<std::string> MgImgLinkList;
    std::vector<std::string> MgLinkToList;
    // Entry i belongs to the Actiontype / PageType of value i.
    std::vector<Ad_ButtonAction> M_Ad_ButtonAction;
    std::vector<Ad_BannerAtPage> M_Ad_BannerAtPage;
    std::vector<int> RotationAdsList{1, 2};
    std::vector<int> RotationVideoAdsList{1, 2};
    std::vector<int> RotationBannerAdsList{1, 2};
    // Mode flag per format (index: AdFormat); 1 = priority, anything else = rotation.
    std::vector<int> AdPriorityList{1, 1, 1};
    int IsRwdAdBreakEnabled = 0;
    int AdStartFromlvl = 0;
    std::string LiveVersion;

    void visitFields(wf::FieldVisitor& v) override;

    // Writes the run-time defaults. Popup switches, GiftBoxCoinsList, AdPriorityList and the
    // sizes and labels of the tables keep their designer values.
    void InitValues();

    // Lifecycle of the asset.
    void OnCreated();
    void OnEnable();  // LocalVersion <- the app's version, then InitValues()
    void OnDisable();
    void OnDestroy();  // InitValues()
    // Enables the asset the first time it is used in this run; later calls do nothing.
    void EnsureEnabled();
    bool IsEnabled() const { return enabled_; }

    // The process-wide instance: the authored data file when there is one, else a new asset
    // with the designer defaults. Enabled on first access.
    static std::shared_ptr<Ad_Configs> Instance();
    // Makes the asset type known to the data loader (Instance() does it too).
    static void RegisterAssetType();

    // ---- the rotation and priority contract ---------------------------------------------
    enum class AdFormat { RewardedVideo = 0, Interstitial = 1, Banner = 2 };
    const std::vector<int>& RotationList(AdFormat f) const;
    // Priority mode when the format's flag is 1 or the flag is missing.
    bool IsPriorityMode(AdFormat f) const;
    // The position after `position` has been used: -1 becomes 0; priority mode gives 0;
    // rotation mode walks the list cyclically. An empty list always gives 0.
    int NextRotationIndex(AdFormat f, int position) const;
    // Network code at a position, 0 when the position or the code names no network.
    int NetworkAt(AdFormat f, int position) const;
    // The entries 1 and 2 of a rotation list in order, duplicates kept.
    static std::vector<int> PreferenceOrder(const std::vector<int>& rotation);

    // ---- table access (out-of-range values read as inactive) -----------------------------
    bool IsActionActive(AdManagerEnums::Actiontype a) const;
    bool IsBannerPage(AdManagerEnums::PageType p) const;
    // Popup switches are on only when exactly 1.
    static bool SwitchOn(float popDesign) { return popDesign == 1.0f; }

private:
    // Pads the tables to one labelled entry per enumeration value (a data file may give fewer).
    void ensureTables();
    bool enabled_ = false;
};

}  // namespace wf
