/*
 * Runs the ad layer against a loopback server and checks what the common and promotion documents
 * leave in the configuration, in the downloaded images and in the log. A test first registers its
 * documents and images on the server, then calls makeLayer, changes fields of the new layer where
 * the case needs it, and only then lets time run until the loading stage is done. Tests on the
 * fixture share one world per test, while the table tests build a new AdsWorld for each row, so
 * that hit counts and settings don't carry over.
 */
#include <gtest/gtest.h>

#include <set>

#include "AdsFixture.h"
#include "platform/core/Time.h"
#include "platform/data/Project.h"

using namespace wf;
using test::CommonDoc;

namespace {
// Inheriting AdsWorld lets the fixture tests use its server, clock and layer unqualified; the
// table tests make their own as a local f.
struct XMLReaderTest : ::testing::Test, test::AdsWorld {};

// Flattens the flags so that one comparison covers both their values and their number.
std::vector<bool> actionFlags(const Ad_Configs& c) {
    std::vector<bool> v;
    for (auto& e : c.M_Ad_ButtonAction) v.push_back(e.IsActive);
    return v;
}
}  // namespace

TEST_F(XMLReaderTest, ServedDocumentsAreAppliedAndTheirImagesFetched) {
    CommonDoc d = CommonDoc::valid();
    d.set("Addelay", "LaunchAd", "0");
    d.set("Version", "Version", "1.10");
    // GiftCoins 500 is the base for the gift box amounts checked below, which come out between 600
    // and 1400.
    d.set("PopUpLvls", "GiftInLvls", "4_7").set("PopUpLvls", "GiftCoins", "500");
    d.set("WatchToUnlockPop", "LCCount", "3_6").set("WatchToUnlockPop", "LFCount", "2");
    d.set("AdIn", "NativeAdOn", "1");
    d.set("moregames", "IsMgOn", "1").set("moregames", "mgImgLink1", srv.url("/mg/a.png"));
    d.set("moregames", "mgImgLink2", srv.url("/mg/b.png"));
    d.set("moregames", "mgLinkto1", "market://details?id=a");
    d.set("moregames", "mgLinkto2", "https://b.example/");
    serveCommon(d);
    servePromo("<Portrait mimg=\"" + srv.url("/menu.png") +
               "\" linkto=\"market://details?id=m\" "
               "Eimg=\"" +
               srv.url("/exit.png") + "\" Elinkto=\"https://exit.example/\"/>");
    servePng("/mg/a.png");
    servePng("/mg/b.png");
    // The two images have different sizes, so the width of 8 and the height of 3 checked below
    // also show that the menu and exit textures were not swapped.
    servePng("/menu.png", 8, 4);
    servePng("/exit.png", 6, 3);

    makeLayer();
    // Set after makeLayer and before the wait, so that it is in place when the served version is
    // compared with it.
    cfg().LocalVersion = "1.9";
    ASSERT_TRUE(untilCommonDone());
    settle();

    Ad_Configs& c = cfg();
    EXPECT_TRUE(xr->IsXmlDataLoaded);
    EXPECT_EQ(c.AdDelay, 30);
    // This is minus the AdDelay of 30 just read: at time 0 the difference is 0 - (-30) = 30, a
    // full delay.
    EXPECT_EQ(c.LastAdShownTime, -30.0f);
    EXPECT_EQ(c.AdStartFromlvl, 2);
    EXPECT_FALSE(am->IsShowLaunchAppOpenAdFirstTime);
    EXPECT_EQ(c.LiveVersion, "1.10");
    EXPECT_EQ(c.RatingPopInLevels, (std::vector<int>{2, 5, 10}));
    EXPECT_EQ(c.SharingPopInLevels, (std::vector<int>{3, 8}));
    EXPECT_EQ(c.GiftPopInLevels, (std::vector<int>{4, 7}));
    ASSERT_EQ(c.GiftBoxCoinsList.size(), 20u);
    // The amounts are checked by range and step instead of exact values: nine results are allowed,
    // 600, 700 and so on up to 1400.
    for (int coins : c.GiftBoxCoinsList) {
        EXPECT_GE(coins, 600);
        EXPECT_LE(coins, 1400);
        EXPECT_EQ(coins % 100, 0);
    }
    EXPECT_EQ(c.WatchToUnlockPopList_LC, (std::vector<int>{3, 6}));
    EXPECT_EQ(c.WatchToUnlockPopList_LF, (std::vector<int>{2}));
    // The repeated 2 is kept, so a rotation list is an ordered sequence and not a set.
    EXPECT_EQ(c.RotationAdsList, (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(c.RotationBannerAdsList, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(c.AdPriorityList, (std::vector<int>{0}));
    // "pages" 1 switches the launch interstitial on and leaves the reset entries alone.
    std::vector<bool> actions(9, false);
    actions[0] = actions[4] = actions[5] = true;
    EXPECT_EQ(actionFlags(c), actions);
    EXPECT_TRUE(c.IsBannerPage(AdManager::PageType::Menu));
    EXPECT_TRUE(c.IsBannerPage(AdManager::PageType::LvlSelection));
    EXPECT_TRUE(c.IsBannerPage(AdManager::PageType::Pause));
    EXPECT_FALSE(c.IsBannerPage(AdManager::PageType::InGame));
    EXPECT_EQ(c.IsNativeAdOn, 1);
    EXPECT_EQ(c.IsDebugOn, 0);
    // The rotation was applied again after the remote lists.
    EXPECT_EQ(am->AdIndexAtRAdsList, 0);
    EXPECT_EQ(am->AdIndexAtVideoRAdsList, 0);
    EXPECT_TRUE(am->IsForceHideBannerAd);
    // 1.10 is newer than 1.9 (10 > 9 at the second position).
    EXPECT_EQ(updatePrompts, 1);

    EXPECT_EQ(c.MenuAdImgLink, srv.url("/menu.png"));
    EXPECT_EQ(c.MenuAdLinkTo, "market://details?id=m");
    EXPECT_EQ(c.ExitAdLinkTo, "https://exit.example/");
    ASSERT_TRUE(am->MenuAdTexture);
    EXPECT_EQ(am->MenuAdTexture->width, 8);
    ASSERT_TRUE(am->ExitAdTexture);
    EXPECT_EQ(am->ExitAdTexture->height, 3);
    EXPECT_EQ(menuImages, 1);
    EXPECT_EQ(exitImages, 1);
    ASSERT_EQ(am->MgImgList.size(), 2u);
    EXPECT_TRUE(am->MgImgList[0] && am->MgImgList[1]);
}

TEST_F(XMLReaderTest, MalformedItemStopsTheReadingWithEarlierItemsKept) {
    CommonDoc d = CommonDoc::valid();
    d.set("Version", "Version", "9.9");
    // Split at the underscores this gives "2", "5,6" and "9". The first piece converts and is
    // stored, the second fails, and the 9 is never reached.
    d.set("PopUpLvls", "RateInLvls", "2_5,6_9");  // commas are not a separator
    serveCommon(d);
    makeLayer();
    ASSERT_TRUE(untilCommonDone());
    settle();
    // An unwanted update prompt can only be ruled out after some time has passed, hence the extra
    // second before the count is checked.
    h.seconds(1.0);
    Ad_Configs& c = cfg();
    EXPECT_FALSE(xr->IsXmlDataLoaded);
    EXPECT_EQ(c.AdDelay, 30);                                  // before: applied
    EXPECT_EQ(c.LiveVersion, "9.9");                           // before: applied
    EXPECT_EQ(c.RatingPopInLevels, (std::vector<int>{2}));     // the piece before the bad one
    EXPECT_EQ(c.SharingPopInLevels, (std::vector<int>{500}));  // after: untouched
    EXPECT_EQ(c.RotationAdsList, (std::vector<int>{1, 2}));
    EXPECT_EQ(updatePrompts, 0);  // no version check
    EXPECT_TRUE(h.log().containsError("PopUpLvls/RateInLvls"));
}

// The Addelay element is never closed, so the text is not well-formed XML. Its value 30 must not
// get through and AdDelay stays at 20, whereas a malformed item in a well-formed document keeps
// what was read before it.
TEST_F(XMLReaderTest, UnparsableDocumentAppliesNothing) {
    srv.serve(kCommonPath, "<GameData><Addelay Addelay=\"30\"></GameData>");
    makeLayer();
    ASSERT_TRUE(untilCommonDone());
    EXPECT_FALSE(xr->IsXmlDataLoaded);
    EXPECT_EQ(cfg().AdDelay, 20);
    bool logged = false;
    // rfind with position 0 matches only at the start of the line, so this is a prefix test; the
    // text after the prefix is left open.
    for (auto& l : h.log().lines()) logged |= l.text.rfind("exception ex=", 0) == 0;
    EXPECT_TRUE(logged);
}

// A missing version is logged but does not stop the reading: the stage still ends as loaded.
// LiveVersion becomes "-1", which must not count as newer even than the local "0.0".
TEST_F(XMLReaderTest, MissingVersionAttributeIsLoggedAndNeverPrompts) {
    CommonDoc d = CommonDoc::valid();
    d.drop("Version", "Version");
    serveCommon(d);
    makeLayer();
    cfg().LocalVersion = "0.0";
    ASSERT_TRUE(untilCommonDone());
    EXPECT_TRUE(xr->IsXmlDataLoaded);
    EXPECT_TRUE(h.log().containsError("------- version attribute is not available"));
    EXPECT_EQ(cfg().LiveVersion, "-1");
    EXPECT_EQ(updatePrompts, 0);
}

// MenuAdOn 0 or AdsOn 0 opens the menu at once instead of after the 3 s start-up wait.
TEST(XMLReaderTables, SwitchedOffMenuAdOpensTheMenuAtOnce) {
    struct Case {
        const char *menuAdOn, *adsOn;
        bool atOnce;
    };
    for (Case k : {Case{"0", "1", true}, Case{"1", "0", true}, Case{"1", "1", false}}) {
        SCOPED_TRACE(std::string("MenuAdOn ") + k.menuAdOn + " AdsOn " + k.adsOn);
        test::AdsWorld f;
        f.serveCommon(
            CommonDoc::valid().set("AdIn", "MenuAdOn", k.menuAdOn).set("AdIn", "AdsOn", k.adsOn));
        f.makeLayer();
        double start = time::gameTime();
        ASSERT_TRUE(f.untilCommonDone());
        double loaded = time::gameTime();
        // Loading has to finish well inside the 3 s start-up wait, or the two paths could not be
        // told apart. If it is done at 0.4 s, a switched-off ad must open the menu before 0.9 s,
        // the other case not before 3.0 s.
        EXPECT_LT(loaded - start, 2.0);
        ASSERT_TRUE(f.h.until([] { return scenes::activeScene().name() == "Theme1"; }, 5.0));
        double opened = time::gameTime() - start;
        if (k.atOnce) {
            EXPECT_LT(opened, loaded - start + 0.5);
            EXPECT_TRUE(
                f.h.log().containsInfo("xml load handler call menuscene medu ad disabled case"));
        } else {
            EXPECT_GE(opened, 3.0);
        }
        EXPECT_TRUE(f.am->IsMenuLoaded);
        EXPECT_EQ(AdManager::instance, f.am);  // the ad layer survives the scene change
    }
}

TEST(XMLReaderTables, MoreGamesListsCloseGapsShareDuplicatesAndNeedTargets) {
    // images and targets are the expected lists after reading, hits the downloads per path, and
    // filled tells which image slots hold a texture. Images and targets are packed separately: in
    // the "gap" row the third image moves to the second place and so stands beside the second
    // target.
    struct Case {
        std::string name;
        std::map<std::string, std::string> attrs;  // values starting with '/' are served paths
        std::vector<std::string> images, targets;
        std::map<std::string, int> hits;
        std::vector<bool> filled;
    };
    std::vector<Case> cases = {
        {"gap",
         {{"IsMgOn", "1"},
          {"mgImgLink1", "/a.png"},
          {"mgImgLink3", "/b.png"},
          {"mgLinkto1", "t1"},
          {"mgLinkto2", "t2"}},
         {"/a.png", "/b.png"},
         {"t1", "t2"},
         {{"/a.png", 1}, {"/b.png", 1}},
         {true, true}},
        {"duplicate",
         {{"IsMgOn", "1"},
          {"mgImgLink1", "/a.png"},
          {"mgImgLink2", "/a.png"},
          {"mgImgLink3", "/b.png"},
          {"mgLinkto1", "t1"},
          {"mgLinkto2", "t2"},
          {"mgLinkto3", "t3"}},
         {"/a.png", "/a.png", "/b.png"},
         {"t1", "t2", "t3"},
         {{"/a.png", 1}, {"/b.png", 1}},
         {true, true, true}},
        {"one target",
         {{"IsMgOn", "1"},
          {"mgImgLink1", "/a.png"},
          {"mgImgLink2", "/b.png"},
          {"mgImgLink3", "/c.png"},
          {"mgLinkto1", "t1"}},
         {"/a.png", "/b.png", "/c.png"},
         {"t1"},
         {{"/a.png", 1}, {"/b.png", 0}, {"/c.png", 0}},
         {true, false, false}},
        {"switched off",
         {{"IsMgOn", "0"}, {"mgImgLink1", "/a.png"}, {"mgLinkto1", "t1"}},
         {},
         {},
         {{"/a.png", 0}},
         {}},
        {"failed image",
         {{"IsMgOn", "1"},
          {"mgImgLink1", "/missing.png"},
          {"mgImgLink2", "/a.png"},
          {"mgLinkto1", "t1"},
          {"mgLinkto2", "t2"}},
         {"/missing.png", "/a.png"},
         {"t1", "t2"},
         {{"/a.png", 1}},
         {false, true}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::AdsWorld f;
        // Turns a served path into a full URL, as the server's address is known only at run time.
        // Values such as "t1" pass through unchanged.
        auto full = [&](const std::string& v) { return v[0] == '/' ? f.srv.url(v) : v; };
        CommonDoc d = CommonDoc::valid();
        for (auto& [a, v] : k.attrs) d.set("moregames", a, full(v));
        f.serveCommon(d);
        // "/missing.png" is deliberately not registered, which makes the download in the "failed
        // image" row fail.
        for (const char* p : {"/a.png", "/b.png", "/c.png"}) f.servePng(p);
        f.makeLayer();
        // A leftover entry shows that the list is rebuilt and not appended to; in the "switched
        // off" row it must be gone as well.
        f.cfg().MgImgLinkList = {"stale"};
        ASSERT_TRUE(f.untilCommonDone());
        f.settle();
        EXPECT_TRUE(f.xr->IsXmlDataLoaded);
        std::vector<std::string> images, targets;
        for (auto& v : k.images) images.push_back(full(v));
        EXPECT_EQ(f.cfg().MgImgLinkList, images);
        EXPECT_EQ(f.cfg().MgLinkToList, k.targets);
        for (auto& [path, n] : k.hits) EXPECT_EQ(f.srv.hits(path), n) << path;
        // There is one slot per listed image, fetched or not, so indexes stay in step with the
        // link list. In the "one target" row three slots exist but only the first is filled.
        ASSERT_EQ(f.am->MgImgList.size(), k.filled.size());
        for (size_t i = 0; i < k.filled.size(); ++i)
            EXPECT_EQ(static_cast<bool>(f.am->MgImgList[i]), k.filled[i]) << i;
        if (k.name == "duplicate") {
            // Both slots hold the same texture, matching the single hit expected for the path
            // listed twice.
            EXPECT_EQ(f.am->MgImgList[0], f.am->MgImgList[1]);
        }
        if (k.name == "failed image") {
            EXPECT_TRUE(f.h.log().containsError("more-games image 0 not loaded="));
        }
    }
}

// With the switch on, a target alone is not enough. The reading stops, the loaded flag stays
// false, and the error names the IsMgOn item.
TEST_F(XMLReaderTest, MoreGamesOnWithoutAnyImageIsMalformed) {
    serveCommon(
        CommonDoc::valid().set("moregames", "IsMgOn", "1").set("moregames", "mgLinkto1", "t1"));
    makeLayer();
    ASSERT_TRUE(untilCommonDone());
    EXPECT_FALSE(xr->IsXmlDataLoaded);
    EXPECT_TRUE(h.log().containsError("moregames/IsMgOn"));
}

TEST_F(XMLReaderTest, OfflineStartKeepsTheResetValuesAndFetchesNothing) {
    // Must precede makeLayer, so that the layer is offline from its first frame.
    http.setOffline(true);
    serveCommon(CommonDoc::valid());
    makeLayer();
    // A value other than 0 makes the reset visible: the index must return to 0 even though no
    // document was read.
    am->AdIndexAtBannerAdsList = 4;
    h.frames(3);
    // The flag means that the stage has ended, not that data arrived; here it is set with all
    // values still at their defaults.
    EXPECT_TRUE(xr->IsXmlDataLoaded);
    EXPECT_TRUE(h.log().containsError("Network Issue while Loading ALL XML"));
    EXPECT_TRUE(h.log().containsError("Network Issue while Loading ALL XML 2"));
    EXPECT_EQ(srv.totalHits(), 0);
    EXPECT_EQ(cfg().AdDelay, 20);
    EXPECT_EQ(cfg().RatingPopInLevels, (std::vector<int>{2, 5}));
    EXPECT_EQ(am->AdIndexAtBannerAdsList, 0);
    EXPECT_FALSE(am->isWifi_OR_Data_Availble());
}

// The 404 body is not treated as a document. Unlike a malformed document, a failed download still
// sets the loaded flag, and the defaults stay in force.
TEST_F(XMLReaderTest, FailedCommonDownloadEndsTheStageOnDefaults) {
    srv.serve(kCommonPath, "gone", "text/plain", 404);
    makeLayer();
    ASSERT_TRUE(untilCommonDone());
    EXPECT_TRUE(xr->IsXmlDataLoaded);
    EXPECT_EQ(cfg().AdDelay, 20);
    EXPECT_TRUE(h.log().containsError("common configuration not loaded"));
}

TEST_F(XMLReaderTest, DownloadsSwitchedOffEndTheStageAtOnce) {
    serveCommon(CommonDoc::valid());
    makeLayer();
    // Switched off before the first frame runs, which is early enough to prevent the download.
    xr->IsEnableXMLDownloadSetup = false;
    h.frames(2);
    EXPECT_TRUE(xr->IsXmlDataLoaded);
    settle();
    EXPECT_EQ(srv.totalHits(), 0);
    EXPECT_EQ(cfg().AdDelay, 20);
}

// Which promotion element is read, and which stops keep both images from being fetched.
TEST(XMLReaderTables, PromotionDocumentChoosesItsElementAndNeedsItsLinks) {
    // An element named after the package identifier wins over the orientation's element, even when
    // it comes second in the document, as the first row shows.
    const std::string pkg = project().packageIdentifier;
    struct Case {
        std::string name, inner;
        bool landscape;
        std::string menuImg;  // expected MenuAdImgLink ("" = unchanged)
        bool menuFetched, exitFetched;
    };
    auto el = [](const std::string& name, const std::string& attrs) {
        return "<" + name + " " + attrs + "/>";
    };
    const std::string full = "mimg=\"/m.png\" linkto=\"l\" Eimg=\"/e.png\" Elinkto=\"el\"";
    std::vector<Case> cases = {
        {"package first", el("Portrait", "mimg=\"/p.png\" linkto=\"x\"") + el(pkg, full), false,
         "/m.png", true, true},
        {"landscape", el("Portrait", "mimg=\"/p.png\" linkto=\"x\"") + el("Landscape", full), true,
         "/m.png", true, true},
        {"no element for the orientation", el("Portrait", full), true, "", false, false},
        {"linkto missing", el("Portrait", "mimg=\"/m.png\" Eimg=\"/e.png\" Elinkto=\"x\""), false,
         "/m.png", false, false},
        {"Eimg without Elinkto", el("Portrait", "mimg=\"/m.png\" linkto=\"l\" Eimg=\"/e.png\""),
         false, "/m.png", false, false},
        {"menu image only", el("Portrait", "mimg=\"/m.png\" linkto=\"l\""), false, "/m.png", true,
         false},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::AdsWorld f;
        std::string inner = k.inner;
        // Replaces each path by its server URL. The search includes the quotes, so only whole
        // attribute values match, and the loop ends because a replaced value no longer has a quote
        // right before the slash.
        for (std::string p : {"/m.png", "/e.png", "/p.png"}) {
            std::string quoted = "\"" + p + "\"";
            for (size_t at; (at = inner.find(quoted)) != std::string::npos;)
                inner.replace(at, quoted.size(), "\"" + f.srv.url(p) + "\"");
        }
        f.serveCommon(CommonDoc::valid());
        f.servePromo(inner);
        for (const char* p : {"/m.png", "/e.png", "/p.png"}) f.servePng(p);
        f.makeLayer();
        f.am->b_IslandScape = k.landscape;
        // Waits for the promotion request itself, since the end of the common stage does not show
        // that this document was asked for.
        ASSERT_TRUE(f.h.until([&] { return f.srv.hits(test::AdsWorld::kPromoPath) == 1; }, 3.0));
        f.settle();
        // The link is stored even where the image is not fetched: with linkto missing,
        // MenuAdImgLink is set but "/m.png" has no hit. An Eimg without Elinkto holds back the
        // menu image too.
        EXPECT_EQ(f.cfg().MenuAdImgLink, k.menuImg.empty() ? "" : f.srv.url(k.menuImg));
        EXPECT_EQ(f.srv.hits("/m.png"), k.menuFetched ? 1 : 0);
        EXPECT_EQ(f.srv.hits("/e.png"), k.exitFetched ? 1 : 0);
        // "/p.png" appears only in Portrait elements that must lose to another one, so any hit
        // means the wrong element was read.
        EXPECT_EQ(f.srv.hits("/p.png"), 0);
        EXPECT_EQ(static_cast<bool>(f.am->MenuAdTexture), k.menuFetched);
        EXPECT_EQ(static_cast<bool>(f.am->ExitAdTexture), k.exitFetched);
    }
}

TEST_F(XMLReaderTest, FailedMenuImageIsLoggedAndStaysAbsent) {
    serveCommon(CommonDoc::valid());
    servePromo("<Portrait mimg=\"" + srv.url("/nope.png") + "\" linkto=\"l\" Eimg=\"" +
               srv.url("/e.png") + "\" Elinkto=\"x\"/>");
    servePng("/e.png");
    makeLayer();
    // The arrival of the exit image shows that the loading went on past the failed menu image.
    ASSERT_TRUE(h.until([&] { return exitImages == 1; }, 3.0));
    settle();
    EXPECT_FALSE(am->MenuAdTexture);
    EXPECT_EQ(menuImages, 0);
    EXPECT_TRUE(h.log().containsError("menuAd not loaded="));
    EXPECT_TRUE(am->ExitAdTexture);
}
