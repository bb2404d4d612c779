// Visits an object and all its descendants, inactive ones included, parents before children in
// sibling order.
#pragma once

#include "platform/core/Object.h"

namespace wf::vehicle::detail {

template <typename Fn>
void forEachInHierarchy(GameObject& root, Fn&& fn) {
    fn(root);
    Transform& t = root.transform();
    for (size_t i = 0; i < t.childCount(); ++i) forEachInHierarchy(t.child(i)->gameObject(), fn);
}

}  // namespace wf::vehicle::detail
