// The keyboard and gamepad focus of the UI: arrows and the d-pad move it between the buttons on
// screen, Return (Space, the pad's A, once a focus is shown) presses the focused one.
//
// Only buttons the player could press with the pointer take the focus: interactable, with a
// click to run, and on top at their centre, so a popup's buttons are the only choices while it
// covers the menu below. The first key shows the focus on the largest button (the main action
// of a screen). The focused button is drawn a little larger, in a pulsing ring. A press
// of the pointer hides it, and so does a run taking the keys (see setBlocker). When the focused
// button goes away and a sibling pops up in its place (BUY turning into SELECT), the focus
// moves to it.
#pragma once

#include "platform/core/Object.h"

namespace wf::ui::focus {

// Reads the frame's keys and moves or presses the focus (the UI system calls it every frame).
void update();
GameObject* focused();
// While `blocker` is on top at its centre the focus keys belong to the game: the gas pedal of a
// run, whose keys are Space and Up. Null: no blocker.
void setBlocker(GameObject* blocker);
// Drops the focus (tests, scene changes).
void clear();

}  // namespace wf::ui::focus
