/*
 * Exercises analytics, crash reporting and host calls through what they leave behind: JSON lines
 * and report files read back from a temporary directory, and log entries. The controller tests
 * step a harness until the dependency check on its worker has finished, since an event counts from
 * then on. The crash tests fork, so that a child dies while the parent reads its exit status and
 * its report. Latency, crash handlers and host settings are process-wide, so the tests that change
 * them set them back before they end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AnalyticsKit.h"
#include "Harness.h"
#include "analytics/FirebaseController.h"
#include "platform/services/Analytics.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/Host.h"

using namespace wf;
namespace fs = std::filesystem;
namespace an = wf::services::analytics;

namespace {

// Parses with exceptions off: a malformed line becomes a discarded value instead of throwing. It
// still takes a place in the result, so the size checks count it too.
std::vector<nlohmann::json> readLines(const std::string& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Matches the prefix at position 0, so nonfatal.jsonl in the same directory is not counted. With
// the error code form a missing directory gives an empty list instead of an exception.
std::vector<fs::path> crashReports(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("crash-", 0) == 0) out.push_back(e.path());
    return out;
}

}  // namespace

TEST(AnalyticsService, AppendsOneJsonLinePerEventAndFailsOnAnUnwritableFile) {
    test::TempDir dir;
    an::DependencyStatus status;
    auto app = an::App::open(dir.str(), &status);
    ASSERT_TRUE(app);
    EXPECT_EQ(status, an::DependencyStatus::Available);
    log::Capture cap;
    EXPECT_FALSE(app->logEvent("Dropped", {}));  // collection still off
    app->setAnalyticsCollectionEnabled(true);
    // An empty parameter name and value are still written, as empty strings, and do not make the
    // event invalid.
    EXPECT_TRUE(app->logEvent("Admob_INT_Request", {{"", ""}}));
    // The quote and the newline have to be escaped in the file. A raw newline would split the
    // record, and the count of 2 below would fail.
    EXPECT_TRUE(app->logEvent("Quote\"And\nNewline", {{"level", "3"}}));
    auto lines = readLines(app->eventFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "Admob_INT_Request");
    EXPECT_EQ(lines[0]["parameter"], "");
    EXPECT_EQ(lines[0]["value"], "");
    EXPECT_TRUE(lines[0]["time"].is_number());
    EXPECT_EQ(lines[1]["name"], "Quote\"And\nNewline");
    EXPECT_EQ(lines[1]["parameter"], "level");
    EXPECT_EQ(lines[1]["value"], "3");

    // A data "directory" that is a plain file cannot hold the event file.
    std::ofstream(dir.path() / "plain") << "x";
    EXPECT_NE(an::checkDependencies((dir.path() / "plain").string()),
              an::DependencyStatus::Available);
    EXPECT_EQ(an::checkDependencies(""), an::DependencyStatus::UnavailableMissing);
}

TEST(FirebaseControllerTest, DropsEventsUntilTheCheckHasCompleted) {
    // Set before the harness exists, so the check that starts on the first frame takes long enough
    // to be seen pending.
    an::setDependencyCheckLatency(0.3);
    test::Harness h;
    auto* fc = h.make("Firebase")->addComponent<FirebaseController>();
    EXPECT_EQ(FirebaseController::Instance, fc);
    h.frames(1);  // started: the check runs on its worker
    EXPECT_GT(h.engine().realtimeWorkPending(), 0);
    // Sent while the worker is still pending. It must be dropped rather than queued, which is why
    // the file holds one line at the end and not two.
    fc->LogFirebaseEvent("TooEarly", "", "");
    EXPECT_FALSE(fc->IsFirebaseInitialized);
    ASSERT_TRUE(test::analyticsSettled(h, *fc));
    EXPECT_TRUE(fc->IsFirebaseInitialized);
    EXPECT_TRUE(services::crash::collectionEnabled());
    fc->LogFirebaseEvent("Admob_RWD_Rewarded", "", "");
    auto lines = readLines(an::App::eventFileIn(h.dataDir()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], "Admob_RWD_Rewarded");
    // The latency outlives this test, so it is set again for the ones that follow.
    an::setDependencyCheckLatency(0.2);
}

TEST(FirebaseControllerTest, FailedCheckIsLoggedAndEveryEventDropped) {
    // No delay is needed here: the test looks at the outcome of the check and not at the time
    // before it.
    an::setDependencyCheckLatency(0.0);
    test::Harness h;
    auto* fc = h.make("Firebase")->addComponent<FirebaseController>();
    // The data directory is replaced by a plain file before the check starts.
    fs::remove_all(h.dataDir());
    std::ofstream(h.dataDir()) << "not a directory";
    ASSERT_TRUE(test::analyticsSettled(h, *fc));
    EXPECT_FALSE(fc->IsFirebaseInitialized);
    EXPECT_TRUE(h.log().containsError("Could not resolve all Firebase dependencies"));
    fc->LogFirebaseEvent("Admob_INT_Request", "", "");  // dropped, no error
    // Puts a real directory back before the harness is destroyed, because its destructor closes
    // the store and then removes this path.
    fs::remove(h.dataDir());
    fs::create_directories(h.dataDir());
    an::setDependencyCheckLatency(0.2);
}

TEST(CrashReporter, FatalSignalInAChildWritesAReportWithABacktrace) {
    test::TempDir dir;
    // The signal has to end a process, so a child takes it and the test program lives on to look
    // at the result.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        services::crash::install(dir.str());
        raise(SIGSEGV);
        _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child must die of the signal itself. Had the handler written its report and then exited
    // normally, WIFSIGNALED would be false.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    auto reports = crashReports(dir.path() / "crashes");
    ASSERT_EQ(reports.size(), 1u);
    const std::string text = readAll(reports[0]);
    EXPECT_NE(text.find("SIGSEGV"), std::string::npos);
    EXPECT_NE(text.find("backtrace:"), std::string::npos);
    // The parent knows the child's pid from fork, so this ties the report to the process that
    // crashed.
    EXPECT_NE(text.find("pid: " + std::to_string(pid)), std::string::npos);
}

TEST(CrashReporter, UncaughtErrorIsACrashAndCaughtOneANonFatalEntry) {
    test::TempDir dir;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        services::crash::install(dir.str());
        FirebaseController fc;
        // Nothing up the stack catches it (the test framework would).
        [&]() noexcept { fc.ThrowUncaughtException(); }();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    // An exception that tries to leave a noexcept function calls std::terminate, which aborts.
    // Hence SIGABRT here and not SIGSEGV as in the test above.
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    auto reports = crashReports(dir.path() / "crashes");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(readAll(reports[0]).find("uncaught exception: Uncaught exception created from UI."),
              std::string::npos);

    // In this process: a caught error is recorded and the game goes on.
    ASSERT_TRUE(services::crash::install(dir.str()));
    FirebaseController fc;
    fc.LogCaughtException();
    auto lines = readLines((dir.path() / "crashes" / "nonfatal.jsonl").string());
    // Two lines: one for the child's crash, added by the install above, and one for the error
    // caught just now. The order matters to the checks below.
    ASSERT_EQ(lines.size(), 2u);
    // The child's crash is told once, when the reporter is next installed.
    EXPECT_EQ(lines[0]["type"], "EarlierCrash");
    EXPECT_EQ(lines[1]["message"], "This exception should be caught");
    // The reporter is installed in the test process itself, and its directory goes away when this
    // test returns.
    services::crash::uninstall();
}

TEST(HostFacility, OpensOnlyWebAndStoreAddressesAndOnlyLogsWhenHeadless) {
    test::Harness h;
    services::host::reset();
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.com/game", true},
        {"HTTP://example.com", true},
        {"market://details?id=com.wreckfield.game", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"http:///nohost", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--flag", false},
        {"-h", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(services::host::openUrl(c.url), c.allowed) << c.url;
    // The first three of the ten rows are allowed, so three addresses are recorded; the seven
    // refused ones leave no entry.
    EXPECT_EQ(services::host::openedUrls().size(), 3u);
    EXPECT_TRUE(h.log().containsInfo("headless: not launched"));
    EXPECT_TRUE(h.log().containsError("refused to open"));
    EXPECT_EQ(services::host::packageIdentifier(), "com.wreckfield.game");
    EXPECT_FALSE(services::host::appVersion().empty());
    // Starts as true so that the false expected below can come from the handler alone.
    bool fullScreen = true;
    services::host::setFullScreenHandler([&](bool on) { fullScreen = on; });
    services::host::setFullScreen(false);
    EXPECT_FALSE(fullScreen);
    // The handler refers to a local variable, so it must not be called once this test has
    // returned.
    services::host::reset();
}
