// What the promotion pages share: the analytics events they log, the links they open and the
// configuration they read.
#pragma once

#include <string_view>

#include "ads/Ad_Configs.h"

namespace wf::promo {

// Logs the event without a parameter (dropped while analytics is not ready).
void logEvent(const char* name);
// Opens an address from the remote documents through the host's allow-list; an empty one opens
// nothing. `what` names the link in the log.
void openLink(std::string_view url, const char* what);
// The ad manager's configuration, or the shared one while there is no ad manager.
Ad_Configs& configs();

}  // namespace wf::promo
