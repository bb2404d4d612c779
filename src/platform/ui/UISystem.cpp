/*
 * Holds the one current UI system and drives its frame: fades advance first, then pointer events
 * are handled, then focus is updated. Constructing a system makes it current and registers the
 * component types, so wired calls find a default invoker from then on.
 */
#include "platform/ui/UISystem.h"

#include "platform/data/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Signal.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace wf::ui {
namespace {
UISystem* g_current = nullptr;
}

void registerComponents() {
    registry::add<RectTransform>();
    registry::add<Canvas>();
    registry::add<CanvasGroup>();
    registry::add<Image>();
    registry::add<RawImage>();
    registry::add<Text>();
    registry::add<Button>();
    registry::add<Slider>();
    registry::add<Toggle>();
    registry::add<FloatingJoystick>();
    // Runs again for each system constructed, so an invoker installed earlier is kept.
    if (!actionInvoker())
        actionInvoker() = [](const ActionCall& call) {
            GameObject* target = call.target.get();
            return target &&
                   registry::callMethod(*target, call.component, call.method, call.argument);
        };
}

// previous_ takes the old pointer before the body overwrites it; systems destroyed in reverse
// order of creation then hand it back one by one.
UISystem::UISystem() : previous_(g_current) {
    g_current = this;
    registerComponents();
}

UISystem::~UISystem() {
    if (g_current == this) g_current = previous_;
}

UISystem* UISystem::current() {
    return g_current;
}

void UISystem::frameUpdate() {
    advanceFades();
    events_.update();
    focus::update();
}

}  // namespace wf::ui
