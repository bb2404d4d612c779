/*
 * Fetches two remote XML documents and turns them into configuration values and images. start()
 * launches one routine for each: the common document is applied to Ad_Configs by
 * CommonDocumentReader, the promotion document fills the menu and exit ad links and loads their
 * images. CommonDocumentReader passes its actions outside the configuration to ReadEffects, so the
 * same reading serves the running game (LiveEffects) and the offline tools (CheckEffects). Items
 * are applied as they are read and not rolled back, so their order decides what a malformed
 * document leaves behind. IsXmlDataLoaded marks the end of the common stage.
 */
#include "ads/XMLReader.h"

#include <climits>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/Ad_Configs.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"
#include "platform/data/Project.h"
#include "platform/data/Registry.h"
#include "platform/net/HttpClient.h"

namespace wf {

using wf::net::XmlElement;

namespace ads {

// Accepts surrounding white space, one optional sign and then digits to the end: " -12 " gives
// -12, while "1.5", "+" and blank text fail. The result is written on success alone, so a caller's
// value survives a failure.
bool parseConfigInt(std::string_view s, int& out) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    if (b == e) return false;
    bool negative = false;
    if (s[b] == '+' || s[b] == '-') {
        negative = s[b] == '-';
        ++b;
    }
    if (b == e) return false;
    long long v = 0;
    for (size_t i = b; i < e; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // Tested after each digit, so the accumulator cannot overflow however long the text is.
        // The extra 1 lets 2147483648 through, which is valid only with a minus sign; the range
        // test after the loop rejects it without one.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

namespace {
// Gives at least one piece, and neighbouring separators give an empty one: "1..2" becomes "1", ""
// and "2". The pieces are views into the caller's text and must not outlive it.
std::vector<std::string_view> splitAt(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}
}  // namespace

bool isNewerVersionPublished(std::string_view local, std::string_view live) {
    std::vector<std::string_view> localParts = splitAt(local, '.');
    std::vector<std::string_view> liveParts = splitAt(live, '.');
    for (size_t i = 0; i < liveParts.size(); ++i) {
        int liveValue = 0;
        // A piece that is not a whole number ends the check with false: live "1.x" against local
        // "1.0" passes the first position and gives up at the second.
        if (!parseConfigInt(liveParts[i], liveValue)) return false;
        if (liveValue <= 0 || i >= localParts.size()) continue;
        int localValue = 0;
        if (!parseConfigInt(localParts[i], localValue)) return false;
        if (localValue < liveValue) return true;
    }
    return false;
}

}  // namespace ads

namespace {

std::string joinInts(const std::vector<int>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}

// What reading the common document does outside the configuration asset.
class ReadEffects {
public:
    virtual ~ReadEffects() = default;
    // Called when the LaunchAd attribute is present; true stands for the value 1 alone.
    virtual void launchAd(bool show) = 0;
    // Called once all four AdType lists have been replaced, so an implementation sees them
    // complete.
    virtual void rotationRead() = 0;
    // Called as soon as MenuAdOn or AdsOn has been read as 0, before the optional NativeAdOn is
    // looked at.
    virtual void menuOpensAtOnce() = 0;
    virtual void debugRead() = 0;
    // Called right after the two link lists are emptied and before IsMgOn is examined.
    virtual void moreGamesCleared() = 0;
    // Called when more games are on and at least one image link has been collected; both link
    // lists are filled by then.
    virtual void moreGamesRead() = 0;
};

// Applies the items of the common configuration document in their fixed order. Stops at the
// first malformed item: everything before it stays applied, nothing after it is touched.
class CommonDocumentReader {
public:
    // Configuration and effects are held by reference and must outlive the reader. The trace may
    // be null, which silences note().
    CommonDocumentReader(const XmlElement& main, Ad_Configs& cfg, ReadEffects& fx,
                         std::ostream* trace)
        : main_(main), cfg_(cfg), fx_(fx), trace_(trace) {}

    bool run();
    const std::string& stopElement() const { return stopElement_; }
    const std::string& stopAttribute() const { return stopAttribute_; }
    const std::string& stopReason() const { return stopReason_; }
    std::string stopText() const {
        std::string where = stopElement_;
        if (!stopAttribute_.empty()) where += "/" + stopAttribute_;
        return where + ": " + stopReason_;
    }

private:
    // Records where and why the reading ended. It returns false every time, so a caller can return
    // it directly and the chain in run() ends there.
    bool stop(const std::string& element, const std::string& attribute, std::string reason) {
        stopElement_ = element;
        stopAttribute_ = attribute;
        stopReason_ = std::move(reason);
        return false;
    }
    void note(const std::string& line) {
        if (trace_) *trace_ << line << '\n';
    }
    bool element(const char* name, XmlElement& out) {
        out = main_.child(name);
        if (!out) return stop(name, "", "required element is missing");
        return true;
    }
    // An attribute that is present but empty passes here; the number and list parsers are what
    // reject it.
    bool required(const XmlElement& el, const char* attr, std::string& out) {
        auto v = el.attribute(attr);
        if (!v) return stop(el.name(), attr, "required attribute is missing");
        out = *v;
        return true;
    }
    bool integer(const XmlElement& el, const char* attr, const std::string& raw, int& out) {
        if (!wf::ads::parseConfigInt(raw, out))
            return stop(el.name(), attr, "\"" + raw + "\" is not a whole number");
        return true;
    }
    bool requiredInt(const XmlElement& el, const char* attr, int& out) {
        std::string raw;
        return required(el, attr, raw) && integer(el, attr, raw, out);
    }
    // Appends the pieces of an underscore list one by one; a bad piece stops with the pieces
    // before it kept.
    bool appendList(const XmlElement& el, const char* attr, const std::string& raw,
                    std::vector<int>& target) {
        // Example: "3_7_12" appends 3, 7 and 12. A trailing underscore or an empty attribute
        // yields an empty piece, which is no whole number and stops the reading.
        for (std::string_view piece : splitPieces(raw)) {
            int v = 0;
            if (!wf::ads::parseConfigInt(piece, v))
                return stop(el.name(), attr,
                            "list piece \"" + std::string(piece) +
                                "\" is not a whole number (lists are separated by \"_\")");
            target.push_back(v);
        }
        return true;
    }
    bool replaceList(const XmlElement& el, const char* attr, std::vector<int>& target,
                     const char* field) {
        std::string raw;
        if (!required(el, attr, raw)) return false;
        // Cleared only after the attribute is known to exist, so a missing one keeps the old list.
        // A bad piece does not bring the old list back: "5_x_9" leaves just 5.
        target.clear();
        if (!appendList(el, attr, raw, target)) return false;
        note(el.name() + "/" + attr + " = \"" + raw + "\" -> " + field + " = " + joinInts(target));
        return true;
    }
    // Unlike replaceList, keeps what the list already holds and adds behind it, so reading the
    // same document twice into one configuration doubles the entries.
    bool appendRequiredList(const XmlElement& el, const char* attr, std::vector<int>& target,
                            const char* field) {
        std::string raw;
        if (!required(el, attr, raw) || !appendList(el, attr, raw, target)) return false;
        note(el.name() + "/" + attr + " = \"" + raw + "\" -> " + field + " appended, now " +
             joinInts(target));
        return true;
    }
    // Sets the active flags by position, so "1_0_2" gives on, off, off. A shorter list leaves the
    // remaining entries as they were; a longer one stops the reading after the whole table has
    // been written.
    template <typename Entry>
    bool flags(const XmlElement& el, const char* attr, std::vector<Entry>& table,
               const char* field) {
        std::string raw;
        if (!required(el, attr, raw)) return false;
        size_t i = 0;
        for (std::string_view piece : splitPieces(raw)) {
            int v = 0;
            if (!wf::ads::parseConfigInt(piece, v))
                return stop(el.name(), attr,
                            "list piece \"" + std::string(piece) + "\" is not a whole number");
            if (i >= table.size())
                return stop(el.name(), attr,
                            "list is longer than the table of " + std::to_string(table.size()) +
                                " entries");
            table[i++].IsActive = v == 1;
        }
        std::string state;
        for (auto& e : table) state += e.IsActive ? '1' : '0';
        note(el.name() + "/" + attr + " = \"" + raw + "\" -> " + field + " active flags " + state);
        return true;
    }
    // The pieces are views into the string passed in, so it has to stay alive and unchanged while
    // they are used; the loops above pass a string held by their caller or by themselves.
    static std::vector<std::string_view> splitPieces(const std::string& raw) {
        std::vector<std::string_view> parts;
        std::string_view s(raw);
        size_t start = 0;
        for (;;) {
            size_t at = s.find('_', start);
            if (at == std::string_view::npos) {
                parts.push_back(s.substr(start));
                return parts;
            }
            parts.push_back(s.substr(start, at - start));
            start = at + 1;
        }
    }

    bool readAddelay();
    bool readVersion();
    bool readPopUpLvls();
    bool readWatchToUnlock();
    bool readAdType();
    bool readAdIn();
    bool readDebug();
    bool readMoreGames();

    // Held by value, unlike the configuration and the effects, which belong to the caller.
    XmlElement main_;
    Ad_Configs& cfg_;
    ReadEffects& fx_;
    std::ostream* trace_;
    std::string stopElement_, stopAttribute_, stopReason_;
};

// The && chain is what enforces the order and the stop: the first step to return false keeps all
// later ones from running.
bool CommonDocumentReader::run() {
    return readAddelay() && readVersion() && readPopUpLvls() && readWatchToUnlock() &&
           readAdType() && readAdIn() && readDebug() && readMoreGames();
}

bool CommonDocumentReader::readAddelay() {
    XmlElement el;
    int v = 0;
    if (!element("Addelay", el) || !requiredInt(el, "Addelay", v)) return false;
    cfg_.AdDelay = v;
    // Puts the last showing one full delay before time zero: a delay of 90 gives -90, so the
    // distance from time 0 is already 90.
    cfg_.LastAdShownTime = static_cast<float>(-v);
    note("Addelay/Addelay = " + std::to_string(v) + " -> AdDelay = " + std::to_string(v) +
         ", LastAdShownTime = " + std::to_string(-v));
    // The two attributes from here on are optional: an absent one changes nothing, but one that is
    // present and malformed stops the whole reading.
    if (auto raw = el.attribute("AdStartLvl")) {
        if (!integer(el, "AdStartLvl", *raw, v)) return false;
        cfg_.AdStartFromlvl = v;
        note("Addelay/AdStartLvl = " + std::to_string(v) +
             " -> AdStartFromlvl = " + std::to_string(v));
    }
    if (auto raw = el.attribute("LaunchAd")) {
        if (!integer(el, "LaunchAd", *raw, v)) return false;
        fx_.launchAd(v == 1);
        note("Addelay/LaunchAd = " + std::to_string(v) +
             " -> AdManager.IsShowLaunchAppOpenAdFirstTime = " + (v == 1 ? "true" : "false"));
    }
    return true;
}

// The element is required but its attribute is not: without the attribute the previous LiveVersion
// stays, the absence is logged and the reading goes on.
bool CommonDocumentReader::readVersion() {
    XmlElement el;
    if (!element("Version", el)) return false;
    if (auto raw = el.attribute("Version")) {
        cfg_.LiveVersion = *raw;
        note("Version/Version = \"" + *raw + "\" -> LiveVersion");
    } else {
        wf::log::error("------- version attribute is not available");
        note("Version/Version absent -> LiveVersion stays \"" + cfg_.LiveVersion + "\"");
    }
    return true;
}

bool CommonDocumentReader::readPopUpLvls() {
    XmlElement el;
    if (!element("PopUpLvls", el)) return false;
    if (!replaceList(el, "RateInLvls", cfg_.RatingPopInLevels, "RatingPopInLevels")) return false;
    if (!replaceList(el, "ShareInLvls", cfg_.SharingPopInLevels, "SharingPopInLevels"))
        return false;
    auto gift = el.attribute("GiftInLvls");
    // Without GiftInLvls the step ends successfully here, so GiftCoins is required just when gift
    // levels are given.
    if (!gift) return true;
    if (!appendList(el, "GiftInLvls", *gift, cfg_.GiftPopInLevels)) return false;
    note("PopUpLvls/GiftInLvls = \"" + *gift + "\" -> GiftPopInLevels appended, now " +
         joinInts(cfg_.GiftPopInLevels));
    int g = 0;
    if (!requiredInt(el, "GiftCoins", g)) return false;
    // The largest amount made below is g + 100 * 9, so g + 900 must fit an int. The sum is taken
    // in long long, because in int the test itself could overflow. The gift levels are already
    // appended when this stops.
    if (static_cast<long long>(g) + 900 > INT_MAX)
        return stop("PopUpLvls", "GiftCoins",
                    std::to_string(g) + " is too large for a coin amount");
    // The upper bound of the random range is exclusive, so the factor runs from 1 to 9: GiftCoins
    // of 50 gives amounts from 150 to 950 in steps of 100. They are added behind what the list
    // already holds.
    for (int i = 0; i < 20; ++i)
        cfg_.GiftBoxCoinsList.push_back(g + 100 * wf::random::range(1, 10));
    note("PopUpLvls/GiftCoins = " + std::to_string(g) + " -> 20 amounts of " + std::to_string(g) +
         " + 100 x (1..9) appended to GiftBoxCoinsList");
    return true;
}

bool CommonDocumentReader::readWatchToUnlock() {
    XmlElement el = main_.child("WatchToUnlockPop");
    // The element may be absent, but once it is there both attributes are required. A bad LFCount
    // leaves the LCCount values appended.
    if (!el) return true;
    return appendRequiredList(el, "LCCount", cfg_.WatchToUnlockPopList_LC,
                              "WatchToUnlockPopList_LC") &&
           appendRequiredList(el, "LFCount", cfg_.WatchToUnlockPopList_LF,
                              "WatchToUnlockPopList_LF");
}

bool CommonDocumentReader::readAdType() {
    XmlElement el;
    if (!element("AdType", el)) return false;
    if (!replaceList(el, "RotationType", cfg_.RotationAdsList, "RotationAdsList") ||
        !replaceList(el, "RotationRewardType", cfg_.RotationVideoAdsList, "RotationVideoAdsList") ||
        !replaceList(el, "RotationBannerType", cfg_.RotationBannerAdsList,
                     "RotationBannerAdsList") ||
        !replaceList(el, "AdPriority", cfg_.AdPriorityList, "AdPriorityList"))
        return false;
    // Must follow all four lists. If AdPriority is malformed, the three rotation lists are already
    // replaced but this call is skipped, so the orders in use stay those of the earlier lists.
    fx_.rotationRead();
    note("AdType read -> network rotation applied (every position back to 0)");
    return true;
}

bool CommonDocumentReader::readAdIn() {
    XmlElement el;
    int v = 0;
    if (!element("AdIn", el)) return false;
    if (!flags(el, "pages", cfg_.M_Ad_ButtonAction, "M_Ad_ButtonAction")) return false;
    if (!flags(el, "BannerAdPages", cfg_.M_Ad_BannerAtPage, "M_Ad_BannerAtPage")) return false;
    if (!requiredInt(el, "RwdAdBreak", v)) return false;
    cfg_.IsRwdAdBreakEnabled = v;
    note("AdIn/RwdAdBreak = " + std::to_string(v) + " -> IsRwdAdBreakEnabled");
    if (!requiredInt(el, "AdsOn", v)) return false;
    cfg_.IsAdsOn = v;
    note("AdIn/AdsOn = " + std::to_string(v) + " -> IsAdsOn");
    if (!requiredInt(el, "MenuAdOn", v)) return false;
    cfg_.IsMenuAdOn = v;
    note("AdIn/MenuAdOn = " + std::to_string(v) + " -> IsMenuAdOn");
    // Both switches are known only at this point, and either one at 0 is enough. A malformed
    // NativeAdOn below still stops the reading, but the menu request has already been made.
    if (cfg_.IsMenuAdOn == 0 || cfg_.IsAdsOn == 0) {
        fx_.menuOpensAtOnce();
        note("menu ad or ads switched off -> the menu scene opens at once");
    }
    if (auto raw = el.attribute("NativeAdOn")) {
        if (!integer(el, "NativeAdOn", *raw, v)) return false;
        cfg_.IsNativeAdOn = v;
        note("AdIn/NativeAdOn = " + std::to_string(v) + " -> IsNativeAdOn");
    }
    return true;
}

bool CommonDocumentReader::readDebug() {
    XmlElement el;
    int v = 0;
    if (!element("Debug", el) || !requiredInt(el, "IsOn", v)) return false;
    cfg_.IsDebugOn = v;
    fx_.debugRead();
    note("Debug/IsOn = " + std::to_string(v) + " -> IsDebugOn; log output switched on");
    return true;
}

bool CommonDocumentReader::readMoreGames() {
    XmlElement el = main_.child("moregames");
    if (!el) return true;
    // Emptied before IsMgOn is parsed, so a malformed switch leaves no links behind. A document
    // without the moregames element never gets here and keeps the existing lists.
    cfg_.MgImgLinkList.clear();
    cfg_.MgLinkToList.clear();
    fx_.moreGamesCleared();
    // Starts at 0, so an element without IsMgOn counts as switched off: the lists stay empty and
    // the reading succeeds.
    int on = 0;
    if (auto raw = el.attribute("IsMgOn"))
        if (!integer(el, "IsMgOn", *raw, on)) return false;
    note("moregames/IsMgOn = " + std::to_string(on) + " -> more-games lists emptied");
    if (on != 1) return true;
    for (int n = 1; n <= 10; ++n)
        if (auto link = el.attribute("mgImgLink" + std::to_string(n)))
            cfg_.MgImgLinkList.push_back(*link);
    // Being switched on without a single image link counts as malformed; the reading fails here
    // with both link lists empty.
    if (cfg_.MgImgLinkList.empty())
        return stop("moregames", "IsMgOn", "more games are on but no mgImgLink1..10 is given");
    for (size_t n = 1; n <= cfg_.MgImgLinkList.size(); ++n)
        if (auto link = el.attribute("mgLinkto" + std::to_string(n)))
            cfg_.MgLinkToList.push_back(*link);
    for (size_t i = 0; i < cfg_.MgImgLinkList.size(); ++i)
        note("moregames image " + std::to_string(i) + " = " + cfg_.MgImgLinkList[i] +
             (i < cfg_.MgLinkToList.size() ? " -> " + cfg_.MgLinkToList[i]
                                           : std::string(" (no target, not fetched)")));
    fx_.moreGamesRead();
    return true;
}

// Effects of the live reader: into AdManager, the log switch and the image chain.
class LiveEffects : public ReadEffects {
public:
    // Keeps a reference to the component, which must outlive this object, and takes the image
    // chain as a function, because starting a routine is the component's business.
    explicit LiveEffects(XMLReader& r, std::function<void()> startChain)
        : reader_(r), startChain_(std::move(startChain)) {}
    void launchAd(bool show) override {
        if (AdManager::instance) AdManager::instance->IsShowLaunchAppOpenAdFirstTime = show;
    }
    void rotationRead() override {
        if (AdManager::instance) AdManager::instance->SetInitialAdIndex();
    }
    void menuOpensAtOnce() override {
        wf::log::info("xml load handler call menuscene medu ad disabled case");
        if (AdManager::instance) AdManager::instance->RestartOpenMenuScene(0.0f, true);
    }
    void debugRead() override { wf::log::setVerbose(true); }
    // Drops the old images together with the links they belonged to, since the two lists are
    // matched by position, and keeps the element for users of the component.
    void moreGamesCleared() override {
        if (AdManager::instance) AdManager::instance->MgImgList.clear();
        reader_.MoreGamesNode = reader_.MainNode.child("moregames");
    }
    void moreGamesRead() override { startChain_(); }

private:
    XMLReader& reader_;
    std::function<void()> startChain_;
};

Ad_Configs& liveConfigs() {
    if (AdManager::instance) return AdManager::instance->Configs();
    // The static pointer shares ownership of the asset, so the returned reference stays valid
    // after this function ends; a local pointer might let the asset go.
    static std::shared_ptr<Ad_Configs> keep;
    keep = Ad_Configs::Instance();
    return *keep;
}

bool reachable() {
    return AdManager::instance ? AdManager::instance->isWifi_OR_Data_Availble()
                               : wf::net::isInternetReachable();
}

}  // namespace

// ---- the component -------------------------------------------------------------------------

void XMLReader::visitFields(wf::FieldVisitor& v) {
    v.field("IsEnableXMLDownloadSetup", IsEnableXMLDownloadSetup);
}

void XMLReader::awake() {
    Instance = this;
}

void XMLReader::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

// Finishes the stage with the values the configuration already holds. SetInitialAdIndex is called
// here because no AdType item was read that would have triggered it.
void XMLReader::EndConfigurationStage() {
    IsXmlDataLoaded = true;
    if (AdManager::instance) AdManager::instance->SetInitialAdIndex();
}

void XMLReader::start() {
    if (!IsEnableXMLDownloadSetup) {
        EndConfigurationStage();
        return;
    }
    IsXmlDataLoaded = false;
    // The two routines do not wait for each other, so neither may rely on values the other reads.
    // The promotion routine has no influence on IsXmlDataLoaded.
    startRoutine(LoadAllCommonXml());
    startRoutine(LoadPromotionXml());
}

// Has three outcomes. Without a network or a download the stage ends on the existing values; a
// complete reading sets IsXmlDataLoaded; a reading that stops at a malformed item leaves it false
// and the items before it applied.
wf::Routine XMLReader::LoadAllCommonXml() {
    if (!reachable()) {
        wf::log::error("Network Issue while Loading ALL XML");
        EndConfigurationStage();
        co_return;
    }
    std::string url = AdManager::instance ? AdManager::instance->AllCommonUrl : std::string();
    auto req = wf::net::requestText(url);
    co_await wf::WaitFor{req};
    if (!req->succeeded()) {
        wf::log::error("XMLReader: common configuration not loaded (" + req->errorText() +
                       "); running on the default configuration");
        EndConfigurationStage();
        co_return;
    }
    wf::net::XmlDocument doc = wf::net::XmlDocument::parse(req->text());
    // A parse error is logged but does not end the routine; the required-element checks of the
    // reader decide how far the reading gets.
    if (!doc.ok()) wf::log::error("exception ex=" + doc.errorText());
    MainNode = doc.child("GameData");

    Ad_Configs& cfg = liveConfigs();
    LiveEffects fx(*this, [this] {
        if (AdManager::instance) {
            // Makes one empty slot per link before the chain starts, because the chain writes into
            // existing slots only and skips positions beyond the end.
            AdManager::instance->MgImgList.assign(liveConfigs().MgImgLinkList.size(), nullptr);
            startRoutine(LoadMoreGamesImages(0));
        }
    });
    CommonDocumentReader reader(MainNode, cfg, fx, nullptr);
    if (!reader.run()) {
        wf::log::error("XMLReader: common configuration stopped at " + reader.stopText() +
                       "; later items keep their values");
        co_return;
    }
    // Set after the last item, so code that sees the flag after a download finds the whole
    // document applied.
    IsXmlDataLoaded = true;
    if (wf::ads::isNewerVersionPublished(cfg.LocalVersion, cfg.LiveVersion)) {
        wf::log::info("XMLReader: version " + cfg.LiveVersion + " is published (installed " +
                      cfg.LocalVersion + ")");
        UpdateAvailable.raise();
    }
}

// Finds another position with the same link whose image has already arrived, so it need not be
// fetched again. With links a, b, a and position 2 the answer is 0 if slot 0 holds an image, and
// -1 if that download failed.
int XMLReader::IsFoundMGLink(int p) const {
    AdManager* am = AdManager::instance;
    if (!am || p < 0) return -1;
    const auto& links = liveConfigs().MgImgLinkList;
    if (static_cast<size_t>(p) >= links.size()) return -1;
    for (size_t j = 0; j < links.size(); ++j) {
        if (j == static_cast<size_t>(p) || links[j] != links[static_cast<size_t>(p)]) continue;
        if (j < am->MgImgList.size() && am->MgImgList[j]) return static_cast<int>(j);
    }
    return -1;
}

// Loads the images strictly one after another, which is what lets a repeated link reuse an earlier
// result. The manager and the lists are checked again on each turn, as they can change while a
// download is awaited.
wf::Routine XMLReader::LoadMoreGamesImages(int p) {
    for (;;) {
        const Ad_Configs& cfg = liveConfigs();
        if (!AdManager::instance || p < 0 || static_cast<size_t>(p) >= cfg.MgImgLinkList.size())
            co_return;
        int j = IsFoundMGLink(p);
        NextMGIndex = p + 1;
        if (j >= 0) {
            auto& slots = AdManager::instance->MgImgList;
            if (static_cast<size_t>(p) < slots.size()) slots[p] = slots[j];
        } else {
            std::string url = cfg.MgImgLinkList[p];
            auto req = wf::net::requestImage(url);
            co_await wf::WaitFor{req};
            // The manager may have gone during the wait, so it is tested again and its image list
            // is fetched after the wait, not carried across it.
            if (!AdManager::instance) co_return;
            auto& slots = AdManager::instance->MgImgList;
            // A failed download leaves its slot empty and the chain moves on to the next position.
            if (req->succeeded()) {
                if (static_cast<size_t>(p) < slots.size()) slots[p] = req->image();
            } else {
                wf::log::error("XMLReader: more-games image " + std::to_string(p) +
                               " not loaded=" + req->errorText());
            }
        }
        // Goes on while the next position has a target link: with three images and two targets,
        // positions 0 and 1 are loaded and the chain ends before 2.
        if (static_cast<size_t>(NextMGIndex) < liveConfigs().MgLinkToList.size())
            p = NextMGIndex;
        else
            co_return;
    }
}

// Prefers the element named after this app's package and falls back to the one for the
// orientation, which is Portrait when no manager runs. Values are written as they are found, so a
// failure further down keeps the earlier ones.
bool XMLReader::ReadPromotionDocument(Ad_Configs& cfg) {
    XmlElement chosen = MainMenuAdNode.child(wf::project().packageIdentifier);
    if (!chosen) {
        bool landscape = AdManager::instance && AdManager::instance->b_IslandScape;
        chosen = MainMenuAdNode.child(landscape ? "Landscape" : "Portrait");
    }
    auto fail = [](const std::string& why) {
        wf::log::error("XMLReader: promotion document stopped: " + why);
        return false;
    };
    if (!chosen) return fail("no element for this app, nor for its orientation");
    auto mimg = chosen.attribute("mimg");
    if (!mimg) return fail(chosen.name() + "/mimg is missing");
    cfg.MenuAdImgLink = *mimg;
    auto linkto = chosen.attribute("linkto");
    if (!linkto) return fail(chosen.name() + "/linkto is missing");
    cfg.MenuAdLinkTo = *linkto;
    // The exit ad is optional as a pair: without Eimg nothing changes, but with it Elinkto is
    // required. If that is missing, the new image link is already stored when the method fails.
    if (auto eimg = chosen.attribute("Eimg")) {
        cfg.ExitAdImgLink = *eimg;
        auto elinkto = chosen.attribute("Elinkto");
        if (!elinkto) return fail(chosen.name() + "/Elinkto is missing (Eimg is given)");
        cfg.ExitAdLinkTo = *elinkto;
    }
    return true;
}

// Each failure just ends this routine; nothing is retried, and the promotion links keep whatever
// they held or had been given by then.
wf::Routine XMLReader::LoadPromotionXml() {
    if (!reachable()) {
        wf::log::error("Network Issue while Loading ALL XML 2");
        co_return;
    }
    auto req = wf::net::requestText(liveConfigs().MenuAdUrl);
    co_await wf::WaitFor{req};
    if (!req->succeeded()) {
        wf::log::info("XMLReader: promotion document not loaded (" + req->errorText() + ")");
        co_return;
    }
    wf::net::XmlDocument doc = wf::net::XmlDocument::parse(req->text());
    MainMenuAdNode = doc.child("games");
    Ad_Configs& cfg = liveConfigs();
    // A failed reading starts neither image, even when its link was stored before the failure.
    if (!ReadPromotionDocument(cfg)) co_return;
    if (!cfg.MenuAdImgLink.empty()) startRoutine(LoadMenuAdImage());
    if (!cfg.ExitAdImgLink.empty()) startRoutine(LoadExitAdImage());
}

wf::Routine XMLReader::LoadMenuAdImage() {
    auto req = wf::net::requestImage(liveConfigs().MenuAdImgLink);
    co_await wf::WaitFor{req};
    if (!req->succeeded()) {
        wf::log::error("menuAd not loaded=" + req->errorText());
        co_return;
    }
    // Stored before the event is raised, so listeners find the new texture in the manager. The
    // event is raised without a manager too, but not after a failed download.
    if (AdManager::instance) AdManager::instance->MenuAdTexture = req->image();
    MenuAdImageLoaded.raise();
}

wf::Routine XMLReader::LoadExitAdImage() {
    auto req = wf::net::requestImage(liveConfigs().ExitAdImgLink);
    co_await wf::WaitFor{req};
    if (!req->succeeded()) {
        wf::log::error("LoadExitAd not loaded=" + req->errorText());
        co_return;
    }
    // Same order as for the menu image: the texture is in place before listeners are told.
    if (AdManager::instance) AdManager::instance->ExitAdTexture = req->image();
    ExitAdImageLoaded.raise();
}

// ---- command-line tools --------------------------------------------------------------------

namespace {

// Effects of the offline check: described, never performed.
class CheckEffects : public ReadEffects {
public:
    void launchAd(bool) override {}
    void rotationRead() override {}
    void menuOpensAtOnce() override {}
    void debugRead() override {}
    void moreGamesCleared() override {}
    void moreGamesRead() override {}
};

}  // namespace

namespace ads {

std::string dumpAdConfigJson() {
    // Holds the asset for the whole function when no manager runs, because cfg is a plain pointer
    // and owns nothing.
    std::shared_ptr<Ad_Configs> keep;
    Ad_Configs* cfg = nullptr;
    if (AdManager::instance) {
        cfg = &AdManager::instance->Configs();
    } else {
        keep = Ad_Configs::Instance();
        cfg = keep.get();
    }
    data::Json doc = data::Json::object();
    doc.set("Ad_Configs", data::fieldsJson([cfg](FieldVisitor& v) { cfg->visitFields(v); }));
    doc.set("IsXmlDataLoaded", XMLReader::Instance && XMLReader::Instance->IsXmlDataLoaded);
    // The orders mediation works with, as the controller holds them: a reading that stopped
    // part-way may have changed the lists without the orders. Null when no controller runs.
    auto order = [](const std::vector<AdController::AdType>& o) {
        data::Json items = data::Json::array();
        for (AdController::AdType t : o) items.push(static_cast<int>(t));
        return items;
    };
    const AdController* ac = AdController::Instance;
    doc.set("Interstital_Pref_Order", ac ? order(ac->Interstital_Pref_Order) : data::Json());
    doc.set("Rewarded_Pref_Order", ac ? order(ac->Rewarded_Pref_Order) : data::Json());
    doc.set("Banner_Pref_Order", ac ? order(ac->Banner_Pref_Order) : data::Json());
    return doc.dump(2) + "\n";
}

// Tries a document from disk and traces each item to the stream. Returns 0 when every item applies
// and 1 when the file cannot be read or an item is malformed.
int checkConfigFile(const std::string& path, std::ostream& out) {
    wf::files::ReadResult file = wf::files::read(path, wf::files::kConfigDocument);
    if (!file) {
        out << file.error << "\n";
        return 1;
    }
    net::XmlDocument doc = net::XmlDocument::parse(file.bytes);
    if (!doc.ok()) out << "exception ex=" << doc.errorText() << "\n";
    XmlElement main = doc.child("GameData");

    // A separate local configuration, so the check leaves the running one untouched. OnEnable
    // gives it the installed version and the run-time defaults, which the version check and the
    // trace build on.
    Ad_Configs cfg;
    cfg.OnEnable();
    CheckEffects fx;
    CommonDocumentReader reader(main, cfg, fx, &out);
    if (!reader.run()) {
        out << "MALFORMED at " << reader.stopElement();
        if (!reader.stopAttribute().empty()) out << "/" << reader.stopAttribute();
        out << ": " << reader.stopReason() << "\n";
        out << "reading stops here: later items keep their values and the configuration stage "
               "does not complete\n";
        return 1;
    }
    bool prompt = isNewerVersionPublished(cfg.LocalVersion, cfg.LiveVersion);
    out << "version check: installed " << cfg.LocalVersion << ", published " << cfg.LiveVersion
        << " -> " << (prompt ? "update prompt" : "no prompt") << "\n";
    out << "OK: every item applies\n";
    return 0;
}

// Applies the text to the caller's configuration without resetting it first, so list items that
// append add to what is there. On false, the items before the malformed one remain applied.
bool readCommonDocument(std::string_view text, Ad_Configs& cfg, std::ostream* trace) {
    net::XmlDocument doc = net::XmlDocument::parse(text);
    CheckEffects fx;
    CommonDocumentReader reader(doc.child("GameData"), cfg, fx, trace);
    return reader.run();
}

void registerRemoteConfigTypes() {
    registry::add<AdManager>();
    registry::add<XMLReader>();
    Ad_Configs::RegisterAssetType();
}

}  // namespace ads

}  // namespace wf
