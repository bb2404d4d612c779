// The result screen's rewards: a "NEW BEST" badge when the run beat the theme's best distance
// and a "THEME COMPLETE" banner naming the theme it unlocked. They wait for the result screen
// and for any ad or popup over it (a rating question) to close, so the player sees them, and
// the banner's time on screen only runs while nothing covers it. It reads the run and the saved
// best; it changes neither.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class ResultBadges : public Component {
    WF_COMPONENT(ResultBadges)
public:
    Ref<GameObject> NewBest;
    Ref<GameObject> ThemeComplete;
    Ref<ui::Text> ThemeCompleteText;
    // Titles of themes 1..5, for the banner.
    std::vector<std::string> ThemeNames;
    // Seconds after the result screen shows (the rows slide in first).
    float ShowDelay = 1.2f;
    // Seconds the banner stays in view.
    float BannerSeconds = 4.5f;

    void visitFields(FieldVisitor& v) override {
        v.field("NewBest", NewBest);
        v.field("ThemeComplete", ThemeComplete);
        v.field("ThemeCompleteText", ThemeCompleteText);
        v.field("ThemeNames", ThemeNames);
        v.field("ShowDelay", ShowDelay);
        v.field("BannerSeconds", BannerSeconds);
    }
    void update() override;

private:
    bool inRun_ = false;
    bool pending_ = false;
    bool newBest_ = false;
    bool completed_ = false;
    float bestAtStart_ = -1.0f;  // < 0: no best saved yet
    float waited_ = 0.0f;
    float bannerLeft_ = 0.0f;
    bool wasCovered_ = false;
};

}  // namespace wf
