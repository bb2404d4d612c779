// Scenery that moves only to be looked at.
#pragma once

#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace wf {

// Whether moving a transform would go unnoticed: nobody watches the run and nothing at or
// below it keeps a copy of its pose (a collider or a body would). The walk down the tree is
// redone only when a tree may have come to hold a watched transform; whether the run is
// watched is asked once, as it holds for the engine's life, which is longer than the mover's.
class UnseenMotion {
public:
    bool operator()(const Transform& t) {
        if (run_ == Run::Unknown) {
            const Engine* e = Engine::instance();
            run_ = e && e->unwatched() ? Run::Unwatched : Run::Watched;
        }
        if (run_ == Run::Watched) return false;
        const uint64_t epoch = Transform::watchEpoch();
        if (!known_ || epoch != epoch_) {
            unseen_ = !t.watchedInTree();
            epoch_ = epoch;
            known_ = true;
        }
        return unseen_;
    }

private:
    enum class Run : uint8_t { Unknown, Watched, Unwatched };
    Run run_ = Run::Unknown;
    bool known_ = false;
    bool unseen_ = false;
    uint64_t epoch_ = 0;
};

}  // namespace wf
