#include "platform/ui/detail/Draw.h"

#include <cmath>

#include "platform/render/Overlay.h"

namespace wf::ui::detail {

DrawContext beginDraw(Vec2 screen) {
    DrawContext ctx;
    if (!ImGui::GetCurrentContext()) return ctx;
    ctx.list = ImGui::GetBackgroundDrawList();
    ctx.screenHeight = screen.y;
    ctx.whiteUv = ImGui::GetFontTexUvWhitePixel();
    return ctx;
}

std::vector<Node>& drawScratch() {
    static std::vector<Node> nodes;
    return nodes;
}

ImU32 toImColor(const Color& c, float alpha) {
    auto ch = [](float v) { return static_cast<ImU32>(clamp01(v) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha));
}

namespace {
// Texture coordinates with y up to ImGui's, whose v runs down from the top row.
ImVec2 imUv(Vec2 uv) {
    return ImVec2(uv.x, 1.0f - uv.y);
}
// Large untextured fills get the overlay pass's texture for them, which it fills without a
// texture lookup: panels and shades are most of the UI's pixels. Small ones (bars, key hints)
// stay in the text's draw, sampling the font's white texel: a draw of their own would cost more
// than the lookups it saves.
constexpr float kSolidMinPixels = 4096;
uintptr_t orSolid(uintptr_t texture, float pixels) {
    if (texture || pixels < kSolidMinPixels) return texture;
    return reinterpret_cast<uintptr_t>(render::solidFillTexture());
}
// Area of a polygon in screen pixels.
float areaOf(const Vec2* pts, int count) {
    float twice = 0;
    for (int i = 0, j = count - 1; i < count; j = i++)
        twice += (pts[j].x - pts[i].x) * (pts[j].y + pts[i].y);
    return std::fabs(twice) * 0.5f;
}
// Area of an element-frame rectangle on screen.
float areaOf(const Affine2& m, const Rect& r) {
    const Vec2 pts[4] = {m.apply({r.xMin(), r.yMin()}), m.apply({r.xMin(), r.yMax()}),
                         m.apply({r.xMax(), r.yMax()}), m.apply({r.xMax(), r.yMin()})};
    return areaOf(pts, 4);
}
}  // namespace

void fillFan(DrawContext& ctx, uintptr_t texture, const Vec2* pts, const Vec2* uvs, int count,
             ImU32 col) {
    if (!ctx.list || count < 3 || (col & IM_COL32_A_MASK) == 0) return;
    texture = orSolid(texture, areaOf(pts, count));
    ImDrawList* dl = ctx.list;
    if (texture) dl->PushTextureID(reinterpret_cast<ImTextureID>(texture));
    dl->PrimReserve((count - 2) * 3, count);
    ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int i = 0; i < count; ++i)
        dl->PrimWriteVtx(toIm(ctx, pts[i]), texture ? imUv(uvs[i]) : ctx.whiteUv, col);
    for (int i = 1; i + 1 < count; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
    if (texture) dl->PopTextureID();
}

void fillRect(DrawContext& ctx, const Affine2& m, const Rect& r, uintptr_t texture, Vec2 uvMin,
              Vec2 uvMax, ImU32 col, float rounding) {
    if (!ctx.list || (col & IM_COL32_A_MASK) == 0 || r.width <= 0 || r.height <= 0) return;
    texture = orSolid(texture, areaOf(m, r));
    if (m.axisAligned()) {
        Vec2 lo = m.apply(r.min()), hi = m.apply(r.max());
        ImVec2 pMin(lo.x, ctx.screenHeight - hi.y), pMax(hi.x, ctx.screenHeight - lo.y);
        float px = rounding * m.uniformScale();
        if (texture) {
            ImVec2 uv0 = imUv({uvMin.x, uvMax.y}), uv1 = imUv({uvMax.x, uvMin.y});
            if (px > 0)
                ctx.list->AddImageRounded(reinterpret_cast<ImTextureID>(texture), pMin, pMax, uv0,
                                          uv1, col, px);
            else
                ctx.list->AddImage(reinterpret_cast<ImTextureID>(texture), pMin, pMax, uv0, uv1,
                                   col);
        } else {
            ctx.list->AddRectFilled(pMin, pMax, col, px);
        }
        return;
    }
    Vec2 pts[4] = {m.apply({r.xMin(), r.yMin()}), m.apply({r.xMin(), r.yMax()}),
                   m.apply({r.xMax(), r.yMax()}), m.apply({r.xMax(), r.yMin()})};
    Vec2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}};
    fillFan(ctx, texture, pts, uvs, 4, col);
}

void fillClearing(DrawContext& ctx, const Affine2& m, const Rect& r, uintptr_t texture, Vec2 uvMin,
                  Vec2 uvMax, ImU32 col, int edge) {
    if (!ctx.list || (col & IM_COL32_A_MASK) == 0 || r.width <= 0 || r.height <= 0) return;
    texture = orSolid(texture, areaOf(m, r));
    // Smoothstep from the solid edge (t = 0) to the clear one, in four straight pieces.
    constexpr int kBands = 4;
    constexpr float kLevel[kBands + 1] = {1.0f, 0.84375f, 0.5f, 0.15625f, 0.0f};
    const bool vertical = edge == 1 || edge == 2;
    const bool towardMin = edge == 1 || edge == 3;  // clear at the bottom or left edge
    const float alpha = static_cast<float>((col >> IM_COL32_A_SHIFT) & 0xFF);
    ImDrawList* dl = ctx.list;
    if (texture) dl->PushTextureID(reinterpret_cast<ImTextureID>(texture));
    dl->PrimReserve(kBands * 6, (kBands + 1) * 2);
    const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int i = 0; i <= kBands; ++i) {
        // Position along the fade axis, 0 at the rectangle's min side.
        const float t = static_cast<float>(i) / kBands;
        const float s = towardMin ? 1.0f - t : t;
        const auto a = static_cast<ImU32>(alpha * kLevel[i] + 0.5f);
        const ImU32 c = (col & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
        for (int side = 0; side < 2; ++side) {
            Vec2 n = vertical ? Vec2{float(side), s} : Vec2{s, float(side)};
            Vec2 p = m.apply({r.x + n.x * r.width, r.y + n.y * r.height});
            Vec2 uv{uvMin.x + (uvMax.x - uvMin.x) * n.x, uvMin.y + (uvMax.y - uvMin.y) * n.y};
            dl->PrimWriteVtx(toIm(ctx, p), texture ? imUv(uv) : ctx.whiteUv, c);
        }
    }
    for (int i = 0; i < kBands; ++i) {
        const auto a = static_cast<ImDrawIdx>(base + i * 2);
        const ImDrawIdx quad[6] = {a, static_cast<ImDrawIdx>(a + 1), static_cast<ImDrawIdx>(a + 3),
                                   a, static_cast<ImDrawIdx>(a + 3), static_cast<ImDrawIdx>(a + 2)};
        for (ImDrawIdx q : quad) dl->PrimWriteIdx(q);
    }
    if (texture) dl->PopTextureID();
}

}  // namespace wf::ui::detail
