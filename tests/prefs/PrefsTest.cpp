#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

using namespace wf;

namespace {
struct PrefsTest : ::testing::Test {
    test::TempDir dir{"wf-prefs"};
    log::Capture cap;
    void TearDown() override { prefs::close(); }
};
}  // namespace

TEST_F(PrefsTest, ValuesRoundTripThroughAReopenWithTypedDefaults) {
    ASSERT_TRUE(prefs::open(dir.str()));
    prefs::setInt("Currency", 1234);
    prefs::setFloat("Highestdistance1", 88.5f);
    prefs::setString("Mutestatus", "false");
    prefs::setString("quote's \"key\"; DROP TABLE prefs;--", "x");
    prefs::close();
    ASSERT_TRUE(prefs::open(dir.str()));
    EXPECT_EQ(prefs::getInt("Currency", 1000), 1234);
    EXPECT_FLOAT_EQ(prefs::getFloat("Highestdistance1"), 88.5f);
    EXPECT_EQ(prefs::getString("Mutestatus"), "false");
    EXPECT_EQ(prefs::getString("quote's \"key\"; DROP TABLE prefs;--"), "x");
    // Absent keys and keys of another type give the default.
    EXPECT_EQ(prefs::getInt("nope", 7), 7);
    EXPECT_EQ(prefs::getInt("Mutestatus", 5), 5);
    EXPECT_FLOAT_EQ(prefs::getFloat("Currency", 2.5f), 2.5f);
    EXPECT_EQ(prefs::getString("Currency", "d"), "d");
    EXPECT_TRUE(prefs::hasKey("Currency"));
    // A set with another type replaces the value.
    prefs::setString("Currency", "many");
    EXPECT_EQ(prefs::getInt("Currency", -1), -1);
    prefs::deleteKey("Currency");
    EXPECT_FALSE(prefs::hasKey("Currency"));
    prefs::deleteAll();
    prefs::close();
    ASSERT_TRUE(prefs::open(dir.str()));
    EXPECT_TRUE(prefs::keys().empty());
}

TEST_F(PrefsTest, AValueSetSurvivesTheProcessBeingKilledRightAfter) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prefs::open(dir.str());
        prefs::setInt("Currency", 4242);
        prefs::setString("SelectedVehicle", "3");
        char c = 1;
        (void)!write(ready[1], &c, 1);
        for (;;) pause();  // killed here, with the store still open
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(prefs::open(dir.str()));
    EXPECT_EQ(prefs::getInt("Currency"), 4242);
    EXPECT_EQ(prefs::getString("SelectedVehicle"), "3");
    close(ready[0]);
    close(ready[1]);
}

TEST_F(PrefsTest, ACorruptDatabaseIsMovedAsideAndTheGameStartsFresh) {
    std::filesystem::create_directories(dir.path());
    {
        std::ofstream f(dir.path() / "prefs.sqlite3", std::ios::binary);
        f << "this is not a database at all, just some bytes that happen to be here............";
    }
    EXPECT_TRUE(prefs::open(dir.str()));
    EXPECT_TRUE(cap.containsError("corrupt") || cap.containsError("cannot open"));
    EXPECT_TRUE(cap.containsError("moved the unusable store"));
    EXPECT_TRUE(prefs::keys().empty());
    prefs::setInt("Currency", 5);
    prefs::close();
    ASSERT_TRUE(prefs::open(dir.str()));
    EXPECT_EQ(prefs::getInt("Currency"), 5);
    bool asideExists = false;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) asideExists = true;
    EXPECT_TRUE(asideExists);
}

TEST_F(PrefsTest, AnUnusableLocationKeepsValuesInMemoryAndSaysSo) {
    // A regular file where the data directory should be: nothing can be created below it.
    auto blocker = dir.path() / "blocker";
    { std::ofstream(blocker) << "x"; }
    EXPECT_FALSE(prefs::open((blocker / "sub").string()));
    EXPECT_TRUE(cap.containsError("cannot be used"));
    prefs::setInt("Currency", 9);
    EXPECT_EQ(prefs::getInt("Currency"), 9);
}
