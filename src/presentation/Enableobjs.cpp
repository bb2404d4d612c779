/*
 * Activates each object in the list during awake(), skipping references that resolve to null.
 */
#include "presentation/Enableobjs.h"

namespace wf {

void Enableobjs::awake() {
    for (Ref<GameObject>& o : Allobjs)
        if (GameObject* go = o.get()) go->setActive(true);
}

}  // namespace wf
