/*
 * Moves due_, the wall time at which the current frame's showing ends, on by each frame's scaled
 * length.
 */
#include "app/detail/WatchPace.h"

namespace wf::app::detail {

void WatchPace::restart(double now) {
    due_ = now;
    passedOver_ = 0;
}

bool WatchPace::draws(double now, double dt, double speed) {
    if (speed > 0)
        due_ += dt / speed;
    else
        due_ = now;
    if (due_ > now) {
        passedOver_ = 0;
        return true;
    }
    if (passedOver_ < kMostPassedOver) {
        ++passedOver_;
        return false;
    }
    due_ = now;
    passedOver_ = 0;
    return true;
}

double WatchPace::holdAfterDrawn(double now) {
    return due_ > now ? due_ - now : 0.0;
}

}  // namespace wf::app::detail
