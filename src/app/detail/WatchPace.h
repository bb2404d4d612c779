// Internal: the pace of a watched replay. Every recorded frame runs, in order, with its recorded
// frame time; the wall clock times the speed says which of them are drawn. A frame already late
// when it is about to run is passed over undrawn, so a window that draws slower than a speed asks
// still plays at that speed. After kMostPassedOver in a row the next is drawn all the same and the
// time still owed is given up: a slow machine still shows the replay and answers its keys, only
// slower, and after a stall the replay goes on from where it stands rather than rushing. Below the
// window's drawing rate every frame is drawn and held on screen until its time.
#pragma once

namespace wf::app::detail {

class WatchPace {
public:
    static constexpr int kMostPassedOver = 31;

    // Starts the pace at wall time `now` (the watching begins, a pause ends).
    void restart(double now);
    // Before a recorded frame of `dt` game seconds runs, at wall time `now`: whether it is drawn.
    // A speed of 0 is flat out (the frames before the part to watch), drawing the fewest frames.
    bool draws(double now, double dt, double speed);
    // After a drawn frame, at wall time `now`: the seconds to hold it on screen.
    double holdAfterDrawn(double now);

private:
    double due_ = 0;  // the wall time the frame last asked about is due to have been shown
    int passedOver_ = 0;
};

}  // namespace wf::app::detail
