/*
 * Turns fatal signals and uncaught exceptions into text reports in a crash folder, and keeps
 * non-fatal errors as JSON lines beside them. install() makes the folder, hooks the handlers, then
 * announces reports left by earlier runs. The signal path builds its text in stack buffers and
 * writes it to raw descriptors, since heap and locks may be unusable after a crash; the terminate
 * path uses strings and the log. recordNonFatal() needs the folder that install() sets.
 */
#include "platform/services/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/Log.h"
#include "platform/data/LocalFile.h"

namespace wf::services::crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// The folder as a plain array, which the signal handler can read without allocating or locking;
// g_dirString holds the same path for ordinary code.
char g_dir[4096] = {0};
std::atomic<bool> g_installed{false};
std::atomic<bool> g_collecting{false};
// Raised by the first fatal event, so that a fault while reporting does not start a second report.
volatile sig_atomic_t g_inHandler = 0;
// Entry i belongs to kSignals[i]; uninstall() puts these back.
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
void* g_altStack = nullptr;
// Not taken on the crash paths: the crashing thread might already hold it.
std::mutex g_mutex;
std::string g_dirString;

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV (segmentation fault)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGFPE:
            return "SIGFPE (floating-point error)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGABRT:
            return "SIGABRT (abort)";
    }
    return "signal";
}

// ---- async-signal-safe helpers --------------------------------------------------------------

size_t safeLen(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

void safeWrite(int fd, const char* s) {
    size_t n = safeLen(s);
    while (n > 0) {
        // write() may take only part of the text, so the loop goes on from where it stopped. On an
        // error it gives up.
        ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

// Appends the decimal digits of v to buf at pos (bounded by cap).
size_t appendNumber(char* buf, size_t pos, size_t cap, unsigned long long v) {
    char digits[24];
    int n = 0;
    // Digits come out last first: 507 is stored as 7, 0, 5 and copied out backwards. Testing at
    // the end of the loop makes 0 print as "0".
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 24);
    while (n > 0 && pos + 1 < cap) buf[pos++] = digits[--n];
    // The bounds above keep one byte for this terminator. The returned position points at it, so
    // calls can be chained; text that does not fit is cut.
    buf[pos] = 0;
    return pos;
}

size_t appendText(char* buf, size_t pos, size_t cap, const char* s) {
    while (*s && pos + 1 < cap) buf[pos++] = *s++;
    buf[pos] = 0;
    return pos;
}

// Opens a new report file; -1 when it cannot be.
int openReport() {
    // Still empty when no install has succeeded.
    if (!g_dir[0]) return -1;
    char path[4200];
    size_t p = appendText(path, 0, sizeof path, g_dir);
    p = appendText(path, p, sizeof path, "/crash-");
    p = appendNumber(path, p, sizeof path, static_cast<unsigned long long>(::time(nullptr)));
    p = appendText(path, p, sizeof path, "-");
    p = appendNumber(path, p, sizeof path, static_cast<unsigned long long>(::getpid()));
    appendText(path, p, sizeof path, ".txt");
    // The name holds the second and the process id, as in crash-1700000000-4242.txt. Appending
    // means a second report under the same name adds to the first instead of overwriting it.
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void writeBacktrace(int fd) {
    void* frames[64];
    // At most 64 frames. backtrace_symbols_fd writes straight to the descriptor, where
    // backtrace_symbols would allocate.
    int n = ::backtrace(frames, 64);
    safeWrite(fd, "backtrace:\n");
    ::backtrace_symbols_fd(frames, n, fd);
}

void writeHeader(int fd, const char* kind) {
    char line[128];
    // This must stay the start of the first line: reportEarlierCrashes() looks for it to learn the
    // cause.
    size_t p = appendText(line, 0, sizeof line, "fatal: ");
    p = appendText(line, p, sizeof line, kind);
    p = appendText(line, p, sizeof line, "\npid: ");
    p = appendNumber(line, p, sizeof line, static_cast<unsigned long long>(::getpid()));
    p = appendText(line, p, sizeof line, "\ntime: ");
    p = appendNumber(line, p, sizeof line, static_cast<unsigned long long>(::time(nullptr)));
    p = appendText(line, p, sizeof line, "\ncollection: ");
    appendText(line, p, sizeof line, g_collecting.load() ? "on\n" : "off\n");
    safeWrite(fd, line);
}

void restoreDefault(int sig) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
}

void onFatalSignal(int sig) {
    if (g_inHandler) {
        // A second fatal signal during a report ends the process without another one. The signal
        // is blocked while its own handler runs, so the raise takes effect once the handler
        // returns.
        restoreDefault(sig);
        ::raise(sig);
        return;
    }
    g_inHandler = 1;
    int fd = openReport();
    if (fd >= 0) {
        writeHeader(fd, signalName(sig));
        writeBacktrace(fd);
        ::close(fd);
    }
    safeWrite(STDERR_FILENO, "[error] fatal signal; crash report written under ");
    safeWrite(STDERR_FILENO, g_dir);
    safeWrite(STDERR_FILENO, "\n");
    // End the way the signal would have ended the process.
    restoreDefault(sig);
    ::raise(sig);
}

void onTerminate() {
    if (!g_inHandler) {
        g_inHandler = 1;
        std::string what = "unknown exception";
        // Rethrowing is how the exception's type and text are reached. The pointer is null when
        // terminate was called with no exception in flight.
        if (std::exception_ptr ep = std::current_exception()) {
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = std::string("uncaught exception: ") + e.what();
            } catch (...) {
                what = "uncaught exception of unknown type";
            }
        } else {
            what = "terminate called without an exception";
        }
        int fd = openReport();
        if (fd >= 0) {
            writeHeader(fd, what.c_str());
            writeBacktrace(fd);
            ::close(fd);
        }
        log::error("crash: " + what + "; report written under " + g_dirString);
    }
    // The default action is restored first, so that abort() does not enter onFatalSignal.
    restoreDefault(SIGABRT);
    std::abort();
}

// Reports a run that crashed before this one: each report not seen yet becomes a non-fatal
// entry and an error line that says where it is, and is renamed so it is told only once.
void reportEarlierCrashes(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    // Names are collected before any renaming, because changing a directory during iteration may
    // or may not show up in it.
    std::vector<fs::path> reports;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("crash-", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".txt") == 0 &&
            name.find(".seen.") == std::string::npos)
            reports.push_back(e.path());
    }
    // Names start with the time in seconds, so equal-length times sort oldest first.
    std::sort(reports.begin(), reports.end());
    for (const fs::path& report : reports) {
        fs::path seen = report;
        // crash-1700000000-4242.txt becomes crash-1700000000-4242.seen.txt, which the filter above
        // skips at the next start.
        seen.replace_extension(".seen.txt");
        fs::rename(report, seen, ec);
        // The report keeps its old name when the rename fails, so it is read from there and will
        // be told again next time.
        if (ec) seen = report;
        std::string what = "a fatal error";
        if (files::ReadResult r = files::read(seen.string(), files::kDataFile)) {
            std::string first = r.bytes.substr(0, r.bytes.find('\n'));
            // The prefix is 7 characters long: "fatal: SIGBUS (bus error)" gives "SIGBUS (bus
            // error)". At most 200 characters are kept.
            if (first.rfind("fatal: ", 0) == 0) what = first.substr(7, 200);
        }
        log::error("crash: an earlier run ended in " + what + "; its report is " + seen.string());
        recordNonFatal("EarlierCrash", what + " (report " + seen.filename().string() + ")");
    }
}

bool installHandlers(const std::filesystem::path& dir) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string d = dir.string();
    // The 64 bytes held back leave room for the report's file name, so a folder path may have up
    // to 4031 characters.
    if (ec || d.size() + 1 > sizeof g_dir - 64) {
        log::error("crash: cannot make the crash directory " + d +
                   (ec ? ": " + ec.message() : std::string(": path too long")) +
                   "; crashes will not be reported");
        return false;
    }
    std::memcpy(g_dir, d.c_str(), d.size() + 1);
    g_dirString = d;
    // A repeated install only changes the folder. Hooking again would save our own handlers in
    // g_previous, and uninstall() could no longer restore the earlier ones.
    if (g_installed) return true;
    log::info("crash: reports go to " + d);

    // backtrace() loads its unwinder on first use; do that here, not inside the handler.
    void* warm[2];
    ::backtrace(warm, 2);

    // An own stack, so a stack overflow can still be reported.
    const size_t altSize = 64 * 1024;
    // Allocated once and kept through uninstall(), since it stays registered as the calling
    // thread's signal stack. If the allocation fails, the handlers are still installed.
    if (!g_altStack) g_altStack = std::malloc(altSize);
    if (g_altStack) {
        stack_t ss;
        ss.ss_sp = g_altStack;
        ss.ss_size = altSize;
        ss.ss_flags = 0;
        ::sigaltstack(&ss, nullptr);
    }
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = onFatalSignal;
        sigemptyset(&sa.sa_mask);
        // SA_ONSTACK runs the handler on the stack set up above; SA_RESETHAND restores the
        // signal's default action as the handler is entered.
        sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
        ::sigaction(kSignals[i], &sa, &g_previous[i]);
    }
    g_previousTerminate = std::set_terminate(onTerminate);
    g_installed = true;
    g_inHandler = 0;
    return true;
}

}  // namespace

bool install(const std::string& dataDir) {
    const std::filesystem::path dir = std::filesystem::path(dataDir) / "crashes";
    if (!installHandlers(dir)) return false;
    // Runs after installHandlers() has released g_mutex: recordNonFatal() takes that lock again
    // through crashDirectory(), and std::mutex is not recursive.
    reportEarlierCrashes(dir);
    return true;
}

void uninstall() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Without an install g_previous holds nothing worth restoring. The folder stays set
    // afterwards, so recordNonFatal() keeps working.
    if (!g_installed) return;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
    g_installed = false;
}

bool installed() {
    return g_installed;
}

std::string crashDirectory() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_dirString;
}

// The flag is only noted in reports and non-fatal entries; turning it off does not stop either
// from being written.
void setCollectionEnabled(bool on) {
    g_collecting = on;
}
bool collectionEnabled() {
    return g_collecting;
}

bool recordNonFatal(std::string_view type, std::string_view message) {
    const std::string dir = crashDirectory();
    if (dir.empty()) {
        log::error("crash: not installed; non-fatal " + std::string(type) +
                   " not recorded: " + std::string(message));
        return false;
    }
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    nlohmann::json line = {{"time", now},
                           {"type", std::string(type)},
                           {"message", std::string(message)},
                           {"collection", g_collecting.load()}};
    const std::string file = (std::filesystem::path(dir) / "nonfatal.jsonl").string();
    std::ofstream out(file, std::ios::app);
    // Invalid UTF-8 is replaced, because dump() would otherwise throw and lose the entry.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.flush();
    if (!out) {
        log::error("crash: cannot write " + file + "; non-fatal " + std::string(type) + " lost");
        return false;
    }
    return true;
}

}  // namespace wf::services::crash
