// Garage lighting: while the garage screen is shown the scene gets the garage lights and a
// white sky; otherwise its own lights and sky colour.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class Lightcontroller : public Component {
    WF_COMPONENT(Lightcontroller)
public:
    Ref<GameObject> Nomrallights;
    Ref<GameObject> Upgradelights;
    Color Themecolor;

    void visitFields(FieldVisitor& v) override {
        v.field("Nomrallights", Nomrallights);
        v.field("Upgradelights", Upgradelights);
        v.field("Themecolor", Themecolor);
    }
    void start() override;
};

}  // namespace wf
