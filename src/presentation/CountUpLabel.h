// A number label that counts to the value the game writes instead of jumping to it (a flip
// bonus lifting the score by 2000 counts up in a fraction of a second, ticking). Small steady
// growth (the distance a frame adds) and any fall (a new run) show at once. The game keeps
// writing the true value; this only shows the way to it, so nothing the game reads changes
// once the count has caught up.
#pragma once

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class CountUpLabel : public Component {
    WF_COMPONENT(CountUpLabel)
public:
    Ref<ui::Text> Label;  // the label on this object when unset
    // Rises by more than this count up; smaller ones show at once.
    int JumpFrom = 25;
    float Seconds = 0.55f;  // to count up a rise, unscaled
    // Counts from zero each time the object shows (a popup's value).
    bool FromZeroOnEnable = false;
    bool Ticks = true;  // tick while counting

    void visitFields(FieldVisitor& v) override {
        v.field("Label", Label);
        v.field("JumpFrom", JumpFrom);
        v.field("Seconds", Seconds);
        v.field("FromZeroOnEnable", FromZeroOnEnable);
        v.field("Ticks", Ticks);
    }
    void awake() override;
    void onEnable() override;
    void lateUpdate() override;

    bool counting() const { return counting_; }
    // The whole number at the start of a label ("2305", "-4", "120 M"); false for anything else.
    static bool LeadingNumber(std::string_view s, long long& out);

private:
    std::shared_ptr<AudioClip> tick_;
    Ref<AudioSource> tickSource_;
    bool known_ = false;  // shown_ holds a value
    bool counting_ = false;
    double shown_ = 0;
    long long target_ = 0;
    long long written_ = 0;  // the number this wrote last; the game has not written since
    double rate_ = 0;        // per second
    float sinceTick_ = 0;
};

}  // namespace wf
