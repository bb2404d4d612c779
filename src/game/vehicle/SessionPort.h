// The run session as the vehicle components see it. The session manager (game flow, above this
// module) installs its port when it wakes; without one (vehicle tests, tools) the calls do
// nothing and the gas reads 0, so a vehicle runs on its own.
//
// The run's start and finish go the other way: the session raises RunEvents, which the chase
// camera follows.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/Port.h"

namespace wf {

class SessionPort {
public:
    virtual ~SessionPort() = default;
    // The car crossed the launch trigger.
    virtual void launch() {}
    // Gas, 0..1, read every frame by the player's car.
    virtual float motorInput() { return 0.0f; }
    // The car reached the finish line.
    virtual void finishReached() {}
    // Flip and drag scores so far in this run (reported again as they grow).
    virtual void flipScored(int /*score*/) {}
    virtual void dragScored(int /*score*/) {}
};

struct RunEvents {
    static inline Event<> gameStarted;
    static inline Event<> gameFinished;
};

}  // namespace wf
