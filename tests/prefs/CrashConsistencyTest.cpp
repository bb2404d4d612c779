// The game killed at every commit of a short headless play session, then started again: each
// restart must find progress that only moved forward. Coins plus what they bought never go down
// (a purchase that kept the coins but lost the level, or the other way round, shows here), and
// no upgrade level, theme, owned vehicle or best distance ever goes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace wf;

namespace {

const char* const kTracks[] = {"_EngineLevel", "_BoostLevel", "_BonusLevel"};
const char* const kTrackFields[] = {"maximumPriceForEngineUpgrade", "maximumPriceForBoostUpgrade",
                                    "maximumPriceForBonusUpgrade"};

// What the player's coins bought, priced from the assets. An upgrade is priced at the dearest
// vehicle's rate (plus a coin for rounding), so an honest purchase never lowers the sum and
// only a lost coin or a lost level can.
struct Prices {
    double trackMaximum[3] = {0, 0, 0};
    std::map<std::string, int> vehicle;  // owned-flag key -> price

    static Prices fromAssets(const fs::path& assets) {
        Prices p;
        for (auto& e : fs::directory_iterator(assets / "templates" / "Vehicles")) {
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            for (int t = 0; t < 3; ++t) {
                std::smatch m;
                std::regex field(std::string("\"") + kTrackFields[t] + "\"\\s*:\\s*([0-9.]+)");
                if (std::regex_search(s, m, field))
                    p.trackMaximum[t] = std::max(p.trackMaximum[t], std::stod(m[1]));
            }
        }
        std::ifstream cat(assets / "resources" / "ScriptableObjects" / "C_PlayerVehicles.json");
        auto j = nlohmann::json::parse(cat);
        for (auto& v : j["fields"]["vehicles"]) {
            std::string ref = v["carController"];
            p.vehicle[ref.substr(ref.rfind('/') + 1)] = v["price"];
        }
        return p;
    }
    double upgrades(int track, int level) const {
        double sum = 0;
        for (int l = 0; l < level; ++l) sum += trackMaximum[track] * (0.1 + 0.9 * l / 100.0) + 1;
        return sum;
    }
};

struct Progress {
    int coins = 1000;
    int level[3] = {0, 0, 0};
    std::vector<std::string> owned, themes;
    std::map<int, float> best;  // theme -> best distance

    static Progress read(const fs::path& dataDir, const Prices& prices) {
        Progress p;
        prefs::open(dataDir.string());
        p.coins = prefs::getInt("Currency", 1000);
        for (int t = 0; t < 3; ++t) p.level[t] = prefs::getInt(kTracks[t], 0);
        for (auto& [key, price] : prices.vehicle)
            if (prefs::getInt(key) == 1) p.owned.push_back(key);
        for (int n = 1; n <= 5; ++n) {
            if (prefs::getInt("Theme" + std::to_string(n)) == 1)
                p.themes.push_back("Theme" + std::to_string(n));
            std::string best = "Highestdistance" + std::to_string(n);
            if (prefs::hasKey(best)) p.best[n] = prefs::getFloat(best);
        }
        prefs::close();
        return p;
    }
    double worth(const Prices& prices) const {
        double w = coins;
        for (int t = 0; t < 3; ++t) w += prices.upgrades(t, level[t]);
        for (auto& key : owned) w += prices.vehicle.at(key);
        return w;
    }
};

std::string slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the game with its output in `log`; returns the wait status.
int runGame(const std::vector<std::string>& args, const fs::path& log, const std::string& env) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("WF_PREFS_KILL_AT_COMMIT=", 0) != 0) envs.push_back(*e);
    if (!env.empty()) envs.push_back(env);
    std::vector<char*> argv, envp;
    std::string exe = WF_GAME_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A player with coins for many upgrades, so the session has many purchases to be killed in.
constexpr int kSavedCoins = 20000;

void seed(const fs::path& dir) {
    prefs::open(dir.string());
    prefs::setInt("Currency", kSavedCoins);
    prefs::close();
}

std::vector<std::string> session(const fs::path& dir) {
    return {"--headless", "--offline", "--autoplay", "3",
            "--seed",     "1",         "--data-dir", dir.string()};
}
std::vector<std::string> restart(const fs::path& dir) {
    return {"--headless", "--offline", "--quit-after", "5", "--data-dir", dir.string()};
}

struct KillPoint {
    int commit = 0;
    int killStatus = 0, restartStatus = 0;
    fs::path dir, killLog, restartLog;
};

}  // namespace

TEST(CrashConsistency, ProgressNeverGoesBackWhenTheGameIsKilledAtAnyCommit) {
    test::TempDir tmp{"wf-crash"};
    log::Capture quiet;  // the test's own reads of the stores
    Prices prices = Prices::fromAssets(WF_TEST_ASSETS);

    // The whole session once, to learn its commit points.
    fs::path whole = tmp.path() / "whole";
    seed(whole);
    int status = runGame(session(whole), tmp.path() / "whole.log", "");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(tmp.path() / "whole.log");
    std::smatch m;
    std::string log = slurp(tmp.path() / "whole.log");
    ASSERT_TRUE(std::regex_search(log, m, std::regex("after ([0-9]+) commits"))) << log;
    const int commits = std::stoi(m[1]);
    ASSERT_GT(commits, 20) << "a session of three runs with many upgrades";
    std::printf("session: %d commit points\n", commits);

    std::vector<KillPoint> points(commits);
    for (int n = 1; n <= commits; ++n) {
        KillPoint& k = points[n - 1];
        k.commit = n;
        k.dir = tmp.path() / ("kill" + std::to_string(n));
        k.killLog = tmp.path() / ("kill" + std::to_string(n) + ".log");
        k.restartLog = tmp.path() / ("restart" + std::to_string(n) + ".log");
        seed(k.dir);  // here: the store of this process is not for the workers
    }
    // A few points at a time: each is a separate game with its own folder.
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < points.size();) {
                KillPoint& k = points[i];
                k.killStatus = runGame(session(k.dir), k.killLog,
                                       "WF_PREFS_KILL_AT_COMMIT=" + std::to_string(k.commit));
                k.restartStatus = runGame(restart(k.dir), k.restartLog, "");
            }
        });
    for (auto& t : workers) t.join();

    Progress before;
    before.coins = kSavedCoins;
    int failures = 0;
    for (const KillPoint& k : points) {
        SCOPED_TRACE("killed after commit " + std::to_string(k.commit));
        ASSERT_TRUE(WIFSIGNALED(k.killStatus) && WTERMSIG(k.killStatus) == SIGKILL)
            << slurp(k.killLog);
        ASSERT_TRUE(WIFEXITED(k.restartStatus) && WEXITSTATUS(k.restartStatus) == 0)
            << slurp(k.restartLog);
        std::string restartLog = slurp(k.restartLog);
        EXPECT_EQ(restartLog.find("is damaged"), std::string::npos) << restartLog;
        EXPECT_EQ(restartLog.find("prefs: cannot"), std::string::npos) << restartLog;

        Progress now = Progress::read(k.dir, prices);
        EXPECT_GE(now.worth(prices), before.worth(prices))
            << "coins " << before.coins << " -> " << now.coins << ", levels " << before.level[0]
            << "/" << before.level[1] << "/" << before.level[2] << " -> " << now.level[0] << "/"
            << now.level[1] << "/" << now.level[2];
        for (int t = 0; t < 3; ++t) EXPECT_GE(now.level[t], before.level[t]) << kTracks[t];
        for (auto& key : before.owned)
            EXPECT_NE(std::find(now.owned.begin(), now.owned.end(), key), now.owned.end()) << key;
        for (auto& key : before.themes)
            EXPECT_NE(std::find(now.themes.begin(), now.themes.end(), key), now.themes.end())
                << key;
        for (auto& [theme, metres] : before.best) EXPECT_GE(now.best[theme], metres);
        if (::testing::Test::HasFailure() && ++failures > 3) break;  // the first few say it all
        before = now;
    }
    if (::testing::Test::HasFailure()) return;
    // The last point is the end of the session: the same progress as the whole run.
    Progress end = Progress::read(whole, prices);
    EXPECT_EQ(before.coins, end.coins);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(before.level[t], end.level[t]);
}
