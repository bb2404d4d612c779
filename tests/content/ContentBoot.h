// Boots the engine the way the game does for the level scenes: every component type registered
// and the platform systems in frame order (input, physics, tween, ui, audio, render).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/RenderSystem.h"

namespace wf::content {

// Registers every component and asset type the level scenes use. Harmless to call again.
void registerAll();

class Systems {
public:
    // Headless unless `window` asks for a real window (the viewer).
    Systems(Engine& engine, const render::RenderOptions* window = nullptr);
    ~Systems();
    render::RenderSystem& render() { return *render_; }

private:
    Engine& engine_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    render::RenderSystem* render_ = nullptr;
};

// The button whose click is wired to `method` of `component` (and `argument`, when given);
// active buttons only. Null when there is none.
GameObject* wiredButton(const std::string& component, const std::string& method,
                        const std::string& argument = {}, bool anyArgument = true);

}  // namespace wf::content
