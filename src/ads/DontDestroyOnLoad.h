// Keeps its object (and the object's children) when scenes change.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class DontDestroyOnLoad : public wf::Component {
    WF_COMPONENT(DontDestroyOnLoad)
public:
    void awake() override { wf::GameObject::dontDestroyOnLoad(&gameObject()); }
};

}  // namespace wf
