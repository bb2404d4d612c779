// On-screen drawing of the simulated ads (full-screen ads with a countdown and a close button,
// banners as a strip at the bottom). Built in when the render module is part of the build;
// otherwise makeAdOverlay gives nothing and ads are only simulated.
#pragma once

#include <memory>

namespace wf::services {
class AdServices;
}

namespace wf::services::detail {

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

// Null when drawing is not built in.
std::unique_ptr<AdOverlay> makeAdOverlay(AdServices& services);

}  // namespace wf::services::detail
