#include "presentation/CoinCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/data/C_API.h"
#include "platform/core/Time.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "presentation/FeedbackSound.h"

namespace wf {

namespace {
constexpr float kGainHold = 0.9f;  // s the "+N" stays after the count
constexpr float kLift = 220.0f;    // canvas units the coins' path bows upwards
constexpr int kMaxFlying = 64;     // one bit each in the landed mask

ui::RectTransform* rectOf(const Ref<GameObject>& o) {
    return o ? o->getComponent<ui::RectTransform>() : nullptr;
}
}  // namespace

void CoinCounter::awake() {
    if (!Label) Label = getComponent<ui::Text>();
    coinSound_ = feedback::clip(feedback::kCoinFly);
    shown_ = C_API::GetCurrency();
}

void CoinCounter::onEnable() {
    // A counter that was hidden has nothing to show of the change: it starts at the balance.
    shown_ = target_ = C_API::GetCurrency();
    rest();
    C_API::OnPlayerCoinsChanged.subscribe(this, [this](int delta) { onChanged(delta); });
}

void CoinCounter::onDisable() {
    C_API::OnPlayerCoinsChanged.unsubscribe(this);
    shown_ = target_ = C_API::GetCurrency();
    rest();
}

void CoinCounter::rest() {
    flying_ = counting_ = false;
    landed_ = inFlight_ = 0;
    landedMask_ = 0;
    punch_ = gainLeft_ = 0;
    for (auto& c : Coins)
        if (c && c->activeSelf()) c->setActive(false);
    if (Icon) Icon->transform().setLocalScale({1, 1, 1});
    if (Gain && Gain->gameObject().activeSelf()) Gain->gameObject().setActive(false);
}

void CoinCounter::onChanged(int delta) {
    if (delta == 0) return;
    target_ = C_API::GetCurrency();
    // The game writes the new balance too; the change shows from where the label stood.
    if (Label) Label->setNumber(shown());
    if (Gain) {
        char buf[24];
        int n = std::snprintf(buf, sizeof buf, "%+d", delta);
        Gain->setText(std::string_view(buf, n > 0 ? static_cast<size_t>(n) : 0));
        Gain->color = delta > 0 ? Color{1.0f, 0.84f, 0.29f, 1.0f} : Color{1.0f, 0.45f, 0.4f, 1.0f};
        Gain->gameObject().setActive(true);
        gainLeft_ = kGainHold + FlightTime + CountSeconds;
    }
    ui::RectTransform* src = rectOf(FlyFrom);
    ui::RectTransform* layer = nullptr;
    if (!Coins.empty() && Coins[0])
        if (Transform* parent = Coins[0]->transform().parent())
            layer = parent->gameObject().getComponent<ui::RectTransform>();
    ui::RectTransform* dst = rectOf(Icon);
    if (delta > 0 && src && layer && dst && !flying_) {
        layer->screenToLocal(src->screenCenter(), from2_);
        layer->screenToLocal(dst->screenCenter(), to2_);
        flying_ = true;
        flightT_ = 0;
        landed_ = 0;
        // A few coins for a small win, all of them for a big one.
        inFlight_ =
            std::clamp(delta / 40 + 4, 4, std::min(kMaxFlying, static_cast<int>(Coins.size())));
        landedMask_ = 0;
        from_ = shown_;
        counting_ = false;
        return;
    }
    if (!flying_) startCount(shown_);
}

void CoinCounter::startCount(double from) {
    from_ = from;
    counting_ = true;
    const float seconds = flying_ ? std::max(0.05f, FlightTime * 0.5f + Stagger * inFlight_)
                                  : std::max(0.05f, CountSeconds);
    rate_ = std::fabs(target_ - from_) / seconds;
}

void CoinCounter::fly(float dt) {
    flightT_ += dt;
    for (int i = 0; i < inFlight_; ++i) {
        GameObject* coin = Coins[static_cast<size_t>(i)].get();
        const float u = (flightT_ - Stagger * static_cast<float>(i)) / FlightTime;
        if (u < 0.0f) continue;
        const uint64_t bit = uint64_t{1} << i;
        if (u >= 1.0f) {
            // A coin missing from the pool (or gone mid-flight) still lands, unseen and on
            // time, so the flight ends and the count keeps its pace.
            if (!(landedMask_ & bit)) {
                landedMask_ |= bit;
                if (landed_++ == 0) startCount(from_);
                if (!coin) continue;
                coin->setActive(false);
                punch_ = 1.0f;
                // Every other coin clinks: a rain of them would blur into noise.
                if (landed_ % 2 == 1) feedback::play(&gameObject(), coinSound_, 0.6f);
            }
            continue;
        }
        if (!coin) continue;
        if (!coin->activeSelf()) coin->setActive(true);
        // Out of the card in a spray, then accelerating into the counter along a bow.
        const float a = 2.4f * static_cast<float>(i);
        const Vec2 start = from2_ + Vec2{std::cos(a), std::sin(a)} * 46.0f;
        const Vec2 bow = (start + to2_) * 0.5f + Vec2{std::cos(a) * 90.0f, kLift};
        const float e = u * u;
        const Vec2 p = start * ((1 - e) * (1 - e)) + bow * (2 * e * (1 - e)) + to2_ * (e * e);
        if (auto* rt = coin->getComponent<ui::RectTransform>()) rt->anchoredPosition = p;
        const float s = 0.7f + 0.5f * std::sin(3.14159f * std::min(1.0f, u * 1.4f));
        coin->transform().setLocalScale({s, s, 1});
    }
    if (landed_ >= inFlight_) flying_ = false;
}

void CoinCounter::count(float dt) {
    const double step = rate_ * dt;
    if (target_ > shown_)
        shown_ = std::min(target_, shown_ + step);
    else
        shown_ = std::max(target_, shown_ - step);
    if (shown_ == target_ && !flying_) counting_ = false;
}

void CoinCounter::showGain(float dt) {
    if (!Gain || gainLeft_ <= 0.0f) return;
    gainLeft_ = std::max(0.0f, gainLeft_ - dt);
    // Fades over its last third of a second.
    Gain->color.a = std::min(1.0f, gainLeft_ / 0.3f);
    if (gainLeft_ <= 0.0f) Gain->gameObject().setActive(false);
}

void CoinCounter::lateUpdate() {
    ui::Text* label = Label.get();
    if (!busy()) return;
    // An ad over the screen holds it all, the label included.
    if (!ui::pointerTakenByLayer()) {
        const float dt = time::unscaledDeltaTime();
        if (flying_) fly(dt);
        if (counting_) count(dt);
        showGain(dt);
        punch_ = std::max(0.0f, punch_ - dt * 5.0f);
        if (Icon) {
            const float s = 1.0f + 0.35f * std::sin(punch_ * 3.14159f);
            Icon->transform().setLocalScale({s, s, 1});
        }
    }
    if (label) label->setNumber(shown());
}

}  // namespace wf
