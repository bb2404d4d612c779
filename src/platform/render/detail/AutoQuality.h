// Internal: the automatic quality level. It watches the render time of each frame and, every
// two seconds of frames, steps down while the median is over the budget and up while it is
// well under it. A level it had to leave is not tried again for half a minute, so a frame that
// sits near the budget does not flip between two levels.
#pragma once

#include "platform/render/RenderSystem.h"

namespace wf::render::detail {

class AutoQuality {
public:
    static constexpr int kWindow = 120;        // frames per decision
    static constexpr int kRetryFrames = 1800;  // before a level left for being slow is retried
    static constexpr float kUpShare = 0.5f;    // step up below this share of the budget

    void enable(Quality start, float budgetMs);
    void disable() { enabled_ = false; }
    bool enabled() const { return enabled_; }
    Quality level() const { return level_; }
    // One frame's render time; returns the level to use from the next frame.
    Quality frame(double renderMs);

private:
    bool enabled_ = false;
    Quality level_ = Quality::High;
    float budgetMs_ = 12.0f;
    float window_[kWindow] = {};
    int count_ = 0;
    long frame_ = 0;
    long retryAt_[3] = {0, 0, 0};  // per level: first frame it may be tried again
};

}  // namespace wf::render::detail
