#include "game/flow/Lightcontroller.h"

#include "game/flow/selectcar.h"
#include "platform/render/RenderSettings.h"

namespace wf {

void Lightcontroller::start() {
    Themecolor = render::RenderSettings::ambientSkyColor();
    // The actions outlive this scene; they hold weak references and the colour by value.
    Ref<GameObject> normal = Nomrallights;
    Ref<GameObject> garage = Upgradelights;
    Color theme = Themecolor;
    selectcar::Enablenormalset = [normal, garage, theme] {
        if (garage) garage->setActive(false);
        if (normal) normal->setActive(true);
        render::RenderSettings::setAmbientSkyColor(theme);
    };
    selectcar::Enableupgradeset = [normal, garage] {
        if (garage) garage->setActive(true);
        if (normal) normal->setActive(false);
        render::RenderSettings::setAmbientSkyColor(Color::white());
    };
}

}  // namespace wf
