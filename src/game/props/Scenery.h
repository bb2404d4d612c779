// Scenery that moves only to be looked at.
#pragma once

#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace wf {

// Whether moving a transform would go unnoticed: nobody watches the run and nothing at or
// below it keeps a copy of its pose (a collider or a body would). The walk down the tree is
// redone only when a tree may have come to hold a watched transform.
class UnseenMotion {
public:
    bool operator()(const Transform& t) {
        const Engine* e = Engine::instance();
        if (!e || !e->unwatched()) return false;
        const uint64_t epoch = Transform::watchEpoch();
        if (!known_ || epoch != epoch_) {
            unseen_ = !t.watchedInTree();
            epoch_ = epoch;
            known_ = true;
        }
        return unseen_;
    }

private:
    bool known_ = false;
    bool unseen_ = false;
    uint64_t epoch_ = 0;
};

}  // namespace wf
