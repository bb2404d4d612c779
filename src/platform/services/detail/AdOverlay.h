// The on-screen form of the simulated ads: full-screen ads with a countdown and a close button,
// banners as a strip at the bottom. It draws them in a window (through the render module's
// overlays) and takes the pointer for them on the UI's own input path (a pointer layer of the
// event system), headless too, so scripted input meets the ads as a player's taps do: a tap on
// an open ad or a banner never reaches the game below.
#pragma once

#include <algorithm>
#include <memory>

namespace wf::services {
class AdServices;
}

namespace wf::services::detail {

// A rectangle in UI screen pixels (origin bottom-left, y up).
struct OverlayRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
// Sizes are authored for a 1080-pixel-high screen and scale with its height.
inline float overlayScale(int screenHeight) {
    return std::max(0.25f, static_cast<float>(screenHeight) / 1080.0f);
}
// The close button of a full-screen ad: top right.
inline OverlayRect closeButtonRect(int screenWidth, int screenHeight) {
    const float k = overlayScale(screenHeight), size = 70 * k, margin = 30 * k;
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    return {w - margin - size, h - margin - size, w - margin, h - margin};
}
// The banner strip: the bottom of the screen.
inline OverlayRect bannerRect(int screenWidth, int screenHeight) {
    return {0, 0, static_cast<float>(screenWidth), 90 * overlayScale(screenHeight)};
}

class AdOverlay {
public:
    explicit AdOverlay(AdServices& services);
    ~AdOverlay();
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<AdOverlay> makeAdOverlay(AdServices& services);

}  // namespace wf::services::detail
