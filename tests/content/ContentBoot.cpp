#include "ContentBoot.h"

#include "game/data/GameData.h"
#include "game/flow/FlowComponents.h"
#include "game/vehicle/VehicleComponents.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/Project.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderTypes.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/UISystem.h"
#include "presentation/SoundManager.h"

namespace wf::content {

void registerAll() {
    registry::install();
    registerGameDataTypes();
    render::registerTypes();
    forEachPhysicsComponentType([](const char* name, std::unique_ptr<Component> (*make)()) {
        registry::add(name, [make] { return make(); });
    });
    audio::registerAssetLoader();
    audio::registerComponents();
    ui::registerComponents();
    registerSoundComponents();
    registerVehicleComponents();
    registerFlowComponents();
}

Systems::Systems(Engine& engine, const render::RenderOptions* window) : engine_(engine) {
    registerAll();
    auto add = [&](std::unique_ptr<EngineSystem> s) {
        engine.addSystem(s.get());
        systems_.push_back(std::move(s));
    };
    add(std::make_unique<input::InputSystem>());
    auto physics = std::make_unique<PhysicsSystem>(engine);
    const ProjectSettings& p = project();
    physics->setGravity(p.gravity);
    for (auto& [a, b] : p.ignoredLayerPairs)
        physics->setLayerCollision(layers::nameToLayer(a), layers::nameToLayer(b), false);
    add(std::move(physics));
    add(std::make_unique<tween::TweenSystem>());
    add(std::make_unique<ui::UISystem>());
    add(std::make_unique<AudioSystem>());
    render::RenderOptions ro;
    if (window) ro = *window;
    else ro.mode = render::RenderOptions::Mode::Headless;
    auto r = std::make_unique<render::RenderSystem>(ro);
    render_ = r.get();
    add(std::move(r));
}

Systems::~Systems() {
    for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) engine_.removeSystem(it->get());
}

GameObject* wiredButton(const std::string& component, const std::string& method,
                        const std::string& argument, bool anyArgument) {
    for (ui::Button* b : findObjectsOfType<ui::Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        for (const ui::ActionCall& c : b->onClickCalls)
            if (c.component == component && c.method == method &&
                (anyArgument || c.argument == argument))
                return &b->gameObject();
    }
    return nullptr;
}

}  // namespace wf::content
