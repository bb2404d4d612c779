// The number and list syntax of the remote configuration, and the rotation rules that read the
// lists. One input line per list attribute, in the order of `kItems`; the rest of the document
// is valid, so the reading reaches every list. What the reader makes of a value is compared with
// the standard library's integer parsing, and the rotation reads are held to their ranges.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzAdConfigs.h"
#include "FuzzSupport.h"
#include "ads/Ad_Configs.h"
#include "ads/XMLReader.h"
#include "platform/net/XmlDocument.h"

using namespace wf;

namespace {

// One list attribute of the generated document. Its position in the table below is also its line
// number in the input and its index in `given`, so the three stay in step.
struct Item {
    const char* element;
    const char* attribute;
    const char* fallback;  // value when the input has no line for it; null leaves it out
};

// The order is relied on by index further down: entry 2 is the gift list that decides whether the
// coins are read, and the first ten entries line up with the `read` table. New entries must
// respect both, and they shift the two version lines that follow the items.
constexpr std::array<Item, 12> kItems{{
    {"PopUpLvls", "RateInLvls", "2_5_10"},
    {"PopUpLvls", "ShareInLvls", "3_8"},
    {"PopUpLvls", "GiftInLvls", nullptr},
    {"PopUpLvls", "GiftCoins", "500"},
    {"WatchToUnlockPop", "LCCount", "3"},
    {"WatchToUnlockPop", "LFCount", "2"},
    {"AdType", "RotationType", "1_2"},
    {"AdType", "RotationRewardType", "2_1"},
    {"AdType", "RotationBannerType", "1"},
    {"AdType", "AdPriority", "1_0_1"},
    {"AdIn", "pages", "0_1"},
    {"AdIn", "BannerAdPages", "1"},
}};
// Two more lines: the installed and the published version.

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "config_lists: %s\n", what.c_str());
    std::abort();
}

// Makes a raw input line fit between double quotes in the document. NUL bytes are dropped, as XML
// has no way to write them, and other bytes pass unchanged, so the value the parser hands back may
// differ from the line.
std::string escapeAttribute(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else if (c != '\0')
            out += c;
    }
    return out;
}

// The integer syntax by other means: trimmed, an optional sign, then digits that fit 32 bits.
std::optional<int> referenceInt(std::string_view s) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    bool negative = !s.empty() && s[0] == '-';
    // One sign at most is taken off, so "--1" fails the digit check below and a lone "-" ends up
    // empty and malformed.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    // std::from_chars takes a minus but no plus, so only the minus is put back. Parsing it
    // together with the digits lets -2147483648 through, while 2147483648 is out of range and
    // refused.
    std::string digits = (negative ? "-" : "") + std::string(s);
    int v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
    return v;
}

// Splits at each underscore, so "2_5_10" gives 2, 5, 10. One bad piece refuses the whole list, and
// an empty piece is bad: "", "1_" and "1__2" all yield no list.
std::optional<std::vector<int>> referenceList(std::string_view s) {
    std::vector<int> out;
    for (;;) {
        size_t at = s.find('_');
        auto v = referenceInt(s.substr(0, at));
        if (!v) return std::nullopt;
        out.push_back(*v);
        if (at == std::string_view::npos) return out;
        s.remove_prefix(at + 1);
    }
}

void checkIntSyntax(std::string_view text) {
    int got = 0;
    bool ok = wf::ads::parseConfigInt(text, got);
    auto want = referenceInt(text);
    // The number is compared only when both sides accept the text; the first test guarantees
    // `want` holds a value before it is dereferenced.
    if (ok != want.has_value() || (ok && got != *want))
        fail("\"" + std::string(text) + "\" read as " + (ok ? std::to_string(got) : "malformed"));
}

// Holds for whatever lists the configuration contains, empty ones included, so it can run after a
// reading that stopped halfway.
void checkRotationReads(const Ad_Configs& cfg) {
    using F = Ad_Configs::AdFormat;
    for (F f : {F::RewardedVideo, F::Interstitial, F::Banner}) {
        const auto& list = cfg.RotationList(f);
        int n = static_cast<int>(list.size());
        // Positions on both sides of each end of the list, plus a huge one. For a list of two they
        // are -2, -1, 0, 1, 1, 2, 3 and 1073741824.
        for (int p : {-2, -1, 0, 1, n - 1, n, n + 1, 1 << 30}) {
            int next = cfg.NextRotationIndex(f, p);
            // The next position must index the list; an empty list has no valid index, and there 0
            // is the one accepted answer.
            if (next < 0 || (n > 0 && next >= n) || (n == 0 && next != 0))
                fail("next position " + std::to_string(next) + " for a list of " +
                     std::to_string(n));
            int code = cfg.NetworkAt(f, p);
            if (code != 0 && code != 1 && code != 2) fail("network code " + std::to_string(code));
        }
        auto order = Ad_Configs::PreferenceOrder(list);
        // The order may be shorter than the list, since entries other than 1 and 2 must not appear
        // in it.
        if (order.size() > list.size()) fail("preference order longer than its list");
        for (int code : order)
            if (code != 1 && code != 2) fail("preference order names " + std::to_string(code));
    }
    // Runs from one below the first value to one past the last. The answers are ignored; the reads
    // only have to stay inside their tables, as they must for the pages below.
    for (int a = -1; a <= AdManagerEnums::ActiontypeCount; ++a)
        (void)cfg.IsActionActive(static_cast<AdManagerEnums::Actiontype>(a));
    for (int p = -1; p <= AdManagerEnums::PageTypeCount; ++p)
        (void)cfg.IsBannerPage(static_cast<AdManagerEnums::PageType>(p));
}

}  // namespace

// The log capture is set up before the configuration is first loaded, so that lines logged by the
// loading are captured as well.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wf::fuzz::quietLog();
    wf::fuzz::freshAdConfigs();
    return 0;
}

// Builds a document from the input lines, lets the game's reader apply it, then works out
// independently whether it should have been accepted and which lists it should have produced. Any
// disagreement aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    // At most fourteen lines are used and the rest is ignored. An empty line still counts and
    // gives an empty attribute, while a missing line gives the fallback.
    while (!input.empty() && lines.size() < kItems.size() + 2) {
        size_t at = input.find('\n');
        lines.push_back(input.substr(0, at));
        input.remove_prefix(at == std::string_view::npos ? input.size() : at + 1);
    }
    std::string_view local = lines.size() > kItems.size() ? lines[kItems.size()] : "1.0";
    std::string_view live = lines.size() > kItems.size() + 1 ? lines[kItems.size() + 1] : "-1";

    std::string xml = "<GameData><Addelay Addelay=\"30\"/><Version Version=\"" +
                      escapeAttribute(live) + "\"/><Debug IsOn=\"0\"/>";
    // The outer loop gathers the attributes of one element into a single tag, whatever their order
    // in the table.
    for (const char* element : {"PopUpLvls", "WatchToUnlockPop", "AdType", "AdIn"}) {
        xml += std::string("<") + element;
        if (std::string_view(element) == "AdIn")
            xml += " RwdAdBreak=\"0\" AdsOn=\"1\" MenuAdOn=\"1\"";
        for (size_t i = 0; i < kItems.size(); ++i) {
            if (std::string_view(kItems[i].element) != element) continue;
            if (i < lines.size())
                xml += std::string(" ") + kItems[i].attribute + "=\"" + escapeAttribute(lines[i]) +
                       "\"";
            else if (kItems[i].fallback)
                xml += std::string(" ") + kItems[i].attribute + "=\"" + kItems[i].fallback + "\"";
        }
        xml += "/>";
    }
    xml += "</GameData>";

    Ad_Configs& cfg = wf::fuzz::freshAdConfigs();
    bool complete = wf::ads::readCommonDocument(xml, cfg);

    // What the reader was given, as the document delivers it.
    wf::net::XmlDocument doc = wf::net::XmlDocument::parse(xml);
    // The expectations below are built from the parsed attributes, not the raw lines, because a
    // parser may normalize white space in them. Escaping is meant to make every input parse, so a
    // failure here is reported too.
    if (!doc.ok()) fail("the document made from the input does not parse: " + doc.errorText());
    wf::net::XmlElement main = doc.child("GameData");
    std::array<std::optional<std::string>, kItems.size()> given;
    bool wellFormed = true;
    for (size_t i = 0; i < kItems.size(); ++i) {
        given[i] = main.child(kItems[i].element).attribute(kItems[i].attribute);
        if (!given[i]) continue;
        if (std::string_view(kItems[i].attribute) == "GiftCoins") {
            checkIntSyntax(*given[i]);
            if (!given[2]) continue;  // only read with the gift list
            auto g = referenceInt(*given[i]);
            // A pool amount is the coins plus up to 900: one that would not fit is refused.
            wellFormed = wellFormed && g && *g <= INT32_MAX - 900;
            continue;
        }
        std::string_view rest = *given[i];
        // Checks every piece by itself, including those after a bad one, where `referenceList`
        // would already have stopped.
        for (;;) {
            size_t at = rest.find('_');
            checkIntSyntax(rest.substr(0, at));
            if (at == std::string_view::npos) break;
            rest.remove_prefix(at + 1);
        }
        auto list = referenceList(*given[i]);
        std::string_view attr = kItems[i].attribute;
        // The two page lists fill tables of fixed size, so one with more entries than its table
        // counts as malformed. The other lists have no limit.
        size_t table = attr == "pages"           ? cfg.M_Ad_ButtonAction.size()
                       : attr == "BannerAdPages" ? cfg.M_Ad_BannerAtPage.size()
                                                 : SIZE_MAX;
        wellFormed = wellFormed && list && list->size() <= table;
    }
    if (complete != wellFormed)
        fail(std::string("the reading ") + (complete ? "completed" : "stopped") +
             " on a document that is " + (wellFormed ? "well formed" : "malformed"));

    // After a stopped reading the lists may be only partly filled, so they are not compared. A
    // completed one was just shown to be well formed, which is why `referenceList` can be
    // dereferenced here without a test.
    if (complete) {
        // Parallel to the first ten items, with null for the coins, which are no list.
        const std::vector<int>* read[] = {
            &cfg.RatingPopInLevels,       &cfg.SharingPopInLevels,
            &cfg.GiftPopInLevels,         nullptr,
            &cfg.WatchToUnlockPopList_LC, &cfg.WatchToUnlockPopList_LF,
            &cfg.RotationAdsList,         &cfg.RotationVideoAdsList,
            &cfg.RotationBannerAdsList,   &cfg.AdPriorityList};
        for (size_t i = 0; i < std::size(read); ++i) {
            if (!read[i] || !given[i]) continue;
            if (*read[i] != *referenceList(*given[i]))
                fail(std::string(kItems[i].attribute) + " read differently from \"" + *given[i] +
                     "\"");
        }
    }
    checkRotationReads(cfg);

    std::string localText(local), liveText(live);
    (void)wf::ads::isNewerVersionPublished(localText, liveText);
    // Must hold for any text, even one that is no version at all.
    if (wf::ads::isNewerVersionPublished(liveText, liveText))
        fail("version \"" + liveText + "\" is newer than itself");

    wf::fuzz::quietLog().clear();
    return 0;
}
