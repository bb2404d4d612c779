// The promotion pages end to end through the real game: the executable plays an autoplay run
// headless with the sample remote documents and pictures served on loopback, and twice in a row
// on the same data folder. The first start asks for consent; the menu ad is closed, the
// follow-us button used once, and the game left through the exit question with its progress
// kept. The second start asks nothing again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "Harness.h"
#include "LoopbackServer.h"
#include "ads/AdPrefKeys.h"
#include "game/data/PrefKeys.h"
#include "platform/prefs/Prefs.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The sample document with its picture addresses pointed at `srv`.
std::string sample(const std::string& rel, const wf::test::LoopbackServer& srv) {
    std::string text = readFile(std::string(WF_TEST_ASSETS) + "/remote/" + rel);
    const std::string from = "http://127.0.0.1:8000/", to = srv.url("/");
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to);
    return text;
}

std::multiset<std::string> eventNames(const std::string& file) {
    std::multiset<std::string> names;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("name")) names.insert(j["name"].get<std::string>());
    }
    return names;
}

TEST(PromoE2E, TheMenuAdFollowUsAndConsentMeetTheAutoplayWhichLeavesThroughTheExitQuestion) {
    wf::test::LoopbackServer srv;
    srv.serve("/ads2018/allcomman.xml", sample("ads2018/allcomman.xml", srv));
    srv.serve("/PromotionXmls/Racing.xml", sample("PromotionXmls/Racing.xml", srv));
    for (const char* pic : {"menu_ad", "exit_ad", "mg1", "mg2", "mg3"})
        srv.serve(std::string("/images/") + pic + ".png",
                  readFile(std::string(WF_TEST_ASSETS) + "/remote/images/" + pic + ".png"),
                  "image/png");
    wf::test::TempDir dir("wf-promo-e2e");
    const std::string d = dir.str();
    // No launch ad, which would take the first menu arrival from the menu ad.
    std::ofstream(d + "/sim.json") << R"({"network1": {"appOpen": {"enabled": false}},
        "consent": {"region": "eea", "answer": "nonPersonalised"}})";
    auto play = [&](int start) {
        const std::string cmd = std::string("'") + WF_GAME_PATH +
                                "' --headless --autoplay 1 --seed 1 --data-dir '" + d +
                                "' --ad-sim '" + d + "/sim.json' --report '" + d + "/report" +
                                std::to_string(start) + ".json' --common-config-url '" +
                                srv.url("/ads2018/allcomman.xml") + "' --promo-url '" +
                                srv.url("/PromotionXmls/Racing.xml") + "' > '" + d + "/log" +
                                std::to_string(start) + ".txt' 2>&1";
        return std::system(cmd.c_str());
    };

    ASSERT_EQ(play(1), 0) << readFile(d + "/log1.txt");
    auto report = nlohmann::json::parse(readFile(d + "/report1.json"), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report.value("exitedBy", ""), "exitPopup");
    const auto& met = report["popupsMet"];
    for (const char* popup : {"consent", "menuAd", "social", "exitQuestion"})
        EXPECT_EQ(met.value(popup, 0), 1) << popup << " in " << report.dump(2);
    EXPECT_TRUE(report.value("ok", false)) << report.dump(2);
    const std::string log = readFile(d + "/log1.txt");
    EXPECT_NE(log.find("exit popup: the player quits"), std::string::npos);
    EXPECT_NE(log.find("request for"), std::string::npos);
    EXPECT_NE(log.find("non-personalised ads"), std::string::npos);

    const auto events = eventNames(d + "/analytics.jsonl");
    EXPECT_EQ(events.count("MenuAd_Open"), 1u);
    EXPECT_EQ(events.count("MenuAd_Close"), 1u);

    // The second start: the kept answer, no form.
    ASSERT_EQ(play(2), 0) << readFile(d + "/log2.txt");
    const std::string log2 = readFile(d + "/log2.txt");
    EXPECT_EQ(log2.find("consent: the form is showing"), std::string::npos);
    auto report2 = nlohmann::json::parse(readFile(d + "/report2.json"), nullptr, false);
    ASSERT_TRUE(report2.is_object());
    EXPECT_EQ(report2["popupsMet"].value("consent", 0), 0);
    EXPECT_EQ(report2.value("exitedBy", ""), "exitPopup");
    // What the game was left with is what the store holds.
    ASSERT_TRUE(wf::prefs::open(d));
    EXPECT_EQ(wf::prefs::getInt(wf::PrefKeys::Currency, -1), report2.value("coins", -2));
    EXPECT_EQ(wf::prefs::getString(wf::ads::AdPrefKeys::FacebookUsed), "true");
    wf::prefs::close();
}

}  // namespace
