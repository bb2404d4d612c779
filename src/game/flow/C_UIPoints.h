// A floating points label that removes itself after its life time.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class C_UIPoints : public Component {
    WF_COMPONENT(C_UIPoints)
public:
    Ref<ui::Text> text;
    float lifeTime = 1.0f;

    void visitFields(FieldVisitor& v) override {
        v.field("text", text);
        v.field("lifeTime", lifeTime);
    }
    void awake() override { text = getComponentInChildren<ui::Text>(true); }
    void onEnable() override { GameObject::destroy(&gameObject(), lifeTime); }

    void Display(int points) {
        if (text) text->setNumber(points);
    }
};

}  // namespace wf
