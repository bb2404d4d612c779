// The two saved moments behind the daily gift and offline earnings, and the time since each.
// Published as DateController::Instance when created; the ad manager's menu rule asks it for
// both spans (through the retention port) when the player arrives at the main menu.
//
// On the first launch (no offline-earnings stamp yet) both moments are written at once, so the
// first daily gift comes 24 h later and the first offline earnings one hour later.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Object.h"

namespace wf {

// A span of time in 100 ns ticks.
struct TimeSpan {
    int64_t Ticks = 0;
    double TotalHours() const;
};

class DateController : public wf::Component {
    WF_COMPONENT(DateController)
public:
    static inline DateController* Instance = nullptr;
    // Local wall times (ticks) taken by the latest queries.
    int64_t currentDate_OfflineEarnings = 0;
    int64_t currentDate_DailyGift = 0;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Time since the stamp; zero when the clock was set back past it. A stamp that cannot be
    // read counts as now: one error line, and the key is written anew.
    TimeSpan GetTimeSpanDifference_DailyGift();
    TimeSpan GetTimeSpanDifference_OfflineEarnings();
    void SetDailyGiftLastTime();
    void SetOfflineEarningLastTime();

    // Stores the current moment under `key`.
    static void StoreNow(std::string_view key);

private:
    static TimeSpan SpanSince(std::string_view key, int64_t& localNow);
};

}  // namespace wf
