// The rectangle of a UI element, laid out inside its parent's rectangle.
//
// Size = (anchorMax - anchorMin) * parent size + sizeDelta. The pivot point sits at the anchors'
// reference point (the anchors interpolated by the pivot) plus anchoredPosition. The object's
// Transform then applies on top, about the pivot: localPosition x/y as an extra offset in canvas
// units, localScale x/y and the rotation about z. Tweens and animators that move, scale or turn
// the Transform therefore move UI elements too, and children follow their parent.
//
// Objects under a canvas without a RectTransform act as a rectangle that fills their parent.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Geometry.h"

namespace wf::ui {

class Canvas;

class RectTransform : public Component {
    WF_COMPONENT(RectTransform)
public:
    WF_TAGGED_KIND(RectTransform)
    RectTransform() { addKind(kindBit()); }

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    void visitFields(FieldVisitor& v) override;

    // Anchors at one point with this size (sizeDelta = size).
    void setSize(Vec2 size);
    // Anchors spanning the whole parent with no margin.
    void stretchToParent();

    // The root canvas above (or on) this object; null when there is none.
    Canvas* canvas() const;
    // The element's rectangle in its own frame (canvas units, origin at the pivot, y up).
    Rect rect() const;
    // Corners on screen (pixels, origin bottom-left): bottom-left, top-left, top-right,
    // bottom-right. False, with zeros, when the element is under no canvas.
    bool screenCorners(Vec2 out[4]) const;
    // Bounding box of the corners on screen.
    Rect screenRect() const;
    Vec2 screenCenter() const;
    // The screen point in the element's frame (canvas units from the pivot). False when the
    // element is under no canvas or flattened to nothing.
    bool screenToLocal(Vec2 screenPoint, Vec2& local) const;
    bool contains(Vec2 screenPoint) const;
};

}  // namespace wf::ui
