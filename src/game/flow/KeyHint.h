// Which key or pad button does what an on-screen button does, shown on it the first few times
// it appears: "SPACE" or "A" on the gas pedal, "ESC" or "B" on a back button. It names the
// device the player last pressed something on and follows a switch at once.
//
// Sits on the button; `Hint` is a child shown while the hint is, `Label` its text. Appearances
// are counted in the store under PrefKeys::keyHint(Name), shared by every button with that name,
// so a player who has seen "ESC" on three back buttons sees it on no fourth.
#pragma once

#include <string>

#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class KeyHint : public Component {
    WF_COMPONENT(KeyHint)
public:
    std::string Name;      // the store's count: "Gas", "Back", "Pause"
    std::string Keyboard;  // "SPACE"
    std::string Gamepad;   // "A"
    int Times = 3;         // appearances that show it
    Ref<GameObject> Hint;
    Ref<ui::Text> Label;

    void visitFields(FieldVisitor& v) override {
        v.field("Name", Name);
        v.field("Keyboard", Keyboard);
        v.field("Gamepad", Gamepad);
        v.field("Times", Times);
        v.field("Hint", Hint);
        v.field("Label", Label);
    }
    void onEnable() override;
    void update() override;
};

}  // namespace wf
