// The UI's engine system: dispatches the frame's pointer input to the canvases (frameUpdate).
// Canvases draw themselves through the render system's overlays. Add it before the render
// system and after the input system:
//     input::InputSystem input;  ui::UISystem ui;  render::RenderSystem render;
//     engine.addSystem(&input); engine.addSystem(&ui); engine.addSystem(&render);
#pragma once

#include "platform/core/Engine.h"
#include "platform/ui/EventSystem.h"

namespace wf::ui {

// Registers the UI component types with the data registry (the system's constructor does it) and
// installs the default invoker of wired calls, the registry's methods, unless one is installed.
void registerComponents();

class UISystem final : public EngineSystem {
public:
    UISystem();
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The most recently created live system.
    static UISystem* current();

    const char* systemName() const override { return "ui"; }
    void frameUpdate() override;

    EventSystem& events() { return events_; }

private:
    EventSystem events_;
    UISystem* previous_ = nullptr;
};

}  // namespace wf::ui
