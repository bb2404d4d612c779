/*
 * Keeps moments as text stamps in the prefs store and measures the time since them. StoreNow
 * encodes and formats the current UTC ticks; SpanSince parses a stamp back to UTC, turns both ends
 * into local time and subtracts. A query does not renew a readable stamp, so whoever uses up the
 * span must store a new moment.
 */
#include "retention/DateController.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "retention/RetentionKeys.h"
#include "retention/TickStamp.h"

namespace wf {

using retention::RetentionKeys;
namespace tickstamp = retention::tickstamp;
namespace wallclock = retention::wallclock;

// One hour is 36,000,000,000 ticks of 100 ns, so 864,000,000,000 ticks give 24.
double TimeSpan::TotalHours() const {
    return tickstamp::hours(Ticks);
}

void DateController::awake() {
    Instance = this;
}

void DateController::start() {
    if (prefs::hasKey(RetentionKeys::OfflineEarningsLastTime)) return;
    log::info("DateController: first launch; both moments start now");
    // Lives to the end of the function, so it spans both writes below.
    prefs::Transaction both;
    SetOfflineEarningLastTime();
    SetDailyGiftLastTime();
}

void DateController::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void DateController::StoreNow(std::string_view key) {
    prefs::setString(key, tickstamp::format(tickstamp::encodeLocal(wallclock::utcTicksNow())));
}

void DateController::SetDailyGiftLastTime() {
    StoreNow(RetentionKeys::DailyGiftLastTime);
}

void DateController::SetOfflineEarningLastTime() {
    StoreNow(RetentionKeys::OfflineEarningsLastTime);
}

TimeSpan DateController::SpanSince(std::string_view key, int64_t& localNow) {
    const int64_t utcNow = wallclock::utcTicksNow();
    // Written before the key is looked up, so the caller's field is set even when the stamp is
    // missing or unreadable.
    localNow = tickstamp::toLocal(utcNow);
    int64_t then = utcNow;  // a missing key is now
    if (prefs::hasKey(key)) {
        const std::string text = prefs::getString(key);
        if (auto utc = tickstamp::parse(text)) {
            then = *utc;
        } else {
            log::error("DateController: the saved moment " + std::string(key) + " = \"" + text +
                       "\" is not a tick stamp; counting from now");
            // Without this rewrite each later query would fail on the same text and the span would
            // stay at zero.
            StoreNow(key);
        }
    }
    const int64_t span = localNow - tickstamp::toLocal(then);
    return TimeSpan{span > 0 ? span : 0};  // a clock set back gives no time away
}

TimeSpan DateController::GetTimeSpanDifference_DailyGift() {
    return SpanSince(RetentionKeys::DailyGiftLastTime, currentDate_DailyGift);
}

TimeSpan DateController::GetTimeSpanDifference_OfflineEarnings() {
    return SpanSince(RetentionKeys::OfflineEarningsLastTime, currentDate_OfflineEarnings);
}

}  // namespace wf
