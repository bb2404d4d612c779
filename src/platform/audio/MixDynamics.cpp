/*
 * Turns the levels the voices are about to reach into two smoothed gains, one for the ducked
 * voices and one for the whole mix. The duck comes first because the limiter sums peaks already
 * ducked.
 */
#include "platform/audio/MixDynamics.h"

#include <algorithm>
#include <cmath>

namespace wf {
namespace {

// Down at once (the look-ahead has already seen it coming), back up smoothly.
float follow(float current, float target, double elapsed, float releaseSeconds) {
    if (target <= current) return target;
    // Closes about 63% of the gap per release time, however the frames divide it.
    double k =
        releaseSeconds > 0.0f ? 1.0 - std::exp(-std::max(0.0, elapsed) / releaseSeconds) : 1.0;
    float next = current + static_cast<float>((target - current) * k);
    // Lands, rather than creeping towards it for ever.
    return target - next < 1e-3f ? target : next;
}

// A NaN let through would stick in the gains carried between updates.
float finiteOrZero(float v) {
    return std::isfinite(v) ? std::max(0.0f, v) : 0.0f;
}

}  // namespace

void MixDynamics::update(std::span<const VoiceAhead> voices, double elapsedSeconds) {
    const Settings& s = settings_;
    double keyPower = 0.0;
    for (const VoiceAhead& v : voices)
        if (v.role == VoiceAhead::Role::Key) {
            double rms = finiteOrZero(v.rms);
            // Powers add: key voices at 0.3 and 0.4 rms make 0.5.
            keyPower += rms * rms;
        }
    float key = static_cast<float>(std::sqrt(keyPower));
    float duckTarget = 1.0f;
    if (key > s.duckThreshold && key > 0.0f)
        duckTarget = std::max(s.duckFloor, std::pow(s.duckThreshold / key, s.duckRatio));
    duck_ = follow(duck_, duckTarget, elapsedSeconds, s.duckReleaseSeconds);

    double sum = 0.0;
    // Assumes the worst, that all voices peak together within a stretch; the loudest stretch sets
    // the limit.
    for (int k = 0; k < VoiceAhead::kSlots; ++k) {
        double slot = 0.0;
        for (const VoiceAhead& v : voices)
            slot += finiteOrZero(v.peaks[k]) * (v.role == VoiceAhead::Role::Ducked ? duck_ : 1.0f);
        sum = std::max(sum, slot);
    }
    float limitTarget = sum > s.ceiling ? static_cast<float>(s.ceiling / sum) : 1.0f;
    limiter_ = follow(limiter_, limitTarget, elapsedSeconds, s.limiterReleaseSeconds);
}

}  // namespace wf
