/*
 * Maps each quality level to its render parameters and name, and picks a level from measured frame
 * times. After enable, each frame call stores one time; a full window yields one decision, which
 * moves at most one level. The caller must apply the returned level itself.
 */
#include <algorithm>

#include "platform/render/RenderSystem.h"
#include "platform/render/detail/AutoQuality.h"

namespace wf::render {

QualityLevel qualityLevel(Quality q) {
    switch (q) {
        case Quality::Low:
            return {512, false, 2, 0.4f, 0.7f, TextureFilter::Bilinear};
        case Quality::Medium:
            // A 512 map with filtered edges looks close to 1024 at the chase camera's distance,
            // and at that size software GL samples the one drawn before while it fills the next
            // instead of stalling for it.
            return {512, true, 2, 0.7f, 0.85f, TextureFilter::NearestMip};
        case Quality::High:
            break;
    }
    return {1024, true, 1, 1.0f, 1.0f, TextureFilter::Trilinear};
}

const char* qualityName(Quality q) {
    switch (q) {
        case Quality::Low:
            return "low";
        case Quality::Medium:
            return "medium";
        case Quality::High:
            return "high";
    }
    return "high";
}

// The match is exact and case-sensitive; an unknown name leaves out untouched.
bool parseQuality(const std::string& name, Quality& out) {
    for (Quality q : {Quality::Low, Quality::Medium, Quality::High})
        if (name == qualityName(q)) {
            out = q;
            return true;
        }
    return false;
}

namespace detail {

void AutoQuality::enable(Quality start, float budgetMs) {
    enabled_ = true;
    level_ = start;
    // A zero or negative budget becomes 1 ms.
    budgetMs_ = std::max(1.0f, budgetMs);
    count_ = 0;
}

Quality AutoQuality::frame(double renderMs) {
    if (!enabled_) return level_;
    ++frame_;
    window_[count_++] = static_cast<float>(renderMs);
    if (count_ < kWindow) return level_;
    count_ = 0;
    float sorted[kWindow];
    std::copy(std::begin(window_), std::end(window_), sorted);
    // The median keeps a few slow frames from changing the level.
    std::nth_element(sorted, sorted + kWindow / 2, sorted + kWindow);
    const float median = sorted[kWindow / 2];
    int l = static_cast<int>(level_);
    if (median > budgetMs_ && l > 0) {
        // Leaving High (2) sets retryAt_[2], the entry a later climb from Medium checks, so a
        // level that proved too slow is not retried at once.
        retryAt_[l] = frame_ + kRetryFrames;
        level_ = static_cast<Quality>(l - 1);
    } else if (median < budgetMs_ * kUpShare && l < 2 && frame_ >= retryAt_[l + 1]) {
        level_ = static_cast<Quality>(l + 1);
    }
    return level_;
}

}  // namespace detail
}  // namespace wf::render
