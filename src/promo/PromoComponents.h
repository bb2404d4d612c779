// Registers the promotion pages (menu ad, exit popup, more-games panel) with the component
// registry, so scene files and templates can name them and their buttons' methods.
#pragma once

namespace wf {

void registerPromoComponents();

}  // namespace wf
