// Internal: layout frames of UI elements and the flattened element list of a canvas.
#pragma once

#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Geometry.h"

namespace wf::ui {
class Canvas;
class Graphic;
class RectTransform;
}  // namespace wf::ui

namespace wf::ui::detail {

// `toScreen` maps the element's frame (canvas units from its pivot) to screen pixels; `rect` is
// the element's rectangle in that frame.
struct Frame {
    Affine2 toScreen;
    Rect rect;
};

// Frame of the canvas root for a screen of `screen` pixels.
Frame canvasFrame(const Canvas& canvas, Vec2 screen);
// Frame of an element inside its parent's frame (rt may be null: fills the parent).
Frame childFrame(const Frame& parent, const RectTransform* rt, const Transform& t);
// Frame of any object under a canvas, computed from the root canvas down. False when the object
// is under no canvas.
bool resolveFrame(const GameObject& go, Frame& out, Canvas** rootCanvas = nullptr);
// Screen size the UI lays out for (the render system's, or the canvas reference size).
Vec2 screenSize();

// One active element of a canvas, in draw order (parents before children, later siblings after).
struct Node {
    GameObject* object = nullptr;
    Graphic* graphic = nullptr;  // enabled graphic on the object, if any
    Frame frame;
    float alpha = 1;              // product of the canvas groups above and on it
    bool raycastBlocked = false;  // a canvas group above or on it lets rays pass
};
// Appends the canvas' active elements to `out` (the canvas object itself first).
void collect(Canvas& canvas, Vec2 screen, std::vector<Node>& out);

}  // namespace wf::ui::detail
