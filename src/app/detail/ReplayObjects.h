// Internal: naming the object a press was aimed at, so that a replaying process finds the same
// object again even where several share a path (list items, pooled popups).
#pragma once

#include "app/detail/ReplayFile.h"

namespace wf {
class GameObject;
}

namespace wf::app::detail {

// Its scene, its path and its place among the objects of that scene with the same path.
ObjectName nameOf(GameObject& target);
// The object so named in the scenes as they stand, or null.
GameObject* findNamed(const ObjectName& n);

}  // namespace wf::app::detail
