/*
 * Keeps one look for the whole process in a static built on first use. A component's awake copies
 * its fields in through the setters, so the last one to run wins.
 */
#include "platform/render/RenderSettings.h"

#include <algorithm>

namespace wf::render {
namespace {
struct State {
    Color ambient = Color(0.55f, 0.6f, 0.7f, 1.0f);
    Color zenith = Color(0.25f, 0.5f, 0.9f, 1.0f);
    FogSettings fog;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

namespace RenderSettings {
Color ambientSkyColor() {
    return state().ambient;
}
void setAmbientSkyColor(Color c) {
    state().ambient = c;
}
Color skyZenithColor() {
    return state().zenith;
}
void setSkyZenithColor(Color c) {
    state().zenith = c;
}
const FogSettings& fog() {
    return state().fog;
}
void setFog(const FogSettings& f) {
    state().fog = f;
}
void reset() {
    state() = State{};
}
}  // namespace RenderSettings

void RenderEnvironment::awake() {
    RenderSettings::setAmbientSkyColor(ambientSkyColor);
    RenderSettings::setSkyZenithColor(skyZenithColor);
    // The end stays at least 0.1 past the start: 60 and 50 become 60 and 60.1.
    RenderSettings::setFog({fogEnabled, fogColor, fogStart, std::max(fogEnd, fogStart + 0.1f)});
}

}  // namespace wf::render
