// The theme selection panel: lock overlays from the saved theme flags, and the theme buttons.
#pragma once

#include <vector>

#include "platform/core/Object.h"

namespace wf {

class Selecttheme : public Component {
    WF_COMPONENT(Selecttheme)
public:
    // Theme on trial, -1 for none. While 0 or more, the session manager keeps its theme number
    // across a scene load.
    static inline int Temporaryunlockedtheme = -1;
    static constexpr int NoOfLevels = 4;

    int _Themeindex = 0;
    // Lock overlay of each theme button; entry i belongs to theme i + 1.
    std::vector<Ref<GameObject>> Lockedobjs;

    void visitFields(FieldVisitor& v) override {
        v.field("_Themeindex", _Themeindex);
        v.field("Lockedobjs", Lockedobjs);
    }
    void onEnable() override;

    // Plays the theme when it is unlocked; a locked one only clicks.
    void Changetheme(int themeindex);
};

}  // namespace wf
