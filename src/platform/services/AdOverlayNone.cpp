// Builds without the UI module simulate ads without drawing them or taking the pointer.
#include "platform/services/detail/AdOverlay.h"

namespace wf::services::detail {

struct AdOverlay::Impl {};

AdOverlay::AdOverlay(AdServices&) {}
AdOverlay::~AdOverlay() = default;

std::unique_ptr<AdOverlay> makeAdOverlay(AdServices&) {
    return nullptr;
}

}  // namespace wf::services::detail
