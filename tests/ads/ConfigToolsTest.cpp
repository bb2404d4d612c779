/*
 * Exercises the tools around the remote ad document: number and version parsing, the offline
 * checker, the JSON dump of the live configuration, the link filter, and the choice of document
 * addresses from settings, overrides or a scene file. Checker tests write a generated document to
 * a temporary folder and search the printed report. Dump tests run a real ad layer, two of them
 * against the loopback server, and parse the result. Reading stops at the first malformed item, so
 * each bad case damages one thing in an otherwise valid document.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AdsFixture.h"
#include "ads/AdController.h"
#include "platform/data/SceneFile.h"
#include "platform/services/Host.h"

using namespace wf;
using test::CommonDoc;

namespace {
// Returns the checker's exit code, 0 for a valid document and 1 for a malformed one, and hands its
// printed report back through out.
int check(const std::string& xml, std::string& out) {
    test::TempDir dir;
    std::string file = (dir.path() / "allcomman.xml").string();
    // The unnamed stream is closed at the end of this statement, so the text is completely on disk
    // before the checker opens the file.
    std::ofstream(file) << xml;
    std::ostringstream os;
    int rc = ads::checkConfigFile(file, os);
    out = os.str();
    return rc;
}
}  // namespace

TEST(ConfigNumbers, WholeNumbersAndVersions) {
    struct Int {
        const char* text;
        bool ok;
        int value;
    };
    // Blanks around the number and a leading sign are accepted, but the whole text must be one
    // decimal number within int range: 2147483647 passes and 2147483648 does not. Commas, inner
    // blanks, fractions and hexadecimal are refused.
    for (Int k : {Int{"12", true, 12}, Int{" +7 ", true, 7}, Int{"-3", true, -3},
                  Int{"2147483647", true, 2147483647}, Int{"-2147483648", true, INT_MIN},
                  Int{"2147483648", false, 0}, Int{"99999999999", false, 0}, Int{"", false, 0},
                  Int{" ", false, 0}, Int{"-", false, 0}, Int{"1.5", false, 0},
                  Int{"2,5", false, 0}, Int{"0x10", false, 0}, Int{"1 2", false, 0}}) {
        SCOPED_TRACE(k.text);
        int v = 0;
        EXPECT_EQ(ads::parseConfigInt(k.text, v), k.ok);
        // The value is compared only after a success; what v holds after a failure is left open.
        if (k.ok) {
            EXPECT_EQ(v, k.value);
        }
    }
    struct Ver {
        const char *local, *live;
        bool prompt;
    };
    // Parts compare as numbers, so 1.10 is above 1.9, which a text comparison would get wrong. 2.0
    // against 1.5 prompts as well, so a lower first part in the live version does not rule out a
    // prompt. A version with a single part, or with a part that is not a number, gives none.
    for (Ver k : {Ver{"1.9", "1.10", true}, Ver{"1.9", "2.0", true}, Ver{"2.0", "1.5", true},
                  Ver{"1.2.3", "1.2.4", true}, Ver{"1.2", "1.2", false}, Ver{"1.0", "-1", false},
                  Ver{"1", "1.5", false}, Ver{"1.x", "1.5", false}, Ver{"1.0", "1.a.7", false},
                  Ver{"3.0", "0.0.1", false}}) {
        SCOPED_TRACE(std::string(k.local) + " vs " + k.live);
        EXPECT_EQ(ads::isNewerVersionPublished(k.local, k.live), k.prompt);
    }
}

TEST(ConfigCheck, ValidDocumentPrintsEveryItemInOrder) {
    test::Harness h;
    std::string out;
    CommonDoc d = CommonDoc::valid();
    // Gift levels and coins are optional and not part of valid(); they are added so that their
    // line shows up in the report.
    d.set("PopUpLvls", "GiftInLvls", "4").set("PopUpLvls", "GiftCoins", "500");
    ASSERT_EQ(check(d.xml(), out), 0) << out;
    std::vector<std::string> order = {"Addelay/Addelay",
                                      "Addelay/AdStartLvl",
                                      "Version/Version",
                                      "PopUpLvls/RateInLvls",
                                      "PopUpLvls/GiftCoins",
                                      "AdType/RotationType",
                                      "AdType/AdPriority",
                                      "AdIn/pages",
                                      "AdIn/MenuAdOn",
                                      "Debug/IsOn",
                                      "OK"};
    size_t at = 0;
    for (auto& item : order) {
        // Each search starts at the previous hit, so an item printed too early is not found. After
        // a miss the position stays put and the later items are still checked.
        size_t next = out.find(item, at);
        EXPECT_NE(next, std::string::npos) << item << " missing or out of order in\n" << out;
        if (next != std::string::npos) at = next;
    }
    // Shows the parsed result, not just the raw text: 2_5_10 has become a list of three numbers
    // under the field's own name.
    EXPECT_NE(out.find("RatingPopInLevels = [2, 5, 10]"), std::string::npos) << out;
}

// Each malformed item is named with its element and attribute.
TEST(ConfigCheck, FirstMalformedItemIsReported) {
    test::Harness h;
    struct Case {
        std::string name;
        CommonDoc doc;
        // Holds the element alone when the whole element is absent, otherwise element and
        // attribute.
        std::string where;
    };
    // The length cases are one over the table sizes: ten flags for nine actions and eleven for ten
    // pages. The coin case 2147483000 is itself a valid int, only 647 below the maximum, so it
    // must be refused for what is calculated from it and not by the number parser.
    std::vector<Case> cases = {
        {"commas", CommonDoc::valid().set("PopUpLvls", "RateInLvls", "2,5,10"),
         "PopUpLvls/RateInLvls"},
        {"empty list", CommonDoc::valid().set("PopUpLvls", "ShareInLvls", ""),
         "PopUpLvls/ShareInLvls"},
        {"empty piece", CommonDoc::valid().set("AdType", "RotationType", "1__2"),
         "AdType/RotationType"},
        {"trailing underscore", CommonDoc::valid().set("AdType", "AdPriority", "1_"),
         "AdType/AdPriority"},
        {"not a number", CommonDoc::valid().set("Addelay", "Addelay", "soon"), "Addelay/Addelay"},
        {"overflow", CommonDoc::valid().set("Addelay", "AdStartLvl", "99999999999"),
         "Addelay/AdStartLvl"},
        {"missing element", CommonDoc::valid().drop("AdIn"), "AdIn"},
        {"missing attribute", CommonDoc::valid().drop("AdIn", "RwdAdBreak"), "AdIn/RwdAdBreak"},
        {"pages too long", CommonDoc::valid().set("AdIn", "pages", "1_1_1_1_1_1_1_1_1_1"),
         "AdIn/pages"},
        {"banner pages too long",
         CommonDoc::valid().set("AdIn", "BannerAdPages", "0_0_0_0_0_0_0_0_0_0_0"),
         "AdIn/BannerAdPages"},
        {"gift levels without coins", CommonDoc::valid().set("PopUpLvls", "GiftInLvls", "4"),
         "PopUpLvls/GiftCoins"},
        {"gift coins overflow",
         CommonDoc::valid()
             .set("PopUpLvls", "GiftInLvls", "4")
             .set("PopUpLvls", "GiftCoins", "2147483000"),
         "PopUpLvls/GiftCoins"},
        {"watch element without LFCount",
         CommonDoc::valid().set("WatchToUnlockPop", "LCCount", "3"), "WatchToUnlockPop/LFCount"},
        {"more games on without images", CommonDoc::valid().set("moregames", "IsMgOn", "1"),
         "moregames/IsMgOn"},
        {"debug missing", CommonDoc::valid().drop("Debug", "IsOn"), "Debug/IsOn"},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string out;
        EXPECT_EQ(check(k.doc.xml(), out), 1);
        // The colon closes the name, so an expected "AdIn" cannot be satisfied by a report about
        // "AdIn/pages".
        EXPECT_NE(out.find("MALFORMED at " + k.where + ":"), std::string::npos) << out;
    }
    std::string out;
    // Broken XML is reported first as an exception; with no elements to read, the first required
    // item, Addelay, is then named as well.
    EXPECT_EQ(check("<GameData><Addelay", out), 1);
    EXPECT_NE(out.find("exception ex="), std::string::npos);
    EXPECT_NE(out.find("MALFORMED at Addelay:"), std::string::npos);
    std::ostringstream os;
    // A file that cannot be opened returns the same code 1 as a malformed one.
    EXPECT_EQ(ads::checkConfigFile("/nonexistent/allcomman.xml", os), 1);
}

TEST(ConfigCheck, SampleDocumentIsValid) {
    test::Harness h;
    std::ostringstream os;
    // Ties the sample document to the reader: a new required item that is not added to the sample
    // makes this fail.
    EXPECT_EQ(ads::checkConfigFile(
                  std::string(WF_TEST_SOURCE_DIR) + "/assets/remote/ads2018/allcomman.xml", os),
              0)
        << os.str();
}

TEST(ConfigDump, DumpHoldsEveryFieldTheStageAndThePreferenceOrders) {
    test::AdsWorld w;
    w.makeLayer();
    w.am->gameObject().addComponent<AdController>();
    // Must be set before the first frame, when the reader starts. With the download off the reader
    // reports its data as loaded straight away and the reset values stay in force.
    w.xr->IsEnableXMLDownloadSetup = false;
    w.cfg().RotationAdsList = {2, 3, 1};
    w.h.frames(1);
    nlohmann::json j = nlohmann::json::parse(ads::dumpAdConfigJson());
    EXPECT_EQ(j["IsXmlDataLoaded"], true);
    // The list was 2, 3, 1; the code 3 names no network and is dropped from the order.
    EXPECT_EQ(j["Interstital_Pref_Order"], nlohmann::json({2, 1}));
    EXPECT_EQ(j["Rewarded_Pref_Order"], nlohmann::json({1, 2}));
    EXPECT_EQ(j["Banner_Pref_Order"], nlohmann::json({1, 2}));
    auto& c = j["Ad_Configs"];
    // A field added to or removed from the dumped configuration changes this count, so the number
    // has to be updated together with the dump.
    EXPECT_EQ(c.size(), 35u);
    EXPECT_EQ(c["AdDelay"], 20);
    EXPECT_EQ(c["LiveVersion"], "-1");
    EXPECT_EQ(c["RatingPopInLevels"], nlohmann::json({2, 5}));
    EXPECT_EQ(c["M_Ad_ButtonAction"].size(), 9u);
    EXPECT_EQ(c["M_Ad_ButtonAction"][4]["IsActive"], true);
    EXPECT_EQ(c["M_Ad_BannerAtPage"][6]["CurrentPage"], 6);
    // The address is the promotion override that the AdsWorld constructor set.
    EXPECT_EQ(c["MenuAdUrl"], w.srv.url(test::AdsWorld::kPromoPath));
}

// A reading that stops inside AdType has replaced the interstitial list but not the orders:
// the dump shows the orders mediation uses.
TEST(ConfigDump, PreferenceOrdersAreTheControllersAfterAReadingStoppedInsideAdType) {
    test::AdsWorld w;
    w.serveCommon(CommonDoc::valid()
                      .set("AdType", "RotationType", "2_2_1")
                      .set("AdType", "RotationRewardType", "2,1"));
    w.makeLayer();
    AdController* ac = w.am->gameObject().addComponent<AdController>();
    ASSERT_TRUE(w.untilCommonDone());
    // The wait above also ends on a stopped reading; this makes sure it was stopped and not
    // completed.
    ASSERT_FALSE(w.xr->IsXmlDataLoaded);
    ASSERT_EQ(w.cfg().RotationAdsList, (std::vector<int>{2, 2, 1}));
    nlohmann::json j = nlohmann::json::parse(ads::dumpAdConfigJson());
    // The controller keeps enum values while the dump holds integers, so they are converted before
    // comparing.
    auto codes = [](const std::vector<AdController::AdType>& o) {
        std::vector<int> v;
        for (auto t : o) v.push_back(static_cast<int>(t));
        return v;
    };
    // 1, 2 is the order from the reset list. Had the dump worked it out from the current list 2,
    // 2, 1, it would start with 2.
    EXPECT_EQ(j["Interstital_Pref_Order"], nlohmann::json({1, 2}));
    EXPECT_EQ(j["Interstital_Pref_Order"], nlohmann::json(codes(ac->Interstital_Pref_Order)));
    EXPECT_EQ(j["Rewarded_Pref_Order"], nlohmann::json(codes(ac->Rewarded_Pref_Order)));
    EXPECT_EQ(j["Banner_Pref_Order"], nlohmann::json(codes(ac->Banner_Pref_Order)));
    EXPECT_EQ(j["Ad_Configs"]["RotationAdsList"], nlohmann::json({2, 2, 1}));
}

// A published version of ill-formed UTF-8 used to abort the dump with a JSON exception.
TEST(ConfigDump, IllFormedTextFromTheServerIsDumpedReplaced) {
    test::AdsWorld w;
    // The byte 0xFF cannot occur anywhere in well-formed UTF-8.
    w.serveCommon(CommonDoc::valid().set("Version", "Version", "\xff"));
    w.makeLayer();
    ASSERT_TRUE(w.untilCommonDone());
    ASSERT_TRUE(w.xr->IsXmlDataLoaded);
    std::string text;
    ASSERT_NO_THROW(text = ads::dumpAdConfigJson());
    nlohmann::json j = nlohmann::json::parse(text);
    // The three bytes are the UTF-8 form of U+FFFD, the replacement character: one bad byte has
    // become one such character.
    EXPECT_EQ(j["Ad_Configs"]["LiveVersion"], "\xEF\xBF\xBD");
    EXPECT_EQ(j["Interstital_Pref_Order"], nullptr);  // no controller in this world
}

TEST(ConfigLinks, OnlyWebAndStoreLinksOpen) {
    // Web schemes match in any letter case, and a store link needs no host, only something after
    // the colon.
    for (const char* ok : {"https://play.example/app", "http://a.example",
                           "HTTPS://A.example/x?y=1", "market://details?id=com.pinefold.x"})
        EXPECT_TRUE(services::host::isAllowedUrl(ok)) << ok;
    // The refused links cover empty text, a scheme with nothing or no host behind it, a link
    // without a scheme, a blank or line break inside the host, and schemes outside the three
    // accepted ones.
    for (const char* bad : {"", "javascript:alert(1)", "file:///etc/passwd", "intent://x",
                            "https:", "https:///path", "market:", "//host/x", "http://a b",
                            "https://a\n.example", "data:text/html,hi", "ftp://x.example"})
        EXPECT_FALSE(services::host::isAllowedUrl(bad)) << bad;
}

TEST(ConfigAddresses, SettingsFileGivesTheDocumentAddresses) {
    test::Harness h;
    AdManager::RemoteSettings s =
        AdManager::RemoteSettings::load(AdManager::RemoteSettings::defaultFile());
    EXPECT_NE(s.commonConfigUrl.find("ads2018/allcomman.xml"), std::string::npos);
    // rfind with start position 0 can only match at the very beginning, so this is a prefix test.
    for (auto& host : s.promotionHosts) EXPECT_EQ(host.rfind("https://", 0), 0u) << host;

    // Overwriting the slot for publisher 1 makes the expected address independent of what the
    // settings file lists.
    s.promotionHosts[1] = "https://larkpoint.example";
    EXPECT_EQ(AdManager::PromotionUrl(s, AdManager::e_publisher::Larkpoint,
                                      AdManager::GameCategory::Racing),
              "https://larkpoint.example/PromotionXmls/Racing.xml");
    // An unknown publisher, like the category -1 below, gives an empty address; neither number may
    // be used as an index.
    EXPECT_EQ(AdManager::PromotionUrl(s, static_cast<AdManager::e_publisher>(7),
                                      AdManager::GameCategory::Racing),
              "");
    EXPECT_EQ(AdManager::PromotionUrl(s, AdManager::e_publisher::Larkpoint,
                                      static_cast<AdManager::GameCategory>(-1)),
              "");

    // An unreadable file does not throw: the settings come back empty and the log holds an error.
    AdManager::RemoteSettings missing = AdManager::RemoteSettings::load("/nonexistent.json");
    EXPECT_TRUE(missing.commonConfigUrl.empty());
    EXPECT_TRUE(h.log().containsError("cannot read the remote document settings"));
}

TEST(ConfigAddresses, ManagerTakesAddressesFromSettingsUnlessOverridden) {
    test::Harness h;
    GameObject* o = h.make("AdLayer");
    auto* am = o->addComponent<AdManager>();
    // Adding the component is enough to fill in both addresses; no frame has run yet.
    EXPECT_EQ(am->AllCommonUrl, "https://files.pinefold.example/ads2018/allcomman.xml");
    EXPECT_EQ(am->Configs().MenuAdUrl, "https://files.pinefold.example/PromotionXmls/Racing.xml");
    // Destroyed at once, so that the second manager is not created beside the first.
    GameObject::destroyImmediate(o);

    AdManager::SetCommonConfigUrlOverride("http://127.0.0.1:9/c.xml");
    AdManager::SetPromoUrlOverride("http://127.0.0.1:9/p.xml");
    auto* am2 = h.make("AdLayer2")->addComponent<AdManager>();
    // Cleared before the checks to show that the manager took its own copy when it was added and
    // does not look the overrides up again.
    AdManager::ClearUrlOverrides();
    EXPECT_EQ(am2->AllCommonUrl, "http://127.0.0.1:9/c.xml");
    EXPECT_EQ(am2->Configs().MenuAdUrl, "http://127.0.0.1:9/p.xml");
}

TEST(ConfigAddresses, SceneFileAuthorsTheLayer) {
    test::Harness h;
    // Must come before the scene is built: the text names components by type, and the names have
    // to be known to the scene loader.
    ads::registerRemoteConfigTypes();
    h.loadBuiltScene("Start", [](Scene& s) {
        // The builder reports success when at least one object was made from the text.
        return !scenefile::buildFromText(R"({"objects": [{"name": "AdLayer", "components": [
            {"type": "AdManager", "fields": {"m_publisher": 1, "Game_Category": 4}},
            {"type": "XMLReader", "fields": {"IsEnableXMLDownloadSetup": false}}]}]})",
                                         s, "test")
                    .empty();
    });
    ASSERT_TRUE(AdManager::instance);
    ASSERT_TRUE(XMLReader::Instance);
    EXPECT_EQ(AdManager::instance->m_publisher, AdManager::e_publisher::Larkpoint);
    // Publisher 1 picks the host and category 4 the file name, so the authored fields were in
    // place before the address was put together.
    EXPECT_EQ(AdManager::instance->Configs().MenuAdUrl,
              "https://cdn.larkpoint.example/PromotionXmls/Casual.xml");
    // The reader starts in this frame; with its download switched off by the scene text it counts
    // as loaded without any request.
    h.frames(1);
    EXPECT_TRUE(XMLReader::Instance->IsXmlDataLoaded);
}
