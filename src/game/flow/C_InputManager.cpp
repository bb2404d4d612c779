#include "game/flow/C_InputManager.h"

#include "game/data/C_Settings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"

namespace wf {
namespace {
bool mobileControls() {
    C_Settings* s = C_Settings::Instance();
    return s && s->isMobileController;
}
}  // namespace

C_InputManager* C_InputManager::Instance() {
    if (!instance) instance = findObjectOfType<C_InputManager>();
    return instance.get();
}

void C_InputManager::awake() {
    if (!C_Settings::Instance())
        log::error("C_InputManager: no settings asset; the keyboard drives the gas");
    if (!mobileControls() && gas) GameObject::destroy(&gas->gameObject());
}

void C_InputManager::update() {
    if (mobileControls())
        motorInput = gas ? gas->input : 0.0f;
    else
        motorInput = input::axis("Vertical");
}

}  // namespace wf
