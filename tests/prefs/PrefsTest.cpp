#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

#include "Harness.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

using namespace wf;
namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;

// The value of `key` as a separate connection finds it in the file: what a restart would read.
std::optional<long long> fileInt(const fs::path& db, const char* key) {
    auto read = [&](const std::string& name, int flags) {
        sqlite3* c = nullptr;
        std::optional<long long> out;
        bool ok = false;
        if (sqlite3_open_v2(name.c_str(), &c, flags, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(c, 1000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(c, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) ==
                SQLITE_OK) {
                sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
                int rc = sqlite3_step(st);
                ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
                if (rc == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(c);
        return std::make_pair(ok, out);
    };
    auto [ok, value] = read(db.string(), SQLITE_OPEN_READONLY);
    if (ok) return value;
    // A read-only folder: no write-ahead index can be made, and none is needed.
    return read("file:" + db.string() + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)
        .second;
}

bool anythingMovedAside(const fs::path& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

// This executable started again as the other program of OtherProcessLock: it runs the SQL,
// answers on stdout whether it worked, and holds on until its stdin says go or closes. A fresh
// process, since SQLite's lock bookkeeping is not to be carried across fork.
const bool kLockHolderRun = [] {
    const char* db = std::getenv("WF_TEST_LOCK_DB");
    const char* sql = std::getenv("WF_TEST_LOCK_SQL");
    if (!db || !sql) return false;
    sqlite3* c = nullptr;
    char ok = sqlite3_open(db, &c) == SQLITE_OK &&
              sqlite3_exec(c, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    (void)!write(STDOUT_FILENO, &ok, 1);
    char b;
    (void)!read(STDIN_FILENO, &b, 1);
    sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    _exit(0);
}();

// Another process that holds the database locked until release().
class OtherProcessLock {
public:
    OtherProcessLock(const fs::path& db, const char* sql) {
        int ready[2];
        // Close-on-exec: only the dup2 copies reach the holder, so closing go_[1] is its EOF.
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(go_, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(go_[0], STDIN_FILENO);
            dup2(ready[1], STDOUT_FILENO);
            setenv("WF_TEST_LOCK_DB", db.c_str(), 1);
            setenv("WF_TEST_LOCK_SQL", sql, 1);
            execl("/proc/self/exe", "lock-holder", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(go_[0]);
        ::close(ready[1]);
        char ok = 0;
        held_ = read(ready[0], &ok, 1) == 1 && ok;
        ::close(ready[0]);
    }
    ~OtherProcessLock() { release(); }
    bool held() const { return held_; }
    void release() {
        if (pid_ <= 0) return;
        ::close(go_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int go_[2] = {-1, -1};
    bool held_ = false;
};

// Runs `body` in a child process (its own mounts and user), failing the test when it fails there.
void inChild(const std::function<void()>& body) {
    const testing::TestResult& result =
        *testing::UnitTest::GetInstance()->current_test_info()->result();
    int partsBefore = result.total_part_count();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        int code = 0;
        for (int i = partsBefore; i < result.total_part_count(); ++i) {
            if (result.GetTestPartResult(i).failed()) code = 1;
            if (result.GetTestPartResult(i).skipped() && code == 0) code = kSkipped;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kSkipped) {
        std::printf("[  SKIPPED ] %s\n", "not possible on this machine");
        return;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

// File permissions bind only an unprivileged user: a root child becomes nobody, owning `dir`.
void becomeUnprivileged(const fs::path& dir) {
    if (geteuid() != 0) return;
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setgid(65534), 0);
    ASSERT_EQ(setuid(65534), 0);
}

bool writeFile(const char* path, const std::string& text) {
    std::ofstream f(path);
    return static_cast<bool>(f << text);
}

// A small tmpfs over `dir`, private to this (child) process.
bool mountTinyDisk(const fs::path& dir, int kib) {
    if (geteuid() != 0) {
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    std::string size = "size=" + std::to_string(kib) + "k";
    return mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

void fillDisk(const fs::path& file) {
    std::ofstream f(file, std::ios::binary);
    std::string block(4096, 'x');
    while (f.write(block.data(), static_cast<std::streamsize>(block.size())) && f.flush()) {
    }
}

struct PrefsTest : ::testing::Test {
    test::TempDir tmp{"wf-prefs"};
    fs::path dir = tmp.path() / "data";
    fs::path db = dir / "prefs.sqlite3";
    log::Capture cap;
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { prefs::close(); }
};

}  // namespace

// ---- values and durability -------------------------------------------------------------------

TEST_F(PrefsTest, ValuesRoundTripThroughAReopenWithTypedDefaults) {
    ASSERT_TRUE(prefs::open(dir));
    prefs::setInt("Currency", 1234);
    prefs::setFloat("Highestdistance1", 88.5f);
    prefs::setString("Mutestatus", "false");
    prefs::setString("quote's \"key\"; DROP TABLE prefs;--", "x");
    prefs::close();
    ASSERT_TRUE(prefs::open(dir));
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
    prefs::close();
    ASSERT_TRUE(prefs::open(dir));
    EXPECT_FALSE(prefs::hasKey("Currency"));
    prefs::deleteAll();
    prefs::setInt("SessionCount", 1);  // a set after the delete-all survives it
    prefs::close();
    ASSERT_TRUE(prefs::open(dir));
    EXPECT_EQ(prefs::keys(), std::vector<std::string>{"SessionCount"});
}

TEST_F(PrefsTest, AValueSetSurvivesTheProcessBeingKilledRightAfter) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prefs::open(dir);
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
    ASSERT_TRUE(prefs::open(dir));
    EXPECT_EQ(prefs::getInt("Currency"), 4242);
    EXPECT_EQ(prefs::getString("SelectedVehicle"), "3");
    ::close(ready[0]);
    ::close(ready[1]);
}

// The crash tests rely on the hook stopping the game exactly after the commit it names.
TEST_F(PrefsTest, TheKillHookEndsTheProcessRightAfterTheNamedCommit) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("WF_PREFS_KILL_AT_COMMIT", "2", 1);
        prefs::open(dir);
        prefs::setInt("a", 1);
        prefs::setInt("a", 1);  // the same value again is no commit
        prefs::setInt("b", 2);
        prefs::setInt("c", 3);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(fileInt(db, "a"), 1);
    EXPECT_EQ(fileInt(db, "b"), 2);
    EXPECT_EQ(fileInt(db, "c"), std::nullopt);
}

// ---- transactions ----------------------------------------------------------------------------

TEST_F(PrefsTest, SetsInATransactionReachTheFileInOneCommitWhenTheOutermostScopeEnds) {
    ASSERT_TRUE(prefs::open(dir));
    prefs::setInt("Currency", 1000);
    size_t before = prefs::commitCount();
    {
        prefs::Transaction purchase;
        prefs::setInt("Currency", 400);
        {
            prefs::Transaction nested;  // joins the purchase
            prefs::setInt("_EngineLevel", 1);
            prefs::deleteKey("Watch_2");
        }
        prefs::setInt("Rustbucket", 1);
        EXPECT_EQ(prefs::getInt("Currency"), 400) << "reads see the changes at once";
        EXPECT_EQ(fileInt(db, "Currency"), 1000) << "the file sees none before the end";
        EXPECT_EQ(fileInt(db, "_EngineLevel"), std::nullopt);
    }
    EXPECT_EQ(prefs::commitCount(), before + 1);
    EXPECT_EQ(fileInt(db, "Currency"), 400);
    EXPECT_EQ(fileInt(db, "_EngineLevel"), 1);
    EXPECT_EQ(fileInt(db, "Rustbucket"), 1);
    EXPECT_EQ(prefs::pendingCount(), 0u);
}

TEST_F(PrefsTest, AScopeLeftByAnExceptionUndoesItsChangesAndKeepsTheOuterOnes) {
    ASSERT_TRUE(prefs::open(dir));
    prefs::setInt("Currency", 1000);
    prefs::setString("Mutestatus", "true");
    try {
        prefs::Transaction t;
        prefs::setInt("Currency", 400);
        prefs::setInt("_BoostLevel", 3);
        prefs::deleteKey("Mutestatus");
        prefs::deleteAll();
        prefs::setInt("Theme2", 1);
        throw std::runtime_error("purchase failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(prefs::getInt("Currency"), 1000);
    EXPECT_EQ(prefs::getString("Mutestatus"), "true");
    EXPECT_FALSE(prefs::hasKey("_BoostLevel"));
    EXPECT_FALSE(prefs::hasKey("Theme2"));
    EXPECT_TRUE(cap.containsError("undone"));
    EXPECT_EQ(prefs::pendingCount(), 0u);

    {
        prefs::Transaction outer;
        prefs::setInt("Currency", 900);
        try {
            prefs::Transaction inner;
            prefs::setInt("Currency", 100);
            prefs::setInt("_BonusLevel", 2);
            throw std::runtime_error("inner step failed");
        } catch (const std::runtime_error&) {
        }
        prefs::setInt("Theme3", 1);
    }
    prefs::close();
    ASSERT_TRUE(prefs::open(dir));
    EXPECT_EQ(prefs::getInt("Currency"), 900);
    EXPECT_EQ(prefs::getInt("Theme3"), 1);
    EXPECT_FALSE(prefs::hasKey("_BonusLevel"));
    EXPECT_EQ(prefs::getString("Mutestatus"), "true");
}

// ---- damaged files ---------------------------------------------------------------------------

TEST_F(PrefsTest, OnlyAFileSQLiteCallsCorruptOrNotADatabaseIsMovedAside) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"not a database",
         [](const fs::path& db) {
             std::ofstream(db, std::ios::binary)
                 << "this is not a database at all, just some bytes that happen to be here......";
         }},
        {"a damaged table page",
         [](const fs::path& db) {
             ASSERT_TRUE(prefs::open(db.parent_path().string()));
             {
                 prefs::Transaction many;
                 for (int i = 0; i < 400; ++i) prefs::setInt("key" + std::to_string(i), i);
             }
             prefs::close();  // checkpoints every page into the main file
             std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(4096 + 8);  // inside the second page, past its header
             std::string junk(2000, '\xa5');
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir t{"wf-prefs-damaged"};
        fs::path file = t.path() / "prefs.sqlite3";
        c.damage(file);
        cap.clear();
        EXPECT_TRUE(prefs::open(t.str()));
        EXPECT_TRUE(cap.containsError("is damaged"));
        EXPECT_TRUE(prefs::keys().empty());
        EXPECT_TRUE(anythingMovedAside(t.path()));
        prefs::setInt("Currency", 5);
        prefs::close();
        ASSERT_TRUE(prefs::open(t.str()));
        EXPECT_EQ(prefs::getInt("Currency"), 5);
        prefs::close();
    }
}

// A file that turns bad under a running game: the progress held in memory goes into a fresh
// store instead of waiting for the next start to throw it away with the file.
TEST_F(PrefsTest, AFileDamagedWhileTheGameRunsIsReplacedByTheValuesHeldInMemory) {
    ASSERT_TRUE(prefs::open(dir));
    prefs::setInt("Currency", 1045);
    prefs::setInt("_EngineLevel", 10);
    {
        // A failed write lets go of the file; the next try opens it afresh.
        OtherProcessLock lock(db, "BEGIN IMMEDIATE");
        ASSERT_TRUE(lock.held());
        prefs::setInt("Currency", 1100);
    }
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(db.string() + suffix);
    std::ofstream(db, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
    EXPECT_TRUE(prefs::flush());
    EXPECT_TRUE(cap.containsError("became unusable"));
    EXPECT_TRUE(anythingMovedAside(dir));
    prefs::close();
    ASSERT_TRUE(prefs::open(dir));
    EXPECT_EQ(prefs::getInt("Currency"), 1100);
    EXPECT_EQ(prefs::getInt("_EngineLevel"), 10);
}

// ---- files that cannot be written for now ----------------------------------------------------

// A healthy store meets a lock, a full disk or a read-only file or folder: the file stays, the
// reason is logged once, the game plays on with memory values, and once the cause is gone the
// newest values are written, each group whole.
TEST_F(PrefsTest, AStoreThatCannotBeWrittenForNowKeepsItsFileAndWritesTheNewestValuesLater) {
    struct Case {
        const char* name;
        const char* reason;
        bool beforeOpen;                          // the cause is there when the game starts
        std::function<bool(PrefsTest&)> prepare;  // in the child, before the store exists
        std::function<void(PrefsTest&)> cause, cure;
    };
    std::unique_ptr<OtherProcessLock> lock;
    const Case cases[] = {
        {"locked by another process", "another program holds it locked", false,
         [](PrefsTest&) { return true; },
         [&](PrefsTest& t) {
             lock = std::make_unique<OtherProcessLock>(t.db, "BEGIN IMMEDIATE");
             ASSERT_TRUE(lock->held());
         },
         [&](PrefsTest&) { lock.reset(); }},
        {"full disk", "the disk is full", false,
         [](PrefsTest& t) { return mountTinyDisk(t.dir, 512); },
         [](PrefsTest& t) { fillDisk(t.dir / "filler"); },
         [](PrefsTest& t) { fs::remove(t.dir / "filler"); }},
        {"full disk at start", "the disk is full", true,
         [](PrefsTest& t) { return mountTinyDisk(t.dir, 512); },
         [](PrefsTest& t) { fillDisk(t.dir / "filler"); },
         [](PrefsTest& t) { fs::remove(t.dir / "filler"); }},
        {"read-only file", "read-only", true,
         [](PrefsTest& t) {
             becomeUnprivileged(t.dir);
             return true;
         },
         [](PrefsTest& t) { fs::permissions(t.db, fs::perms::owner_read); },
         [](PrefsTest& t) {
             // The log and its index were made read-only like the file: the owner mends all.
             for (const char* suffix : {"", "-wal", "-shm"})
                 if (fs::exists(t.db.string() + suffix))
                     fs::permissions(t.db.string() + suffix,
                                     fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"read-only folder", "read-only", true,
         [](PrefsTest& t) {
             becomeUnprivileged(t.dir);
             return true;
         },
         [](PrefsTest& t) {
             fs::permissions(t.dir, fs::perms::owner_read | fs::perms::owner_exec);
         },
         [](PrefsTest& t) { fs::permissions(t.dir, fs::perms::owner_all); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir = tmp.path() / ("case" + std::to_string(n++));
        db = dir / "prefs.sqlite3";
        fs::create_directories(dir);
        inChild([&] {
            if (!c.prepare(*this)) GTEST_SKIP() << "cannot set up a " << c.name;
            ASSERT_TRUE(prefs::open(dir));
            prefs::setInt("Currency", 1045);
            prefs::setInt("Theme2", 1);
            prefs::close();

            if (c.beforeOpen) c.cause(*this);
            cap.clear();
            bool opened = prefs::open(dir);
            EXPECT_EQ(opened, !c.beforeOpen);
            if (!c.beforeOpen) c.cause(*this);
            EXPECT_EQ(prefs::getInt("Currency"), 1045) << "the saved values are read";

            {
                prefs::Transaction upgrade;
                prefs::setInt("Currency", 900);
                prefs::setInt("_EngineLevel", 1);
            }
            prefs::setInt("Currency", 950);  // newer than the one that waits
            EXPECT_EQ(prefs::getInt("Currency"), 950);
            EXPECT_EQ(prefs::pendingCount(), 2u);
            EXPECT_EQ(cap.count(c.reason), 1) << "said once, plainly";
            EXPECT_FALSE(cap.containsError("damaged"));
            EXPECT_FALSE(prefs::flush()) << "the cause is still there";
            EXPECT_EQ(cap.count(c.reason), 1) << "a retry that fails again is quiet";
            // Never half a group in the file.
            EXPECT_EQ(fileInt(db, "Currency"), 1045);
            EXPECT_EQ(fileInt(db, "_EngineLevel"), std::nullopt);

            c.cure(*this);
            EXPECT_TRUE(prefs::flush());
            EXPECT_EQ(prefs::pendingCount(), 0u);
            EXPECT_TRUE(cap.containsInfo("can be written again"));
            prefs::close();
            ASSERT_TRUE(prefs::open(dir));
            EXPECT_EQ(prefs::getInt("Currency"), 950);
            EXPECT_EQ(prefs::getInt("_EngineLevel"), 1);
            EXPECT_EQ(prefs::getInt("Theme2"), 1);
            EXPECT_FALSE(anythingMovedAside(dir));
            prefs::close();
        });
    }
}

// A file that cannot even be read (another program holds it exclusively) is left exactly as it
// is: writing the session's values, which started from the defaults, would bury the progress.
TEST_F(PrefsTest, AStoreLockedAtStartIsKeptAsItIsAndTheSessionRunsOnMemory) {
    ASSERT_TRUE(prefs::open(dir));
    prefs::setInt("Currency", 1045);
    prefs::setInt("_EngineLevel", 10);
    prefs::close();
    OtherProcessLock lock(db,
                          "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                          "SELECT count(*) FROM prefs;");
    ASSERT_TRUE(lock.held());
    cap.clear();
    EXPECT_FALSE(prefs::open(dir));
    EXPECT_TRUE(cap.containsError("another program holds it locked"));
    EXPECT_TRUE(cap.containsError("will not be saved"));
    EXPECT_EQ(prefs::getInt("Currency", 1000), 1000);
    prefs::setInt("Currency", 1100);
    prefs::setInt("_EngineLevel", 1);
    EXPECT_EQ(prefs::getInt("Currency"), 1100);
    lock.release();
    EXPECT_FALSE(prefs::flush());
    prefs::close();
    ASSERT_TRUE(prefs::open(dir));
    EXPECT_EQ(prefs::getInt("Currency"), 1045);
    EXPECT_EQ(prefs::getInt("_EngineLevel"), 10);
    EXPECT_FALSE(anythingMovedAside(dir));
}

TEST_F(PrefsTest, AnUnusableLocationKeepsValuesInMemoryAndSaysSo) {
    // A regular file where the data directory should be: nothing can be created below it.
    auto blocker = tmp.path() / "blocker";
    { std::ofstream(blocker) << "x"; }
    EXPECT_FALSE(prefs::open((blocker / "sub").string()));
    EXPECT_TRUE(cap.containsError("cannot write"));
    prefs::setInt("Currency", 9);
    EXPECT_EQ(prefs::getInt("Currency"), 9);
}

// In the game the retry comes from the frame loop's timer: a few tries a minute, none per frame.
TEST(PrefsRetry, TheGameWritesWhatWaitedSoonAfterTheLockIsGoneWithoutStallingFrames) {
    test::Harness h;
    fs::path db = fs::path(h.dataDir()) / "prefs.sqlite3";
    prefs::setInt("Currency", 1045);
    auto lock = std::make_unique<OtherProcessLock>(db, "BEGIN IMMEDIATE");
    ASSERT_TRUE(lock->held());
    prefs::setInt("Currency", 1200);
    EXPECT_EQ(prefs::pendingCount(), 1u);

    auto start = std::chrono::steady_clock::now();
    h.seconds(30);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(wall, 10.0) << "1800 frames of a locked store";
    EXPECT_EQ(h.log().count("another program holds it locked"), 1);
    EXPECT_EQ(prefs::pendingCount(), 1u);

    lock.reset();
    h.seconds(6);
    EXPECT_EQ(prefs::pendingCount(), 0u);
    EXPECT_EQ(fileInt(db, "Currency"), 1200);
}
