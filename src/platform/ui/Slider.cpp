/*
 * Keeps a number within a range and mirrors it in the anchors of a fill and a handle. Pointer
 * presses and drags become a fraction of the track, then a value through setNormalizedValue. The
 * setters all end in set, which clamps, redraws and notifies; awake corrects loaded fields without
 * notifying.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/ui/Image.h"

namespace wf::ui {

void Slider::visitFields(FieldVisitor& v) {
    Selectable::visitFields(v);
    v.field("fillRect", fillRect);
    v.field("handleRect", handleRect);
    v.field("direction", direction);
    v.field("minValue", min_);
    v.field("maxValue", max_);
    v.field("wholeNumbers", whole_);
    v.field("value", value_);
}

// A non-finite value becomes min_. The bounds are sorted first, so a range given backwards, such
// as 10 to 0, still clamps correctly.
float Slider::clampValue(float v) const {
    if (!std::isfinite(v)) v = min_;
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = clampf(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::set(float v, bool notify) {
    v = clampValue(v);
    // An equal value still needs a redraw, since the range may have moved: 5 in 0..10 sits at 0.5,
    // but at 0.25 once the maximum is 20. Listeners are not called.
    if (v == value_) {
        updateVisuals();
        return;
    }
    value_ = v;
    updateVisuals();
    if (notify) onValueChanged.invoke(value_);
}

void Slider::setValue(float v) {
    set(v, true);
}
void Slider::setValueWithoutNotify(float v) {
    set(v, false);
}

void Slider::setMinValue(float v) {
    if (!std::isfinite(v)) return;
    min_ = v;
    set(value_, true);
}
void Slider::setMaxValue(float v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    set(value_, true);
}
void Slider::setWholeNumbers(bool w) {
    whole_ = w;
    set(value_, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero below.
    if (min_ == max_) return 0.0f;
    return clamp01((value_ - min_) / (max_ - min_));
}

void Slider::setNormalizedValue(float t) {
    if (!std::isfinite(t)) return;
    setValue(min_ + (max_ - min_) * clamp01(t));
}

// visitFields reaches min_, max_ and value_ directly, past the setters' checks, so they are made
// valid here. The bounds come first because clampValue depends on them.
void Slider::awake() {
    Selectable::awake();
    if (!std::isfinite(min_)) min_ = 0;
    if (!std::isfinite(max_)) max_ = 1;
    value_ = clampValue(value_);
    updateVisuals();
}

void Slider::onEnable() {
    updateVisuals();
}

// With t = 0.3 and RightToLeft, the fill spans anchors 0.7 to 1 and the handle sits at 0.7. Across
// the direction, both span the whole parent.
void Slider::updateVisuals() {
    const float t = normalizedValue();
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis =
        (direction == Direction::BottomToTop || direction == Direction::TopToBottom) ? 1 : 0;
    auto setAxis = [axis](Vec2& v, float x) { (axis ? v.y : v.x) = x; };
    if (RectTransform* fill = fillRect.get()) {
        Image* img = fill->getComponent<Image>();
        // A filled image shows the value by fillAmount, so its rectangle stays full size;
        // shrinking it too would apply the value twice.
        if (img && img->fillMethod != FillMethod::None) {
            img->fillAmount = t;
            fill->anchorMin = {0, 0};
            fill->anchorMax = {1, 1};
        } else {
            fill->anchorMin = {0, 0};
            fill->anchorMax = {1, 1};
            if (reverse)
                setAxis(fill->anchorMin, 1.0f - t);
            else
                setAxis(fill->anchorMax, t);
        }
    }
    if (RectTransform* handle = handleRect.get()) {
        float at = reverse ? 1.0f - t : t;
        handle->anchorMin = {0, 0};
        handle->anchorMax = {1, 1};
        setAxis(handle->anchorMin, at);
        setAxis(handle->anchorMax, at);
    }
}

void Slider::valueFromPointer(Vec2 screen) {
    // The track is the parent of the fill (or handle), else the slider itself.
    RectTransform* ref = nullptr;
    // The fill's own rectangle changes with the value, so the fixed parent is measured instead.
    if (RectTransform* f = fillRect.get())
        if (auto* p = f->transform().parent()) ref = p->gameObject().getComponent<RectTransform>();
    if (!ref)
        if (RectTransform* hdl = handleRect.get())
            if (auto* p = hdl->transform().parent())
                ref = p->gameObject().getComponent<RectTransform>();
    if (!ref) ref = getComponent<RectTransform>();
    if (!ref) return;
    Vec2 local;
    if (!ref->screenToLocal(screen, local)) return;
    Rect r = ref->rect();
    const bool vertical =
        direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    float len = vertical ? r.height : r.width;
    if (len <= 0) return;
    // Local coordinates start at the pivot, hence the subtraction: on a 200 wide track with a
    // centred pivot, r.x is -100, and local.x -40 gives 60 / 200 = 0.3.
    float t = vertical ? (local.y - r.y) / len : (local.x - r.x) / len;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.0f - t;
    setNormalizedValue(t);
}

void Slider::onPointerDown(const PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (isInteractable()) valueFromPointer(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
    if (isInteractable()) valueFromPointer(e.position);
}

}  // namespace wf::ui
