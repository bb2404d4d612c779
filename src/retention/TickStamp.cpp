/*
 * Encodes and decodes saved tick stamps and supplies the current time they are made from. Stamps
 * hold universal time; toLocal applies the zone only when a local value is needed. The clock
 * functions share one ClockState, whose frozen moment takes precedence over its offset.
 */
#include "retention/TickStamp.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

namespace wf::retention {

namespace tickstamp {

// Works on unsigned values so that bit 63 can be set as a plain bit. An instant of 5 becomes
// -9223372036854775803, and parse masks it back to 5.
int64_t encodeLocal(int64_t utcTicks) {
    return static_cast<int64_t>((static_cast<uint64_t>(utcTicks) & kInstantMask) | kLocalBit);
}

std::string format(int64_t stamp) {
    return std::to_string(stamp);
}

std::optional<int64_t> parse(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Rejects trailing characters as well as bad numbers: "12x" stops short of the end. After the
    // mask the instant can't be negative, so only the upper bound needs a test.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    const auto instant = static_cast<int64_t>(static_cast<uint64_t>(value) & kInstantMask);
    if (instant > kMaxTicks) return std::nullopt;
    return instant;
}

int zoneOffsetSeconds(int64_t utcTicks) {
    // Floor division: instants before 1970 still land in the right second.
    int64_t since = utcTicks - kUnixEpochTicks;
    int64_t secs = since / kTicksPerSecond;
    // Division truncates toward zero: -1 tick gives 0 with remainder -1, corrected here to second
    // -1.
    if (since % kTicksPerSecond < 0) --secs;
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return static_cast<int>(tm.tm_gmtoff);
}

int64_t toLocal(int64_t utcTicks) {
    return utcTicks + static_cast<int64_t>(zoneOffsetSeconds(utcTicks)) * kTicksPerSecond;
}

}  // namespace tickstamp

namespace wallclock {

namespace {
struct ClockState {
    int64_t offsetTicks = 0;
    double offsetHours = 0;
    std::optional<int64_t> frozen;
};
ClockState& state() {
    static ClockState s;
    return s;
}
}  // namespace

int64_t utcTicksNow() {
    const ClockState& s = state();
    if (s.frozen) return *s.frozen;
    using namespace std::chrono;
    const int64_t sinceEpoch =
        duration_cast<duration<int64_t, std::ratio<1, tickstamp::kTicksPerSecond>>>(
            system_clock::now().time_since_epoch())
            .count();
    return tickstamp::kUnixEpochTicks + sinceEpoch + s.offsetTicks;
}

int64_t localTicksNow() {
    return tickstamp::toLocal(utcTicksNow());
}

void setOffsetHours(double hours) {
    // llround has no usable result for NaN or infinity, so these count as no offset. An offset of
    // 1.5 hours becomes 54000000000 ticks.
    if (!std::isfinite(hours)) hours = 0;
    state().offsetHours = hours;
    state().offsetTicks =
        static_cast<int64_t>(std::llround(hours * static_cast<double>(tickstamp::kTicksPerHour)));
}

double offsetHours() {
    return state().offsetHours;
}

void freeze(std::optional<int64_t> utcTicks) {
    // The offset is left alone, so it applies again once the clock is released.
    state().frozen = utcTicks;
}

}  // namespace wallclock

}  // namespace wf::retention
