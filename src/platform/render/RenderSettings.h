// Scene-wide look: ambient sky colour, sky zenith colour and distance fog. Values reset to the
// defaults when a render system is created; a scene sets its own with a RenderEnvironment.
#pragma once

#include "platform/core/Object.h"

namespace wf::render {

struct FogSettings {
    bool enabled = true;
    Color color = Color(0.72f, 0.83f, 0.95f, 1.0f);
    float start = 60.0f;
    float end = 320.0f;
};

namespace RenderSettings {
// Colour of the light from the sky on every surface (the ground gets a darker share).
Color ambientSkyColor();
void setAmbientSkyColor(Color c);
// Colour of the sky straight up (the camera's background colour is the horizon).
Color skyZenithColor();
void setSkyZenithColor(Color c);
const FogSettings& fog();
void setFog(const FogSettings& f);
// Back to the defaults.
void reset();
}  // namespace RenderSettings

// Applies a scene's authored look when it is created.
class RenderEnvironment : public wf::Component {
    WF_COMPONENT(RenderEnvironment)
public:
    Color ambientSkyColor = Color(0.55f, 0.6f, 0.7f, 1.0f);
    Color skyZenithColor = Color(0.25f, 0.5f, 0.9f, 1.0f);
    bool fogEnabled = true;
    Color fogColor = Color(0.72f, 0.83f, 0.95f, 1.0f);
    float fogStart = 60.0f;
    float fogEnd = 320.0f;

    void visitFields(FieldVisitor& v) override {
        v.field("ambientSkyColor", ambientSkyColor);
        v.field("skyZenithColor", skyZenithColor);
        v.field("fogEnabled", fogEnabled);
        v.field("fogColor", fogColor);
        v.field("fogStart", fogStart);
        v.field("fogEnd", fogEnd);
    }
    void awake() override;
};

}  // namespace wf::render
