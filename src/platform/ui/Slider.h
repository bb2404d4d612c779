// A value in a range shown by a fill rectangle and a handle, draggable while interactable.
//
// The value always stays within [minValue, maxValue] (rounded when wholeNumbers). The fill
// rectangle's anchors span 0..normalizedValue along the direction (or, when the fill carries a
// filled Image, its fillAmount follows); the handle's anchors sit at normalizedValue.
#pragma once

#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Signal.h"

namespace wf::ui {

class Slider : public Selectable, public DragHandler {
    WF_COMPONENT(Slider)
public:
    enum class Direction : int { LeftToRight = 0, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    Signal<float> onValueChanged;

    void visitFields(FieldVisitor& v) override;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool w);

    float value() const { return value_; }
    // Clamps (and rounds); onValueChanged runs when the stored value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void awake() override;
    void onEnable() override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

private:
    float clampValue(float v) const;
    void set(float v, bool notify);
    void updateVisuals();
    void valueFromPointer(Vec2 screen);

    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

}  // namespace wf::ui
