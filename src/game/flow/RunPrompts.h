// The run's coaching and boost feedback on the HUD: "HOLD TO BOOST" at the launch of the first
// few runs, "KEEP HOLDING GAS" when the vehicle stalls on the ramp before the lip, and speed
// lines while the boost burns. It only reads the run; nothing of the rules depends on it.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class RunPrompts : public Component {
    WF_COMPONENT(RunPrompts)
public:
    Ref<GameObject> BoostPrompt;
    Ref<GameObject> StallPrompt;
    Ref<GameObject> SpeedLines;
    // Runs that show the boost prompt, counted in the saved preferences.
    int BoostPromptRuns = 3;

    void visitFields(FieldVisitor& v) override {
        v.field("BoostPrompt", BoostPrompt);
        v.field("StallPrompt", StallPrompt);
        v.field("SpeedLines", SpeedLines);
        v.field("BoostPromptRuns", BoostPromptRuns);
    }
    void onEnable() override;
    void update() override;

private:
    void hideAll();

    bool launchSeen_ = false;
    bool moved_ = false;
    float stalledFor_ = 0.0f;
    float boostShownFor_ = -1.0f;  // < 0: not shown this run
};

}  // namespace wf
