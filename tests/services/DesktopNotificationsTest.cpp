// Notifications that fall due while the game runs, shown through a real session bus: a private
// dbus-daemon and a small stand-in notification service (python3-dbus) that records each call.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "platform/services/Notifications.h"

using namespace wf;
namespace fs = std::filesystem;
namespace nt = wf::services::notifications;

namespace {

// A file that does not exist yet reads as no calls, so this can be polled before the service has
// recorded anything. A line that does not parse still counts as a call.
std::vector<nlohmann::json> calls(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

// Polls about every 10 ms on the steady clock, which changes to the system time do not move. The
// last call after the deadline catches a condition that came true during the final sleep, and
// means `done` runs at least once even with a limit of 0.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Points the process at a bus address for the life of the object.
class BusAddress {
public:
    // Keeps the old value before overwriting it. The variable is process-wide, so nested objects
    // must end in reverse order: in the "no bus" case one is laid over the fixture's own, and its
    // end brings the private bus address back.
    explicit BusAddress(const std::string& address) {
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_ = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~BusAddress() {
        if (old_)
            setenv("DBUS_SESSION_BUS_ADDRESS", old_->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    // Empty when the variable was not set at all; the destructor then unsets it, which differs
    // from leaving it as an empty string.
    std::optional<std::string> old_;
};

// Gives each test a private bus and points the process at it. The notification service is started
// separately by startServer, so that a test can also run on a bus where nobody answers.
class DesktopNotifications : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::commandOutput("command -v dbus-daemon").empty())
            GTEST_SKIP() << "dbus-daemon is missing (package dbus-daemon): no private bus";
        if (std::system("/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-dbus or python3-gi is missing: no stand-in notification "
                            "service";
        // A bus of its own that starts no services, so a notification daemon installed on this
        // machine never answers in the stand-in's place.
        const fs::path config = dir_.path() / "bus.conf";
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before the daemon reads it.
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir_.str()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        // Address and pid, one a line; the daemon forks and keeps running until killed.
        std::string out = test::commandOutput("dbus-daemon --config-file='" + config.string() +
                                              "' --fork --print-address=1 --print-pid=1");
        // Splits the two printed lines. From "unix:path=/tmp/b\n4321\n" the address is the text
        // before the first newline and atoi reads 4321 from the text after it, stopping at the
        // next newline.
        const size_t nl = out.find('\n');
        ASSERT_NE(nl, std::string::npos) << "dbus-daemon did not start: " << out;
        address_ = out.substr(0, nl);
        busPid_ = std::atoi(out.c_str() + nl + 1);
        ASSERT_GT(busPid_, 0) << out;
        bus_.emplace(address_);
    }
    void TearDown() override {
        // Runs after a skipped or failed SetUp as well, when a pid may still be 0. The guards
        // matter because kill with pid 0 would signal the whole process group of the test program.
        if (serverPid_ > 0) kill(serverPid_, SIGTERM);
        if (busPid_ > 0) kill(busPid_, SIGTERM);
        bus_.reset();
    }
    void startServer() {
        const std::string script =
            std::string(WF_TEST_SOURCE_DIR) + "/tests/services/notification_server.py";
        // The service's output is sent to /dev/null because commandOutput reads until its pipe
        // closes; a background process holding the pipe would block it. What remains to read is
        // the pid from `echo $!`.
        const std::string pid = test::commandOutput(
            "/usr/bin/python3 '" + script + "' '" + (dir_.path() / "calls").string() + "' '" +
            (dir_.path() / "ready").string() + "' >/dev/null 2>&1 & echo $!");
        serverPid_ = std::atoi(pid.c_str());
        // A running process is not yet a service on the bus, so the test waits for the ready file
        // whose path was passed to the script.
        ASSERT_TRUE(waitFor([&] { return fs::exists(dir_.path() / "ready"); }, 10))
            << "the stand-in notification service did not come up";
    }
    // Frames (a second of game time each few) until `done` or the wall-clock limit.
    bool stepUntil(test::Harness& h, const std::function<bool()>& done) {
        return waitFor(
            [&] {
                h.seconds(0.25);
                return done();
            },
            10);
    }

    test::TempDir dir_{"wf-dbus"};
    std::string address_;
    int busPid_ = 0, serverPid_ = 0;
    std::optional<BusAddress> bus_;
};

}  // namespace

TEST_F(DesktopNotifications, ADueNotificationReachesTheDesktopWithItsTitleAndText) {
    startServer();
    test::Harness h;
    nt::NotificationSystem system(true);
    h.engine().addSystem(&system);
    // One notification is due at once and the other far later, so the test can tell delivery of
    // what is due from delivery of everything scheduled.
    nt::send({.id = 5, .title = "Wreckfield", .text = " The ramp misses you."}, 0);
    nt::send({.id = 6, .title = "Wreckfield", .text = " Not yet."}, 3600);
    ASSERT_TRUE(stepUntil(h, [&] { return !calls(dir_.path() / "calls").empty(); }))
        << "nothing arrived on the bus";
    // Leaves time for a second, unwanted call to arrive before the calls are counted.
    h.seconds(0.5);
    auto got = calls(dir_.path() / "calls");
    ASSERT_EQ(got.size(), 1u) << "only the due one";
    EXPECT_EQ(got[0]["summary"], "Wreckfield");
    EXPECT_EQ(got[0]["body"], " The ramp misses you.");
    EXPECT_EQ(got[0]["app"], "Wreckfield");
    EXPECT_EQ(got[0]["hints"]["desktop-entry"], "wreckfield");
    // The log line is waited for, not checked at once: the service can record the call before the
    // game has handled the reply.
    ASSERT_TRUE(stepUntil(h, [&] { return h.log().containsInfo("shown on the desktop"); }));
    EXPECT_FALSE(h.log().containsError("notifications:"));
    // Shown once: it leaves the schedule, the later one stays.
    auto left = nt::schedule();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 6);
    // The system is a local declared after the harness and so is destroyed first; the engine must
    // let go of it before that.
    h.engine().removeSystem(&system);
}

TEST_F(DesktopNotifications, WithoutAServiceOrABusTheNotificationIsLoggedAndTheGameGoesOn) {
    struct Case {
        const char* what;
        bool privateBus;  // else an address with nothing behind it
        // A part of the error expected in the log, different for the two cases.
        const char* error;
    };
    for (const Case& c : {Case{"bus without a service", true, "did not show it"},
                          Case{"no bus", false, "no session bus"}}) {
        SCOPED_TRACE(c.what);
        std::optional<BusAddress> nowhere;
        // Lies over the fixture's address for this pass of the loop. The path names a socket that
        // nobody has created, so connecting fails.
        if (!c.privateBus) nowhere.emplace("unix:path=" + (dir_.path() / "no-bus").string());
        test::Harness h;
        nt::NotificationSystem system(true);
        h.engine().addSystem(&system);
        nt::send({.id = 1, .title = "Wreckfield", .text = " First."}, 0);
        ASSERT_TRUE(
            stepUntil(h, [&] { return h.log().containsInfo("notification: Wreckfield: First."); }));
        // A second one after the first has failed shows that the failure does not stop later
        // notifications from being handled.
        nt::send({.id = 2, .title = "Wreckfield", .text = " Second."}, 0);
        ASSERT_TRUE(stepUntil(
            h, [&] { return h.log().containsInfo("notification: Wreckfield: Second."); }));
        EXPECT_TRUE(h.log().containsError(c.error));
        if (!c.privateBus) {
            // Two notifications were sent without a bus, yet the error must be logged once and not
            // once for each of them.
            EXPECT_EQ(h.log().count("no session bus"), 1) << "said once";
        }
        // A notification that could not be shown leaves the schedule too, so it is not tried again
        // on later frames.
        EXPECT_TRUE(nt::schedule().empty());
        h.seconds(1);  // and the frames go on
        h.engine().removeSystem(&system);
    }
}
