/*
 * Counts a label up from 0 to the number its text held when it was enabled, with a sound while it
 * runs. onEnable takes the goal from the text and overwrites it with 0, so the result must be
 * written before then. Count arms the animation, and update advances it on unscaled time. At the
 * end it marks the parent slide as ended, which lets the next label start.
 */
#include "game/flow/SC_CountAnimation.h"

#include <cctype>

#include "game/data/C_Settings.h"
#include "game/flow/SC_ButtonSlideAnimation.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventSystem.h"
#include "presentation/C_AudioSource.h"

namespace wf {

// Reads the whole string or fails, leaving out untouched: "12,345.5" gives 12345.5, while "120 m"
// and an empty string are refused. Commas are skipped wherever they stand before the point, so
// grouping is not checked.
bool SC_CountAnimation::ParseNumber(std::string_view s, float& out) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    double value = 0, scale = 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                // The place value shrinks with each decimal: "2.35" adds 3 x 0.1, then 5 x 0.01.
                scale *= 0.1;
                value += (c - '0') * scale;
            } else {
                value = value * 10 + (c - '0');
            }
        } else if (c == ',' && !point) {
            continue;  // group separator
        } else if (c == '.' && !point) {
            point = true;
            scale = 1;
        } else {
            break;
        }
    }
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (!digits || i != s.size()) return false;
    out = static_cast<float>(negative ? -value : value);
    return true;
}

void SC_CountAnimation::awake() {
    text = getComponent<ui::Text>();
    if (text) originalText = text->text;
}

void SC_CountAnimation::onEnable() {
    if (!text) return;
    if (!ParseNumber(text->text, originalValue)) {
        // Nothing to count to: the label shows 0 and counting ends at once.
        log::error("SC_CountAnimation on " + gameObject().name() + ": '" + text->text +
                   "' is not a number; it counts to 0");
        originalValue = 0;
    }
    // targetValue is the running count; the goal it moves towards is originalValue.
    targetValue = 0;
    text->setText("0");
}

void SC_CountAnimation::Count() {
    C_Settings* settings = C_Settings::Instance();
    std::shared_ptr<AudioClip> clip = settings ? settings->countingPointsAudioClip : nullptr;
    countingAudioSource = nullptr;
    if (clip) {
        // newSound names its object after the clip, so a source left by an earlier label is found
        // and shared instead of a second loop being laid over it.
        if (GameObject* named = GameObject::find(clip->name()))
            countingAudioSource = named->getComponent<AudioSource>();
        if (!countingAudioSource) {
            render::Camera* cam = render::Camera::main();
            SoundOptions opts;
            opts.loop = true;
            opts.ignoreListener = true;
            countingAudioSource = newSound(cam ? &cam->gameObject() : nullptr, clip, opts);
        }
    }
    actNow = true;
}

void SC_CountAnimation::update() {
    if (!actNow || endedAnimation) return;
    // An ad over the result screen holds the count, so the player sees it when it closes.
    if (ui::pointerTakenByLayer()) return;
    AudioSource* sound = countingAudioSource.get();
    if (sound && !sound->isPlaying()) sound->play();
    // 3000 points a second: a goal of 4500 takes 1.5 s.
    targetValue = moveTowards(targetValue, originalValue, 3000.0f * time::unscaledDeltaTime());
    if (text) text->setNumber(roundToInt(targetValue));
    // The difference is signed, so a goal of zero or below ends the count on its first step and is
    // written straight away.
    if (originalValue - targetValue <= 0.05f) {
        if (sound && sound->isPlaying()) sound->stop();
        if (text) text->setNumber(roundToInt(originalValue));
        if (auto* slide = getComponentInParent<SC_ButtonSlideAnimation>())
            slide->endedAnimation = true;
        endedAnimation = true;
        setEnabled(false);
    }
}

}  // namespace wf
