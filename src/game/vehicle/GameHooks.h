// Calls from the vehicle components into the session manager and the input, which sit in a
// library above this one. The session side sets the functions when it starts; a call through an
// unset hook does nothing (or yields 0), so the vehicle runs on its own in tests and tools.
//
// The events are the session manager's static events; it exposes them under its own names
// (references to these), so raising here and subscribing there meet in one list.
#pragma once

#include <functional>

#include "platform/core/Event.h"

namespace wf {

struct GameHooks {
    // The session manager's Launch(), when its instance exists.
    static inline std::function<void()> launch;
    // The input singleton's motorInput, read every frame.
    static inline std::function<float()> motorInput;
    // Sets the session manager's gameCompleted.
    static inline std::function<void()> finishReached;
    // Flip and drag score reports (the session manager's _checkflipnowevent, _checkdragowevent).
    static inline Event<int> checkflipnow;
    static inline Event<int> checkdragnow;
    // Run notifications the chase camera follows (OnGameStarted, OnGameFinished).
    static inline Event<> gameStarted;
    static inline Event<> gameFinished;
};

}  // namespace wf
