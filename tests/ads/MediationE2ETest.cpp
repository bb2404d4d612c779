// Every failure path of the ad mediation, end to end through the real game: the executable plays
// three autoplay runs headless under each ad simulation file of assets/adsim, with a common
// configuration from a loopback server that sends interstitials, videos and banners out on every
// page. Each run must end with its payout (the autoplay's report), and the analytics events and
// log lines must show the path the file scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "LoopbackServer.h"

namespace {

// One row of the scenario table. The events and logLines lists name what must be present; further
// events or lines don't fail the test, and an empty list checks nothing.
struct Scenario {
    const char* sim;  // file in assets/adsim
    bool adBreak;     // rewarded videos fetched on demand behind the ad-break popup
    std::vector<std::string> events;
    std::vector<std::string> logLines;
    // Runs 2 and 3 (the video choices) were paid after a video; otherwise plainly.
    bool videosPaid;
};

// The raw string is split at RwdAdBreak, so the two documents differ in that one attribute. Every
// other setting is the same for all scenarios.
std::string commonDoc(bool adBreak) {
    return std::string(R"(<?xml version="1.0"?>
<GameData>
  <Addelay Addelay="0" AdStartLvl="0"/>
  <Version Version="0"/>
  <PopUpLvls RateInLvls="99" ShareInLvls="98"/>
  <AdType RotationType="1_2" RotationRewardType="1_2" RotationBannerType="1_2" AdPriority="1_1_1"/>
  <AdIn pages="1_1_1_1_1_1_1_1_1" BannerAdPages="1_1_1_1_1_1_1_1_1_1" RwdAdBreak=")") +
           (adBreak ? "1" : "0") + R"(" AdsOn="1" MenuAdOn="0"/>
  <Debug IsOn="0"/>
</GameData>
)";
}

// A file that can't be opened gives an empty string and no error. For the report this turns into a
// parse failure, which the is_object check in the test then catches.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads one JSON value per line. Exceptions are switched off in the parser, so a broken or
// half-written line becomes a value that is not an object and is skipped. The set drops order and
// repeats: it can prove that an event was sent, but not when or how often.
std::set<std::string> eventNames(const std::string& file) {
    std::set<std::string> names;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("name") && j["name"].is_string())
            names.insert(j["name"].get<std::string>());
    }
    return names;
}

}  // namespace

TEST(MediationE2E, EveryFailurePathRunsThroughTheGameAndEveryRunIsPaid) {
    const std::string noVideo = "toast: Reward Ad not available at this time";
    // The nothing-fills simulation is used twice, once in each ad-break mode, because the path
    // taken when no video comes differs between them.
    const Scenario scenarios[] = {
        {"network1-fails.json",
         false,
         {"Admob_INT_Failed", "Ironsource_INT_Request", "Ironsource_INT_ShowPossible",
          "Admob_RWD_Failed", "Ironsource_RWD_Show", "Admob_RWD_Rewarded", "Admob_BAN_Failed",
          "Ironsource_BAN_Loaded"},
         {},
         true},
        {"nothing-fills.json",
         false,
         {"Admob_INT_Failed", "Ironsource_INT_Failed", "Admob_RWD_Failed", "Admob_BAN_Failed",
          "Ironsource_BAN_Failed"},
         {noVideo, "autoplay: no video came; going on without one"},
         false},
        {"nothing-fills.json",
         true,
         {"Admob_RWD_Failed", "Ironsource_INT_Failed"},
         {noVideo, "#### ad-break popup close"},
         false},
        {"network1-shows-fail.json",
         false,
         {"Admob_INT_FailedToOpen", "Admob_RWD_FailedToShow", "Ironsource_RWD_Show",
          "Admob_RWD_Rewarded"},
         {"rewarded video failed to show: code 0 (net1.sim): Video player failed to start."},
         true},
        {"network2-shows-fail.json",
         false,
         {"Ironsource_INT_ShowPossible", "Ironsource_RWD_FailedToShow"},
         {"network 2 interstitial failed to show", noVideo},
         false},
    };
    wf::test::LoopbackServer srv;
    srv.serve("/common.xml", commonDoc(false));
    srv.serve("/common-adbreak.xml", commonDoc(true));
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(std::string(sc.sim) + (sc.adBreak ? " in ad-break mode" : ""));
        wf::test::TempDir dir("wf-mediation");
        const std::string d = dir.str();
        // The single quotes keep paths with spaces in one shell argument. Standard output is
        // redirected before 2>&1, so that both streams end up in log.txt, in that order of
        // redirection.
        const std::string cmd =
            std::string("'") + WF_GAME_PATH + "' --headless --autoplay 3 --seed 1 --data-dir '" +
            d + "' --ad-sim '" + WF_TEST_ASSETS + "/adsim/" + sc.sim + "' --report '" + d +
            "/report.json' --common-config-url '" +
            srv.url(sc.adBreak ? "/common-adbreak.xml" : "/common.xml") + "' --promo-url '" +
            srv.url("/none.xml") + "' > '" + d + "/log.txt' 2>&1";
        // The call blocks until the game has exited, so the log, report and analytics files are
        // read only after the process is done with them.
        const int rc = std::system(cmd.c_str());
        const std::string log = readFile(d + "/log.txt");
        // Prints only the end of a long log: 5000 characters are shown from 2000 on. The size test
        // is needed because the unsigned subtraction would wrap for a log shorter than 3000.
        EXPECT_EQ(rc, 0) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        EXPECT_EQ(log.find("common configuration stopped"), std::string::npos);
        EXPECT_EQ(log.find("covers the screen"), std::string::npos)
            << "the autoplay pressed a control under an ad";

        auto report = nlohmann::json::parse(readFile(d + "/report.json"), nullptr, false);
        ASSERT_TRUE(report.is_object());
        EXPECT_EQ(report.value("ok", false), true) << report.dump(2);
        // Must stop the test here, as the loop below indexes the array. A missing "runs" key reads
        // as null and fails is_array.
        ASSERT_TRUE(report["runs"].is_array() && report["runs"].size() == 3u);
        // Starts at index 1, the second run; the message adds one to give the run's ordinary
        // number.
        for (size_t run = 1; run < 3; ++run) {
            const std::string choice = report["runs"][run].value("choice", "");
            const bool video = choice == "retryVideo" || choice == "freeCoins";
            EXPECT_EQ(video, sc.videosPaid) << "run " << run + 1 << " paid by " << choice;
        }

        const std::set<std::string> seen = eventNames(d + "/analytics.jsonl");
        for (const std::string& e : sc.events) EXPECT_TRUE(seen.count(e)) << "no event " << e;
        for (const std::string& l : sc.logLines)
            EXPECT_NE(log.find(l), std::string::npos) << "no log line " << l;
    }
}
