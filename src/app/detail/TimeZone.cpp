/*
 * Names the zone of this process for a recording and puts a recorded zone back in force through
 * TZ. applyZone() tries the name first, then checks it by its offset at the recorded moment.
 */
#include "app/detail/TimeZone.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/core/Log.h"
#include "retention/TickStamp.h"

namespace wf::app::detail {

namespace {

std::string offsetText(int seconds) {
    char b[16];
    // The sign is printed apart, as -1800 / 3600 is 0 and would lose it: -1800 gives UTC-00:30.
    const int a = std::abs(seconds);
    std::snprintf(b, sizeof b, "UTC%c%02d:%02d", seconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return b;
}

}  // namespace

std::string zoneName() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return tz;
    std::error_code ec;
    const std::string link = std::filesystem::read_symlink("/etc/localtime", ec).string();
    const size_t at = link.find("zoneinfo/");
    // A link to /usr/share/zoneinfo/Europe/Paris gives :Europe/Paris.
    return !ec && at != std::string::npos ? ":" + link.substr(at + 9) : "";
}

void applyZone(const std::string& name, int offsetSeconds, int64_t clock) {
    if (!name.empty()) {
        setenv("TZ", name.c_str(), 1);
        tzset();
    }
    const int now = retention::tickstamp::zoneOffsetSeconds(clock);
    // tzset() reports no error for an unknown name, so only a differing offset shows it.
    if (name.empty() || now != offsetSeconds) {
        // POSIX counts the offset west of UTC.
        const int a = std::abs(offsetSeconds);
        char posix[32];
        // An offset of 19800, east of UTC, gives REC-05:30:00.
        std::snprintf(posix, sizeof posix, "REC%c%02d:%02d:%02d", offsetSeconds > 0 ? '-' : '+',
                      a / 3600, a / 60 % 60, a % 60);
        setenv("TZ", posix, 1);
        tzset();
        log::info("replay: the recording's zone " + (name.empty() ? "(unnamed)" : name) +
                  " is not known here; local time runs at " + offsetText(offsetSeconds));
        return;
    }
    log::info("replay: local time in " + name + " (" + offsetText(offsetSeconds) + ")");
}

}  // namespace wf::app::detail
