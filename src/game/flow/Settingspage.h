// The settings page: sound on and off (kept under "Mutestatus"), privacy policy and back.
#pragma once

#include "platform/core/Object.h"
#include "platform/render/Animator.h"

namespace wf {

class Settingspage : public Component {
    WF_COMPONENT(Settingspage)
public:
    Ref<GameObject> Soundonbtn;   // shown while sound is on
    Ref<GameObject> Soundoffbtn;  // shown while sound is off
    Ref<render::Animator> Anim;

    void visitFields(FieldVisitor& v) override {
        v.field("Soundonbtn", Soundonbtn);
        v.field("Soundoffbtn", Soundoffbtn);
        v.field("Anim", Anim);
    }
    void onEnable() override { Soundstatus(); }

    // Applies the stored sound state: only "false" mutes.
    void Soundstatus();
    void Soundonbuttonclicked();
    void Soundoffbuttonclicked();
    void Rateusbuttonclicked() {}
    void Privacybuttonclicked();
    void Backbuttonclicked();
};

}  // namespace wf
