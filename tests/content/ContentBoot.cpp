/*
 * Sets up the systems an engine needs to run the level scenes, and finds buttons by the action
 * wired to them. Systems owns the objects while the engine gets plain pointers, so the engine must
 * outlive it.
 */
#include "ContentBoot.h"

#include "app/Runtime.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/Project.h"
#include "platform/input/Input.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/UISystem.h"

namespace wf::content {

void registerAll() {
    app::registerEverything();
}

Systems::Systems(Engine& engine, const render::RenderOptions* window) : engine_(engine) {
    registerAll();
    auto add = [&](std::unique_ptr<EngineSystem> s) {
        // Moving the unique_ptr afterwards does not move the system, so this pointer stays valid.
        engine.addSystem(s.get());
        systems_.push_back(std::move(s));
    };
    add(std::make_unique<input::InputSystem>());
    add(app::makePhysicsSystem(engine, project()));
    add(std::make_unique<tween::TweenSystem>());
    add(std::make_unique<ui::UISystem>());
    add(std::make_unique<AudioSystem>());
    render::RenderOptions ro;
    if (window)
        ro = *window;
    else
        ro.mode = render::RenderOptions::Mode::Headless;
    auto r = std::make_unique<render::RenderSystem>(ro);
    render_ = r.get();
    add(std::move(r));
}

Systems::~Systems() {
    // Runs before systems_ is destroyed, so the engine lets go of the systems, last added first,
    // while they still exist.
    for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) engine_.removeSystem(it->get());
}

GameObject* wiredButton(const std::string& component, const std::string& method,
                        const std::string& argument, bool anyArgument) {
    for (ui::Button* b : findObjectsOfType<ui::Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        // With anyArgument true the argument is not compared; pass false to match on it.
        for (const ui::ActionCall& c : b->onClickCalls)
            if (c.component == component && c.method == method &&
                (anyArgument || c.argument == argument))
                return &b->gameObject();
    }
    return nullptr;
}

}  // namespace wf::content
