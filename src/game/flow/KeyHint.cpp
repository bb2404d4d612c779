/*
 * Spends one stored appearance on an enable while any are left, then keeps the label matched to
 * the last used device each frame.
 */
#include "game/flow/KeyHint.h"

#include "game/data/PrefKeys.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"

namespace wf {

void KeyHint::onEnable() {
    const std::string key = PrefKeys::keyHint(Name);
    const int seen = prefs::getInt(key, 0);
    // With Times at 3, stored counts 0, 1 and 2 show it.
    const bool show = !Name.empty() && seen < Times;
    if (show) prefs::setInt(key, seen + 1);
    if (Hint) Hint->setActive(show);
    update();
}

void KeyHint::update() {
    if (!Hint || !Label || !Hint->activeSelf()) return;
    Label->setText(input::lastDevice() == input::Device::Gamepad ? Gamepad : Keyboard);
}

}  // namespace wf
