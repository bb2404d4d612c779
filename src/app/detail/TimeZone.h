// Internal: the time zone a recording carries, so that local times (the retention stamps' spans)
// read in its replay as they did in the session.
#pragma once

#include <cstdint>
#include <string>

namespace wf::app::detail {

// The zone the process reads local time in: TZ when set, else the zone /etc/localtime names;
// empty when neither says.
std::string zoneName();

// Puts the recorded zone in force for the process. A zone this machine does not know (or none)
// falls back to the recorded offset east of UTC, fixed. `clock` is the recorded moment, in
// UTC ticks.
void applyZone(const std::string& name, int offsetSeconds, int64_t clock);

}  // namespace wf::app::detail
