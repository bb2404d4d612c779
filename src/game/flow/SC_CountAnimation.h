// A result-screen number that counts up from 0 at 3000 per second on the unscaled clock, then
// ends the slide-in label above it.
#pragma once

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class SC_CountAnimation : public Component {
    WF_COMPONENT(SC_CountAnimation)
public:
    Ref<ui::Text> text;
    std::string originalText;
    float originalValue = 0;
    float targetValue = 0;
    bool actNow = false;
    bool endedAnimation = false;
    Ref<AudioSource> countingAudioSource;

    void visitFields(FieldVisitor& v) override {
        v.field("text", text);
        v.field("originalText", originalText);
        v.field("originalValue", originalValue);
        v.field("targetValue", targetValue);
        v.field("actNow", actNow);
        v.field("endedAnimation", endedAnimation);
        v.field("countingAudioSource", countingAudioSource);
    }
    void awake() override;
    void onEnable() override;
    void update() override;

    void Count();

    // A label's number: optional sign, digits, '.' decimal point and ',' group separators.
    // False for anything else.
    static bool ParseNumber(std::string_view s, float& out);
};

}  // namespace wf
