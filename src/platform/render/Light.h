// Lights. Directional lights shine along their object's forward axis; point lights fall off to
// zero at `range`. Up to four lights take part in a frame (directional ones first); the first
// directional light with shadows casts the frame's shadow.
#pragma once

#include "platform/core/Object.h"

namespace wf::render {

enum class LightType : int { Directional = 0, Point = 1 };

class Light : public wf::Component {
    WF_COMPONENT(Light)
public:
    LightType type = LightType::Directional;
    Color color = Color(1.0f, 0.96f, 0.9f, 1.0f);
    float intensity = 1.0f;
    float range = 10.0f;  // point lights
    bool shadows = true;

    void visitFields(FieldVisitor& v) override {
        v.field("type", type);
        v.field("color", color);
        v.field("intensity", intensity);
        v.field("range", range);
        v.field("shadows", shadows);
    }
    void onEnable() override;
    void onDisable() override;
};

}  // namespace wf::render
