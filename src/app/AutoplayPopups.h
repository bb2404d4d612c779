// The autoplay's hand on the retention popups: it claims the reward pages it meets, plain and
// by video in turn (going on with the plain claim when no video comes), and closes the other
// prompts as a player does. Once a session, while the game is not rated, it presses the menu's
// rate button and rates from the popup that opens (a star, then the thank-you). It counts what each
// popup paid, so the report can tell popup coins from run coins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace wf {
class Component;
}

namespace wf::app {

struct PopupSeen {
    std::string name;
    int coins = 0;
};

class AutoplayPopups {
public:
    AutoplayPopups();
    ~AutoplayPopups();
    AutoplayPopups(const AutoplayPopups&) = delete;
    AutoplayPopups& operator=(const AutoplayPopups&) = delete;

    // One frame; true while a popup is open, so the other steps wait.
    bool step();
    // A full-screen ad is up: a video asked for is still on its way.
    void noteAdOnScreen();
    // Every coin the popups paid this session.
    long long paidTotal() const { return paidTotal_; }
    // The popups opened since the last call, with what each paid.
    std::vector<PopupSeen> take();

private:
    // Presses `plain` or, in turn, `video` (then `plain` when no video reward comes); `done`
    // says the popup is already on its way out.
    bool answer(Component& page, bool done, const char* component, const char* plain,
                const char* video);
    // The menu's rate button, pressed once; true when it was pressed this frame.
    bool pressRateButton();
    bool rate(Component& page);
    static constexpr double kButtonsGrown = 3.0;  // s after opening: every button is there
    static constexpr double kVideoWait = 8.0;     // s without a video before the plain claim

    std::vector<PopupSeen> seen_;
    long long paidTotal_ = 0;
    // The popup being handled, by instance id (a popup opened as another closes may take its
    // address).
    uint64_t page_ = 0;
    double pageSince_ = 0;
    bool videoAsked_ = false;
    double videoDeadline_ = 0;
    int turn_ = 0;            // even: plain claim, odd: by video
    bool rateTried_ = false;  // the rate button was pressed, or the game is rated already
    bool rating_ = false;     // the rating popup open now came from that button
    // The last search for the rate button and when it ran, by the engine's count of enables and
    // disables: searching every object each frame until the menu shows was a session's
    // sizeable part.
    Ref<Component> rateHandler_;
    uint64_t rateSearchedAt_ = UINT64_MAX;
};

}  // namespace wf::app
