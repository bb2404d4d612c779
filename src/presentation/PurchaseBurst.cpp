/*
 * Runs a purchase burst frame by frame from one countdown, left_. Celebrate passes the item to the
 * burst on screen, Play records the item's scale and centre and starts the countdown, and
 * lateUpdate works out the pop and the sparks from the share of Seconds gone by. Ending, hiding
 * and replaying all go through rest(), which gives the item its own scale back.
 */
#include "presentation/PurchaseBurst.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "presentation/FeedbackSound.h"

namespace wf {

void PurchaseBurst::awake() {
    sound_ = feedback::clip(feedback::kPurchase);
}

void PurchaseBurst::onEnable() {
    onScreen_ = this;
    rest();
}

void PurchaseBurst::onDisable() {
    // Another burst may have been enabled since and taken the slot; hiding this one must leave it
    // there.
    if (onScreen_ == this) onScreen_ = nullptr;
    rest();
}

void PurchaseBurst::Celebrate(GameObject* item) {
    if (onScreen_ && item) onScreen_->Play(item);
}

void PurchaseBurst::rest() {
    if (GameObject* item = item_.get()) item->transform().setLocalScale(itemScale_);
    item_ = nullptr;
    left_ = 0.0f;
    for (auto& s : Sparks)
        if (s && s->activeSelf()) s->setActive(false);
}

void PurchaseBurst::Play(GameObject* item) {
    if (!item) return;
    // Comes before the scale is recorded below: bought twice in quick succession, an item would
    // otherwise have its popped scale taken for its own and stay enlarged.
    rest();
    auto* target = item->getComponent<ui::RectTransform>();
    auto* layer =
        Sparks.empty() || !Sparks[0] || !Sparks[0]->transform().parent()
            ? nullptr
            : Sparks[0]->transform().parent()->gameObject().getComponent<ui::RectTransform>();
    if (target && layer) layer->screenToLocal(target->screenCenter(), centre_);
    item_ = item;
    itemScale_ = item->transform().localScale();
    left_ = Seconds;
    feedback::play(&gameObject(), sound_, 0.8f);
}

void PurchaseBurst::lateUpdate() {
    if (left_ <= 0.0f) return;
    left_ = std::max(0.0f, left_ - time::unscaledDeltaTime());
    if (left_ <= 0.0f || !item_) {
        rest();
        return;
    }
    // At u = 0.25 the pop below is 1 + 0.25 * sin(1.73) * 0.75, about 1.185. From about u = 0.45
    // the sine's argument is held at pi, so the item sits at its own scale while the sparks
    // finish.
    const float u = 1.0f - left_ / Seconds;  // 0..1
    // The item jumps to 125 % and settles back with a little overshoot.
    const float pop = 1.0f + 0.25f * std::sin(3.14159f * std::min(1.0f, u * 2.2f)) * (1.0f - u);
    item_->transform().setLocalScale({itemScale_.x * pop, itemScale_.y * pop, itemScale_.z});
    const size_t n = Sparks.size();
    // Halfway through, out is already 0.875: with Reach 170 an even spark is 153.75 units from the
    // centre and an odd one, at three quarters of that, about 115.
    const float out = 1.0f - (1.0f - u) * (1.0f - u) * (1.0f - u);  // fast, then slowing
    for (size_t i = 0; i < n; ++i) {
        GameObject* s = Sparks[i].get();
        if (!s) continue;
        if (!s->activeSelf()) s->setActive(true);
        // The half step centres each spark in its slice: of 8, the first flies at 22.5 degrees and
        // the next at 67.5.
        const float a = 6.2832f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        // Out of the item's edge rather than its middle.
        const float r = (40.0f + (Reach - 40.0f) * out) * (i % 2 ? 0.75f : 1.0f);
        if (auto* rt = s->getComponent<ui::RectTransform>())
            rt->anchoredPosition = centre_ + Vec2{std::cos(a), std::sin(a)} * r;
        // Size falls from 1.3 to 0.2 over the burst, while the alpha below stays at 1 until two
        // thirds of it have passed.
        const float size = 1.1f * (1.0f - u) + 0.2f;
        s->transform().setLocalScale({size, size, 1});
        if (auto* img = s->getComponent<ui::Image>())
            img->color.a = std::min(1.0f, 3.0f * (1.0f - u));
    }
}

}  // namespace wf
