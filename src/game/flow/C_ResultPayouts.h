// What each choice of the result screen pays, shown on it before it is pressed: retry and next
// pay the run's score, the video retry the same after a video, the free-coins wheel the score
// times the multiplier the pin stops on (x2 to x6).
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class C_ResultPayouts : public Component {
    WF_COMPONENT(C_ResultPayouts)
public:
    Ref<ui::Text> Retrypays;
    Ref<ui::Text> Nextpays;
    Ref<ui::Text> Videoretrypays;
    Ref<ui::Text> Spinpays;

    void visitFields(FieldVisitor& v) override {
        v.field("Retrypays", Retrypays);
        v.field("Nextpays", Nextpays);
        v.field("Videoretrypays", Videoretrypays);
        v.field("Spinpays", Spinpays);
    }
    void onEnable() override;
    void update() override;

    // The highest multiplier of the free-coins wheel.
    static constexpr int kBestMultiplier = 6;

private:
    void show(int score);
    int shown_ = -1;
};

}  // namespace wf
