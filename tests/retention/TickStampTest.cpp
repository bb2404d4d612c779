#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "retention/TickStamp.h"

using namespace wf::retention;

namespace {

// Ticks of a UTC calendar moment, counted here by days rather than by the code under test.
int64_t utcTicks(int year, int month, int day, int hour = 0, int minute = 0) {
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int64_t days = 0;
    for (int y = 1; y < year; ++y) days += leap(y) ? 366 : 365;
    days += before[month - 1] + (month > 2 && leap(year) ? 1 : 0) + (day - 1);
    return ((days * 24 + hour) * 60 + minute) * 60 * tickstamp::kTicksPerSecond;
}

// Sets the process time zone for one test.
struct Zone {
    std::string old;
    bool had = false;
    explicit Zone(const char* tz) {
        if (const char* o = std::getenv("TZ")) old = o, had = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

// Central European time without needing the zone database: +1, +2 in summer.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace

TEST(TickStamp, KnownInstantEncodesAsANegativeLocalStampAndReadsBack) {
    const int64_t newYear = utcTicks(2026, 1, 1);
    EXPECT_EQ(newYear, 639028224000000000);
    const std::string text = tickstamp::format(tickstamp::encodeLocal(newYear));
    EXPECT_EQ(text, "-8584343812854775808");  // bit 63 marks the local clock
    ASSERT_TRUE(tickstamp::parse(text));
    EXPECT_EQ(*tickstamp::parse(text), newYear);
    // A stamp written without the local mark reads as the same instant.
    EXPECT_EQ(*tickstamp::parse(std::to_string(newYear)), newYear);
}

TEST(TickStamp, TextsThatAreNotStampsAreRefused) {
    for (const char* bad : {"", "abc", "12x", " 5", "-", "1e9", "99999999999999999999",
                            "3155378976000000000"})  // one tick after 9999-12-31
        EXPECT_FALSE(tickstamp::parse(bad)) << '"' << bad << '"';
    EXPECT_TRUE(tickstamp::parse("3155378975999999999"));
}

TEST(TickStamp, LocalTimeUsesTheOffsetInForceAtThatInstant) {
    Zone z(kBerlin);
    const int64_t h = tickstamp::kTicksPerHour;
    EXPECT_EQ(tickstamp::toLocal(utcTicks(2026, 1, 1)) - utcTicks(2026, 1, 1), 1 * h);
    EXPECT_EQ(tickstamp::toLocal(utcTicks(2026, 7, 1)) - utcTicks(2026, 7, 1), 2 * h);
    // Across the spring change (01:00 UTC on 29 March 2026) spans are local minus local, by
    // rule: two real hours read as three.
    const int64_t before = utcTicks(2026, 3, 29, 0, 30), after = utcTicks(2026, 3, 29, 2, 30);
    EXPECT_EQ(tickstamp::toLocal(after) - tickstamp::toLocal(before), 3 * h);
    // Instants before 1970 find their zone too.
    EXPECT_EQ(tickstamp::toLocal(utcTicks(1969, 12, 31, 23)) - utcTicks(1969, 12, 31, 23), h);
}

TEST(TickStamp, ClockOffsetMovesNowAndFreezeHoldsIt) {
    const int64_t t0 = utcTicks(2026, 5, 1, 12);
    wallclock::freeze(t0);
    EXPECT_EQ(wallclock::utcTicksNow(), t0);
    wallclock::freeze(std::nullopt);
    const int64_t real = wallclock::utcTicksNow();
    wallclock::setOffsetHours(25);
    const int64_t ahead = wallclock::utcTicksNow() - real;
    wallclock::setOffsetHours(0);
    EXPECT_NEAR(tickstamp::hours(ahead), 25.0, 0.01);
}
