/*
 * Puts an obstacle's body to sleep and moves the obstacle onto the layer named in the settings.
 * awake() handles the physics and start() the layer, which is applied to the object and all its
 * descendants. Without a settings asset or a layer name, the authored layers stay.
 */
#include "game/vehicle/C_Obstable.h"

#include "game/data/C_Settings.h"
#include "game/vehicle/HierarchyWalk.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

void C_Obstable::awake() {
    if (!isSleeping) return;
    if (auto* body = gameObject().getComponentInChildren<Rigidbody>(true)) body->sleep();
}

void C_Obstable::start() {
    C_Settings* settings = C_Settings::Instance();
    if (!settings) {
        log::error("C_Obstable: the settings asset is missing; layers left as authored.");
        return;
    }
    const std::string& name = settings->obstacleLayer;
    if (name.empty()) {
        log::error(
            "Obstacle Layer is missing in Settings. Go to Wreckfield --> Edit Settings, and "
            "set the layer of Obstacle.");
        return;
    }
    const int layer = layers::nameToLayer(name);
    if (layer < 0 || layer > 31) {
        log::error(
            "Obstacle Layer selected in Settings doesn't exist on your Tags & Layers. Go to "
            "Edit --> Project Settings --> Tags & Layers, and create a new layer named ''" +
            name + "''.");
        log::error(
            "From now on, ''Setting Tags and Layers'' disabled! You can enable this when "
            "you created this layer.");
        // An unknown name does not keep the authored layers as the two exits above do: the whole
        // hierarchy goes to layer 0, so no part ends up on a different layer from the rest.
        vehicle::detail::forEachInHierarchy(gameObject(), [](GameObject& o) { o.setLayer(0); });
        return;
    }
    vehicle::detail::forEachInHierarchy(gameObject(),
                                        [layer](GameObject& o) { o.setLayer(layer); });
}

}  // namespace wf
