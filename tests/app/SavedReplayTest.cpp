// A run's replay saved from the result screen, the way a player saves it, plays back to the
// state the session was in when it was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Harness.h"
#include "app/Game.h"
#include "app/Replay.h"
#include "app/Runtime.h"
#include "game/data/PrefKeys.h"
#include "game/flow/C_GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Json.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/RectTransform.h"

using namespace wf;
namespace fs = std::filesystem;

namespace {

bool onResultScreen() {
    C_GameManager* gm = C_GameManager::Instance();
    return gm && !gm->gameStarted && gm->finishMenu && gm->finishMenu->activeInHierarchy();
}

std::vector<fs::path> replaysIn(const fs::path& dataDir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dataDir / "replays", ec))
        if (e.path().extension() == ".wfr") out.push_back(e.path());
    return out;
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Save {
    const char* name;
    std::function<void()> ask;
};

// The button as a player presses it: a tap on its centre.
void tapSaveButton() {
    GameObject* b = GameObject::find("Canvas/FinishMenu/SaveReplay");
    ASSERT_NE(b, nullptr);
    input::scripted()->tap(b->getComponent<ui::RectTransform>()->screenCenter());
}

}  // namespace

class SavedSession : public ::testing::Test {
protected:
    test::TempDir data{"wf-saved-replay"};
    log::Capture log;

    app::Options options() const {
        app::Options o;
        o.headless = true;
        o.offline = true;
        o.assetsDir = WF_TEST_ASSETS;
        return o;
    }
    // Plays a recording headless; its exit code.
    int replay(const std::string& file) {
        app::Options r = options();
        r.replayFile = file;
        std::string error;
        if (!app::prepareReplay(r, error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        EXPECT_EQ(r.autoplayRuns, 0) << "the recorded presses play the session, not the autoplay";
        int code = -1;
        {
            Engine engine(app::engineConfig(r));
            app::Runtime runtime(engine, r);
            if (!runtime.start()) return -1;
            runtime.run(0.0);
            code = runtime.finish();
        }
        prefs::close();
        EXPECT_TRUE(replaysIn(r.dataDir).empty());
        fs::remove_all(r.dataDir);
        return code;
    }
};

class SavedReplay : public SavedSession, public ::testing::WithParamInterface<Save> {};

TEST_P(SavedReplay, PlaysBackToTheSavedState) {
    // A player with coins to spend; the second run of their session is saved on its result
    // screen, and the session left a little later.
    prefs::open(data.str());
    prefs::setInt(PrefKeys::Currency, 25000);
    prefs::close();
    {
        app::Options o = options();
        o.dataDir = data.str();
        o.autoplayRuns = 3;
        o.recordFile = data.str() + "/whole.rec";
        o.seed = 4;
        Engine engine(app::engineConfig(o));
        app::Runtime runtime(engine, o);
        ASSERT_TRUE(runtime.start());
        ASSERT_TRUE(engine.runUntil(onResultScreen, 300.0));
        ASSERT_TRUE(engine.runUntil([] { return !onResultScreen(); }, 300.0));
        ASSERT_TRUE(engine.runUntil(onResultScreen, 300.0));
        GetParam().ask();
        engine.runFrames(30);
        runtime.finish();
    }
    prefs::close();
    const std::vector<fs::path> saved = replaysIn(data.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(log.containsInfo("Replay saved to " + saved[0].string()));
    ASSERT_TRUE(fs::exists(saved[0].string() + ".store"));
    // It is watched from the second run's start, well into the session.
    std::ifstream file(saved[0]);
    std::string first;
    std::getline(file, first);
    auto header = data::Json::parse(first);
    ASSERT_TRUE(header && header->find("watch"));
    EXPECT_GT(header->find("watch")->number(), 600.0);

    EXPECT_EQ(replay(saved[0].string()), 0) << "the saved replay differs from the saved state";
    // The whole session, played past the save: the replay does not save it again.
    EXPECT_EQ(replay(data.str() + "/whole.rec"), 0);
    EXPECT_TRUE(log.containsInfo("This is a replay: it is not saved again"));
}

// A session whose frame time changes from frame to frame (one in a window) logs the time of the
// frame the save happens in, just ahead of the end line: the replay still stops where it ends.
TEST_F(SavedSession, ThatLoggedTheSavingFramesTimeEndsAtTheSavedFrame) {
    {
        app::Options o = options();
        o.dataDir = data.str();
        o.autoplayRuns = 1;
        o.seed = 4;
        Engine engine(app::engineConfig(o));
        app::Runtime runtime(engine, o);
        ASSERT_TRUE(runtime.start());
        ASSERT_TRUE(engine.runUntil(onResultScreen, 300.0));
        input::scripted()->pressKey(input::Key::R);
        engine.runFrames(5);
        runtime.finish();
    }
    prefs::close();
    const std::vector<fs::path> saved = replaysIn(data.path());
    ASSERT_EQ(saved.size(), 1u);
    std::vector<std::string> lines = linesOf(saved[0]);
    ASSERT_GE(lines.size(), 2u);
    auto header = data::Json::parse(lines.front());
    auto end = data::Json::parse(lines.back());
    ASSERT_TRUE(header && header->find("frameTime") && end && end->find("end"));
    data::Json row = data::Json::object();
    row.set("dt", header->find("frameTime")->text()).set("f", end->find("end")->integer());
    lines.insert(lines.end() - 1, row.dump());
    {
        std::ofstream out(saved[0]);
        for (const std::string& line : lines) out << line << "\n";
    }
    EXPECT_EQ(replay(saved[0].string()), 0) << "the replay ran past the frame it was saved at";
}

// The level scene opens on its menus, where a player may stay a long while: the replay is watched
// from the frame the last run's Play was pressed in, not from the menus before it.
TEST_F(SavedSession, IsWatchedFromTheLastRunsPlay) {
    int64_t started = -1, saved = -1;
    C_GameManager::OnGameStarted.subscribe(this, [&] { started = time::frameCount(); });
    {
        app::Options o = options();
        o.dataDir = data.str();
        o.autoplayRuns = 3;
        o.seed = 4;
        Engine engine(app::engineConfig(o));
        app::Runtime runtime(engine, o);
        ASSERT_TRUE(runtime.start());
        ASSERT_TRUE(engine.runUntil(onResultScreen, 300.0));
        ASSERT_TRUE(engine.runUntil([] { return !onResultScreen(); }, 300.0));
        ASSERT_TRUE(engine.runUntil(onResultScreen, 300.0));
        input::scripted()->pressKey(input::Key::R);
        ASSERT_TRUE(engine.runUntil([&] { return !replaysIn(data.path()).empty(); }, 5.0));
        saved = time::frameCount();
        runtime.finish();
    }
    C_GameManager::OnGameStarted.unsubscribe(this);
    prefs::close();
    const std::vector<fs::path> files = replaysIn(data.path());
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> lines = linesOf(files[0]);
    ASSERT_GE(lines.size(), 2u);
    auto header = data::Json::parse(lines.front());
    auto end = data::Json::parse(lines.back());
    ASSERT_TRUE(header && header->find("watch") && end && end->find("end"));
    ASSERT_GT(started, 0);
    const int64_t watched = end->find("end")->integer() - header->find("watch")->integer();
    EXPECT_NEAR(double(watched), double(saved - started), 2.0)
        << "frames watched against frames from the Play press to the save";
}

INSTANTIATE_TEST_SUITE_P(
    FromTheResultScreen, SavedReplay,
    ::testing::Values(Save{"Button", tapSaveButton},
                      Save{"KeyR", [] { input::scripted()->pressKey(input::Key::R); }},
                      Save{"KeyF5", [] { input::scripted()->pressKey(input::Key::F5); }}),
    [](const auto& info) { return std::string(info.param.name); });
