// Saved moments as tick stamps, and the wall clock they are taken from.
//
// A tick stamp is the decimal text of a signed 64-bit value: bits 0..61 hold the instant in
// universal time, counted in 100 ns ticks since 0001-01-01 00:00:00; bit 63 marks a value taken
// from the local clock (so the text reads negative). Reading converts the instant back to local
// time with the zone offset in force at that instant, and spans are local time minus local time.
//
//   std::string s = tickstamp::format(tickstamp::encodeLocal(wallclock::utcTicksNow()));
//   if (auto utc = tickstamp::parse(s)) hours = tickstamp::hours(wallclock::localTicksNow() -
//                                                                 tickstamp::toLocal(*utc));
//
// The clock can be moved ahead for a run (--clock-offset) and frozen by tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wf::retention {

namespace tickstamp {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerHour = 3600 * kTicksPerSecond;
// 1970-01-01 00:00:00 in ticks since 0001-01-01.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
// 9999-12-31 23:59:59.9999999, the last instant a stamp may hold.
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;
constexpr uint64_t kLocalBit = uint64_t{1} << 63;
constexpr uint64_t kInstantMask = (uint64_t{1} << 62) - 1;

// The stamp of a moment read from the local clock (bit 63 set).
int64_t encodeLocal(int64_t utcTicks);
std::string format(int64_t stamp);
// The universal instant of a stamp; empty when the text is not a whole decimal 64-bit number or
// names an instant outside 0001..9999.
std::optional<int64_t> parse(std::string_view text);
// Zone offset (seconds east of UTC) in force at that instant, from the process's time zone.
int zoneOffsetSeconds(int64_t utcTicks);
// The local wall time of a universal instant, in ticks.
int64_t toLocal(int64_t utcTicks);
inline double hours(int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(kTicksPerHour);
}

}  // namespace tickstamp

namespace wallclock {

// Now, in universal ticks, moved by the offset (or the frozen moment).
int64_t utcTicksNow();
int64_t localTicksNow();
// Moves the clock this many hours ahead (negative: back) for the rest of the run.
void setOffsetHours(double hours);
double offsetHours();
// Tests: stop the clock at a universal instant; empty lets it run again.
void freeze(std::optional<int64_t> utcTicks);

}  // namespace wallclock

}  // namespace wf::retention
