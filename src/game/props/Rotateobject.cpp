#include "game/props/Rotateobject.h"

#include "platform/core/Time.h"

namespace wf {

void Rotateobject::update() {
    transform().rotate(Vec3::forward() *
                       (speed * static_cast<float>(directionmodifier) * time::deltaTime()));
}

}  // namespace wf
