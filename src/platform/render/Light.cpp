/*
 * Keeps the list of live lights in step with which are enabled.
 */
#include "platform/render/Light.h"

#include "platform/render/detail/Live.h"

namespace wf::render {

void Light::onEnable() {
    detail::liveLights().add(this);
}
void Light::onDisable() {
    detail::liveLights().remove(this);
}

}  // namespace wf::render
