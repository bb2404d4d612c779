/*
 * Uses the label's text as both input and output. Each lateUpdate reads the number standing there:
 * during a count, finding written_ again keeps the target, and any other number becomes the new
 * one. The label is then overwritten with the next step towards it. Text without a leading number
 * is left alone.
 */
#include "presentation/CountUpLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "presentation/FeedbackSound.h"

namespace wf {

namespace {
constexpr float kTickEvery = 0.07f;  // s between ticks while counting
}

bool CountUpLabel::LeadingNumber(std::string_view s, long long& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long long v = 0;
    size_t digits = 0;
    // Stopping at 18 digits keeps v within a long long; any further digits are ignored.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 18; ++i, ++digits)
        v = v * 10 + (s[i] - '0');
    if (digits == 0) return false;
    out = negative ? -v : v;
    return true;
}

void CountUpLabel::awake() {
    if (!Label) Label = getComponent<ui::Text>();
    if (Ticks) {
        tick_ = feedback::clip(feedback::kCountTick);
        tickSource_ = feedback::reusable(&gameObject(), tick_, 0.5f);
    }
}

void CountUpLabel::onEnable() {
    counting_ = false;
    // Known with shown_ at 0 makes the first value a rise from zero; unknown makes lateUpdate
    // adopt it without counting.
    known_ = FromZeroOnEnable;
    shown_ = 0;
    written_ = 0;
    target_ = 0;
    if (FromZeroOnEnable && Label) Label->setNumber(0);
}

void CountUpLabel::lateUpdate() {
    ui::Text* label = Label.get();
    long long value = 0;
    if (!label || !LeadingNumber(label->text, value)) return;
    // Our own number still standing means the game has not written since: the target holds.
    const bool fresh = !(counting_ && value == written_);
    if (fresh) target_ = value;
    if (!known_) {
        known_ = true;
        shown_ = static_cast<double>(target_);
        return;
    }
    // With 100 shown and 2100 written, the gap is 2000 and the rate about 3636 a second at the
    // default 0.55 s, so a 0.016 s frame shows 158.
    const double gap = static_cast<double>(target_) - shown_;
    // JumpFrom only decides whether a count starts; a running one steps through its last small gap
    // too.
    if (gap <= 0 || (!counting_ && gap <= JumpFrom)) {
        shown_ = static_cast<double>(target_);
        counting_ = false;
        return;
    }
    if (!counting_) {
        counting_ = true;
        rate_ = 0;
        // Starting at a full interval lets the first counting frame tick.
        sinceTick_ = kTickEvery;
    }
    // A count that grows on the way (a second flip) speeds up rather than running late.
    rate_ = std::max(rate_, gap / std::max(0.05f, Seconds));
    const float dt = time::unscaledDeltaTime();
    shown_ = std::min(static_cast<double>(target_), shown_ + rate_ * dt);
    written_ = std::llround(shown_);
    if (written_ >= target_) {
        written_ = target_;
        counting_ = false;
    }
    label->setNumber(written_);
    sinceTick_ += dt;
    if (AudioSource* tick = tickSource_.get(); tick && sinceTick_ >= kTickEvery) {
        sinceTick_ = 0;
        tick->play();
    }
}

}  // namespace wf
