// How the retention popups move: panels drop or slide in, buttons grow from nothing, all on the
// spring ease and on the unscaled clock, so a popup never stands half drawn behind something that
// stops game time (the quit question).
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf::retention::motion {

// Puts the panel at local position zero and brings it in from `offset` (local) over `seconds`.
void slideIn(GameObject* panel, Vec3 offset, float seconds = 0.4f, Vec3 at = {0, 0, 0});
// Stops the object's tweens, sets scale one, and grows it from scale zero after `delay`.
void growIn(GameObject* go, float seconds, float delay);

}  // namespace wf::retention::motion
