// An object that hides itself Timevalue seconds after each time it is shown (banners, badges).
#pragma once

#include "platform/core/Object.h"

namespace wf {

class Disableit : public Component {
    WF_COMPONENT(Disableit)
public:
    float Timevalue = 1.0f;

    void visitFields(FieldVisitor& v) override { v.field("Timevalue", Timevalue); }
    void onEnable() override;
};

}  // namespace wf
