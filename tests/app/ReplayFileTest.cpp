// Recordings as files: numbers a damaged or hostile recording may hold, and copies that fail to
// reach the disk when a session is recorded or a replay is laid out.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Harness.h"
#include "app/Game.h"
#include "app/Replay.h"
#include "app/Runtime.h"
#include "app/detail/ReplayFile.h"
#include "game/data/PrefKeys.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

using namespace wf;
namespace fs = std::filesystem;
using app::detail::Row;
using app::detail::RowRead;

namespace {

// One recorded line and how readRow must answer it. error is a fragment looked for inside the
// message, so a case may leave out the offending number; accepted lines leave it empty, as it is
// then not looked at.
struct LineCase {
    const char* name;
    const char* line;
    RowRead read;
    const char* error;  // in the refusal
};

}  // namespace

class RecordingLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordingLine, IsReadOrRefusedWithItsReason) {
    Row row;
    std::string error;
    EXPECT_EQ(app::detail::readRow(GetParam().line, row, error), GetParam().read);
    // The message is compared only for refused lines; for accepted ones the returned status is the
    // whole check.
    if (GetParam().read == RowRead::Refused) {
        EXPECT_NE(error.find(GetParam().error), error.npos) << error;
    }
}

// The values sit at the edges of the integer types. 18446744073709551615 is 2^64 - 1, too large
// for a signed 64-bit frame; 4294967296 is 2^32, which would turn into index 0 if cut to 32 bits.
// On the accepted side, 4398046511104 is 2^42 and 2147483647 is the largest 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    NumbersOutOfRange, RecordingLine,
    ::testing::Values(
        LineCase{"FrameBeyondAnySession", R"({"f":1e300,"dt":"0x1.1111111111111p-6"})",
                 RowRead::Refused, "a frame number out of range (1e+300)"},
        LineCase{"FrameBeyondInt64", R"({"f":18446744073709551615,"in":{}})", RowRead::Refused,
                 "a frame number out of range"},
        LineCase{"NegativeFrame", R"({"f":-1,"app":"background"})", RowRead::Refused,
                 "a frame number out of range (-1)"},
        LineCase{"FractionalFrame", R"({"f":2.5,"app":"background"})", RowRead::Refused,
                 "a frame number out of range (2.5)"},
        LineCase{"EndBeyondAnySession", R"({"end":1e19,"digest":"0123456789abcdef"})",
                 RowRead::Refused, "an end frame out of range"},
        LineCase{"NegativeEnd", R"({"end":-7,"digest":"0123456789abcdef"})", RowRead::Refused,
                 "an end frame out of range (-7)"},
        LineCase{"IndexBeyondInt",
                 R"({"f":3,"press":"click","scene":"active","path":"Canvas/Go","nth":4294967296})",
                 RowRead::Refused, "an object index out of range (4294967296)"},
        LineCase{"NegativeIndex",
                 R"({"f":3,"press":"click","scene":"active","path":"Canvas/Go","nth":-1})",
                 RowRead::Refused, "an object index out of range (-1)"},
        LineCase{"LargestFrame", R"({"f":4398046511104,"app":"foreground"})", RowRead::Row, ""},
        LineCase{"PressWithIndex",
                 R"({"f":3,"press":"up","scene":"kept","path":"Canvas/Go","nth":2147483647})",
                 RowRead::Row, ""},
        LineCase{"End", R"({"end":7478,"digest":"0123456789abcdef"})", RowRead::Row, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingLine, KeepsTheValuesOfARowInRange) {
    Row row;
    std::string error;
    // ASSERT rather than EXPECT, since the fields below mean nothing if the row was not read.
    ASSERT_EQ(
        app::detail::readRow(
            R"({"f":41,"press":"down","scene":"kept","path":"Canvas/A/Go","nth":2})", row, error),
        RowRead::Row);
    EXPECT_EQ(row.kind, Row::Kind::Press);
    EXPECT_EQ(row.frame, 41);
    // The frame is held twice, in the row and in the press itself, and both must agree.
    EXPECT_EQ(row.press.frame, 41);
    EXPECT_TRUE(row.press.target.keptScene);
    EXPECT_EQ(row.press.target.path, "Canvas/A/Go");
    EXPECT_EQ(row.press.target.nth, 2);
    // The same Row object is read into again, so kind and frame must be overwritten and not left
    // over from the press at frame 41.
    ASSERT_EQ(app::detail::readRow(R"({"end":7478,"digest":"0123456789abcdef"})", row, error),
              RowRead::Row);
    EXPECT_EQ(row.kind, Row::Kind::End);
    EXPECT_EQ(row.frame, 7478);
    EXPECT_EQ(row.digest, "0123456789abcdef");
}

// Keys are packed eight at a time: those at the edges of a group, the last key and a key
// pressed in the same frame as another released all come back, and key 0 (no key) never does.
TEST(RecordingFrame, PacksEveryKeyDownAndOnlyThose) {
    using input::kKeyCount;
    input::InputSystem::Frame f;
    // Key 0 is set before packing to show that it gets dropped on the way.
    f.keys[0] = true;
    // With eight keys to a group, 7 and 8 lie on either side of the first boundary, 15 and 16 on
    // either side of the second, and kKeyCount - 1 falls in the last group.
    for (int k : {1, 7, 8, 15, 16, kKeyCount - 1}) f.keys[k] = true;
    f.keyPressed[9] = true;
    f.keyReleased[kKeyCount - 1] = true;
    const input::InputSystem::Frame back = app::detail::unpack(app::detail::pack(f));
    // From here f serves as the expected result: it equals what was packed except for key 0, which
    // must come back up.
    f.keys[0] = false;
    // All three arrays are compared over every key, so a bit that lands on a neighbouring key or
    // in the wrong array fails as well as a lost one.
    for (int k = 0; k < kKeyCount; ++k) {
        EXPECT_EQ(back.keys[k], f.keys[k]) << "key " << k;
        EXPECT_EQ(back.keyPressed[k], f.keyPressed[k]) << "pressed " << k;
        EXPECT_EQ(back.keyReleased[k], f.keyReleased[k]) << "released " << k;
    }
}

// A number that is negative, fractional or too large refuses the whole header, while a value that
// is not a number counts as absent: the quoted "600" gives 0, not 600.
TEST(RecordingHeader, RefusesAFrameToWatchFromOutOfRange) {
    struct Case {
        const char* watch;
        std::optional<int64_t> from;  // nothing: refused
    } cases[] = {{"1e30", std::nullopt},           {"-3", std::nullopt},
                 {"12.5", std::nullopt},           {"0", 0},
                 {"4398046511104", 4398046511104}, {"\"600\"", 0}};
    for (const Case& c : cases) {
        // The watch text is pasted in as raw JSON, so a case decides by its own quotes whether the
        // header holds a number or a string.
        std::istringstream in(std::string(R"({"replay":2,"seed":"1","watch":)") + c.watch + "}\n");
        std::string error;
        auto h = app::detail::readHeader(in, "r.wfr", error);
        EXPECT_EQ(h.has_value(), c.from.has_value()) << c.watch << ": " << error;
        if (h && c.from) {
            EXPECT_EQ(h->watchFrom, *c.from) << c.watch;
        } else if (!h) {
            EXPECT_NE(error.find("r.wfr: the frame to watch from is out of range"), error.npos);
        }
    }
    // A screen size past any screen's reads as none, however many digits it has.
    std::istringstream in(R"({"replay":2,"screen":["99999999999999999999","720"]})"
                          "\n");
    std::string error;
    // Twenty nines exceed even an unsigned 64-bit integer (about 1.8e19). Unlike a bad frame to
    // watch from, this does not refuse the header; the size is just left unset.
    auto h = app::detail::readHeader(in, "r.wfr", error);
    ASSERT_TRUE(h) << error;
    EXPECT_FALSE(h->screen);
}

// ---- copies that fail to reach the disk ---------------------------------------------------------

namespace {

// While it lives, no file of this process grows past `bytes`: a write beyond fails as on a full
// disk (with the signal that would stop the process ignored).
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered: SIGXFSZ ends the process by default, and
    // only when it is ignored does the oversized write return EFBIG to its caller.
    explicit FileSizeLimit(rlim_t bytes) {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lower = previous_;
        // Only the soft limit is lowered. An unprivileged process may raise that again up to the
        // hard limit, but could not undo a lowered hard limit.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Undone in reverse order, so that the default signal action is not back while the small limit
    // still holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

// The stream is a temporary, closed at the end of the statement, so the bytes are flushed before
// the caller goes on.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The sizes of the three pieces a replay lays out. A case makes at most one of them larger than
// kLimit, so the message expected can come from that piece alone.
struct LayOutCase {
    const char* name;
    size_t storeBytes, consentBytes, adSimBytes;
    const char* error;  // empty: laid out
};

// 65536 bytes. The oversized pieces are four times that, 262144 bytes, and the ordinary ones at
// most 1000.
constexpr size_t kLimit = 64 << 10;

}  // namespace

class ReplayDataFolder : public ::testing::TestWithParam<LayOutCase> {
protected:
    test::TempDir dir{"wf-replay-file"};
};

TEST_P(ReplayDataFolder, IsRefusedWhenACopyCannotBeWritten) {
    const LayOutCase& c = GetParam();
    const std::string rec = dir.str() + "/r.wfr";
    const std::string store(c.storeBytes, 's'), consent(c.consentBytes, 'c');
    // The store and the consent answer are files beside the recording, named here by their
    // digests, while the ad simulation travels inside the header. Leading spaces bring it to the
    // wanted size and leave it valid JSON.
    data::Json header = data::Json::object();
    header.set("replay", app::detail::kFormat)
        .set("seed", "1")
        .set("store", app::detail::digestOf(store))
        .set("adSim", std::string(c.adSimBytes, ' ') + "{}")
        .set("startFiles",
             data::Json::object().set("consent.json", app::detail::digestOf(consent)));
    writeFile(rec, header.dump() + "\n" + R"({"digest":"0000000000000000","end":1})" + "\n");
    // The source files are written before the limit applies, as the oversized ones could not be
    // created under it.
    writeFile(rec + ".store", store);
    writeFile(rec + ".consent.json", consent);

    app::Options o;
    o.headless = true;
    o.replayFile = rec;
    std::string error;
    bool laidOut = false;
    {
        // The limit covers prepareReplay alone and is lifted at the end of the block, before the
        // checks.
        FileSizeLimit limit(kLimit);
        laidOut = app::prepareReplay(o, error);
    }
    // The folder's name must be set even on failure; otherwise the last check, that the folder is
    // gone, would have nothing to look for.
    ASSERT_FALSE(o.dataDir.empty());
    if (!*c.error) {
        EXPECT_TRUE(laidOut) << error;
        EXPECT_EQ(fs::file_size(o.dataDir + "/prefs.sqlite3"), c.storeBytes);
        EXPECT_EQ(fs::file_size(o.dataDir + "/consent.json"), c.consentBytes);
        // The padding plus the two characters of {}: 100 spaces give a file of 102 bytes.
        EXPECT_EQ(fs::file_size(o.adSimFile), c.adSimBytes + 2);
        // A folder laid out successfully is left to the caller to remove.
        fs::remove_all(o.dataDir);
        return;
    }
    EXPECT_FALSE(laidOut) << "a replay laid out without its " << c.name;
    EXPECT_NE(error.find(c.error), error.npos) << error;
    // The system's text for EFBIG, which shows that the write hit the size limit and did not fail
    // for another reason.
    EXPECT_NE(error.find("File too large"), error.npos) << error;
    EXPECT_FALSE(fs::exists(o.dataDir)) << "a half laid out folder is left behind";
}

INSTANTIATE_TEST_SUITE_P(Copies, ReplayDataFolder,
                         ::testing::Values(LayOutCase{"All", 1000, 30, 100, ""},
                                           LayOutCase{"Store", 4 * kLimit, 30, 100,
                                                      "the replay's store: cannot write"},
                                           LayOutCase{"ConsentAnswer", 1000, 4 * kLimit, 100,
                                                      "the replay's consent.json: cannot write"},
                                           LayOutCase{"AdSimulation", 1000, 30, 4 * kLimit,
                                                      "the replay's ad simulation: cannot write"}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// blocked is the suffix added to the recording's path to name the copy.
struct RecordCase {
    const char* name;
    const char* blocked;  // the copy beside the recording that cannot be written
    const char* error;
};

}  // namespace

class RecordingCopies : public ::testing::TestWithParam<RecordCase> {
protected:
    test::TempDir data{"wf-record-copies"};
    log::Capture log;
};

TEST_P(RecordingCopies, ThatCannotBeWrittenFailTheRecording) {
    // A player with a store and a consent answer: a recording keeps a copy of each.
    prefs::open(data.str());
    prefs::setInt(PrefKeys::Currency, 500);
    // Closed before the runtime starts on the same data folder.
    prefs::close();
    writeFile(data.path() / "consent.json", R"({"personalised":false})");
    const std::string rec = data.str() + "/s.rec";
    // A file cannot be opened for writing where a directory stands, whatever rights the test runs
    // with; removing write permission would not stop root.
    fs::create_directory(rec + GetParam().blocked);  // a folder where the copy goes

    app::Options o;
    o.headless = true;
    o.offline = true;
    o.assetsDir = WF_TEST_ASSETS;
    o.dataDir = data.str();
    o.recordFile = rec;
    int code = -1;
    {
        // The runtime uses the engine, so it is declared after it and destroyed first.
        Engine engine(app::engineConfig(o));
        app::Runtime runtime(engine, o);
        ASSERT_TRUE(runtime.start());
        engine.runFrames(30);
        code = runtime.finish();
    }
    prefs::close();
    // The session itself starts and runs its 30 frames; the missing copy shows up in the exit code
    // from finish.
    EXPECT_EQ(code, 1) << "a recording without its copies claims success";
    EXPECT_TRUE(log.containsError(GetParam().error));
    // The line that reports a finished recording must not appear next to the error.
    EXPECT_FALSE(log.containsInfo("frames into " + rec));
}

INSTANTIATE_TEST_SUITE_P(
    BesideTheRecording, RecordingCopies,
    ::testing::Values(RecordCase{"Store", ".store", "record: the store copy: cannot write"},
                      RecordCase{"ConsentAnswer", ".consent.json",
                                 "record: the copy of consent.json: cannot write"}),
    [](const auto& info) { return std::string(info.param.name); });
