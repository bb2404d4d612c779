// Internal: the result screen's ways of asking for the last run's replay (its SAVE REPLAY
// button, R, F5), and the toast that answers.
#pragma once

#include <functional>
#include <string>

#include "app/detail/ReplayFile.h"

namespace wf::app::detail {

// Shows a short message to the player and logs it.
void toast(const std::string& text);

// `ask` runs at the latch after the ask, before that frame's rules read it, as a button's
// press lands. Hooks the button of every scene as it loads.
class SaveTrigger {
public:
    explicit SaveTrigger(std::function<void()> ask);
    ~SaveTrigger();
    SaveTrigger(const SaveTrigger&) = delete;
    SaveTrigger& operator=(const SaveTrigger&) = delete;

    // At the latch, before the frame's rules read it.
    void latched(const Frame& f);

private:
    void hookButton();

    std::function<void()> ask_;
    bool asked_ = false;
};

}  // namespace wf::app::detail
