// Scenery that moves only to be looked at.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace wf {

// Whether moving `t` would go unnoticed: nobody watches the run and nothing at or below it
// keeps a copy of its pose (a collider or a body would).
inline bool motionUnseen(const Transform& t) {
    const Engine* e = Engine::instance();
    return e && e->unwatched() && !t.watchedInTree();
}

}  // namespace wf
