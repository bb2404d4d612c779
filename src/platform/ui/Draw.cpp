#include "platform/ui/detail/Draw.h"

#include <algorithm>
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
// Corner segments for a radius: the arc strays at most a tenth of a pixel from the circle.
int cornerSegments(float radius) {
    if (radius <= 1.0f) return 1;
    const float step = 2.0f * std::acos(std::max(0.0f, 1.0f - 0.1f / radius));
    return std::clamp(static_cast<int>(std::ceil(1.5707964f / step)), 1, 16);
}

// A rounded rectangle (ImGui's space, y down) cut into large pieces: a centre rectangle, four
// side strips and four corner fans, and a one-pixel fringe fading the rim when ImGui's
// anti-aliasing is on. ImGui fans a rounded shape from one corner, and software GL pays for
// every 4x4 block each of those slivers touches, shading the blocks along them over and over.
// The pieces share their edges' vertices, so no pixel is blended twice.
void roundedRect(DrawContext& ctx, ImVec2 lo, ImVec2 hi, ImVec2 uvLo, ImVec2 uvHi, ImU32 col,
                 float radius) {
    ImDrawList* dl = ctx.list;
    radius = std::min(radius, std::min(hi.x - lo.x, hi.y - lo.y) * 0.5f - 1.0f);
    const bool aa = (dl->Flags & ImDrawListFlags_AntiAliasedFill) != 0;
    const float fringe = aa ? dl->_FringeScale : 0.0f;
    if (radius < 0.5f + fringe) {
        dl->PrimReserve(6, 4);
        dl->PrimRectUV(lo, hi, uvLo, uvHi, col);
        return;
    }
    const int seg = cornerSegments(radius);
    const int ring = 4 * (seg + 1);  // rim points, corner by corner, clockwise on screen
    dl->PrimReserve(6 * 5 + 3 * 4 * seg + (aa ? 6 * ring : 0), 4 + ring * (aa ? 2 : 1));
    const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    const ImVec2 uvPerPx((uvHi.x - uvLo.x) / (hi.x - lo.x), (uvHi.y - uvLo.y) / (hi.y - lo.y));
    auto put = [&](float x, float y, ImU32 c) {
        dl->PrimWriteVtx(ImVec2(x, y),
                         ImVec2(uvLo.x + (x - lo.x) * uvPerPx.x, uvLo.y + (y - lo.y) * uvPerPx.y),
                         c);
    };
    // Corner centres from the top-left, clockwise on screen.
    const ImVec2 centre[4] = {{lo.x + radius, lo.y + radius},
                              {hi.x - radius, lo.y + radius},
                              {hi.x - radius, hi.y - radius},
                              {lo.x + radius, hi.y - radius}};
    for (const ImVec2& c : centre) put(c.x, c.y, col);
    // The rim at full colour, then (anti-aliased) the fringe's clear outer edge a pixel out.
    const ImU32 clear = col & ~IM_COL32_A_MASK;
    for (int pass = 0; pass < (aa ? 2 : 1); ++pass) {
        const float r = radius + (pass == 0 ? -0.5f : 0.5f) * fringe;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i <= seg; ++i) {
                const float a = 3.1415927f * (1.0f + 0.5f * (k + static_cast<float>(i) / seg));
                put(centre[k].x + std::cos(a) * r, centre[k].y + std::sin(a) * r,
                    pass == 0 ? col : clear);
            }
    }
    auto tri = [&](int a, int b, int c) {
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + a));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + b));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + c));
    };
    auto quad = [&](int a, int b, int c, int d) {
        tri(a, b, c);
        tri(a, c, d);
    };
    auto rim = [&](int k, int i) { return 4 + k * (seg + 1) + i; };
    quad(0, 1, 2, 3);
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) & 3;
        quad(k, rim(k, seg), rim(next, 0), next);  // the side from this corner to the next
        for (int i = 0; i < seg; ++i) tri(k, rim(k, i), rim(k, i + 1));
    }
    if (aa)
        for (int j = 0; j < ring; ++j) {
            const int n = (j + 1) % ring;
            quad(4 + j, 4 + n, 4 + ring + n, 4 + ring + j);
        }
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
        const ImVec2 uv0 = texture ? imUv({uvMin.x, uvMax.y}) : ctx.whiteUv;
        const ImVec2 uv1 = texture ? imUv({uvMax.x, uvMin.y}) : ctx.whiteUv;
        if (texture) ctx.list->PushTextureID(reinterpret_cast<ImTextureID>(texture));
        if (px > 0) {
            roundedRect(ctx, pMin, pMax, uv0, uv1, col, px);
        } else {
            ctx.list->PrimReserve(6, 4);
            ctx.list->PrimRectUV(pMin, pMax, uv0, uv1, col);
        }
        if (texture) ctx.list->PopTextureID();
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
