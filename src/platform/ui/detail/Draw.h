// Internal: drawing UI geometry into the ImGui draw list of the overlay pass.
#pragma once

#include <imgui.h>

#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/detail/Layout.h"

namespace wf::ui::detail {

struct DrawContext {
    ImDrawList* list = nullptr;
    float screenHeight = 0;  // to flip y: ImGui's origin is the top-left corner
    ImVec2 whiteUv;
};

// The overlay pass' draw list for this screen; list is null outside an ImGui frame.
DrawContext beginDraw(Vec2 screen);
std::vector<Node>& drawScratch();

inline ImVec2 toIm(const DrawContext& ctx, Vec2 screen) {
    return ImVec2(screen.x, ctx.screenHeight - screen.y);
}
ImU32 toImColor(const Color& c, float alpha);

// A polygon fanned from pts[0], in screen pixels, with 0..1 texture coordinates (y up); an
// untextured polygon when texture is 0.
void fillFan(DrawContext& ctx, uintptr_t texture, const Vec2* pts, const Vec2* uvs, int count,
             ImU32 col);
// A rectangle in an element frame, textured or not, rounded when the frame is axis aligned.
void fillRect(DrawContext& ctx, const Affine2& toScreen, const Rect& r, uintptr_t texture,
              Vec2 uvMin, Vec2 uvMax, ImU32 col, float rounding);

// The rectangle in `col` turning clear toward an edge (1 bottom, 2 top, 3 left, 4 right) along
// a smooth curve, in bands of vertex colours.
void fillClearing(DrawContext& ctx, const Affine2& toScreen, const Rect& r, uintptr_t texture,
                  Vec2 uvMin, Vec2 uvMax, ImU32 col, int edge);

}  // namespace wf::ui::detail
