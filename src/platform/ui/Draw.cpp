#include "platform/ui/detail/Draw.h"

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
}  // namespace

void fillFan(DrawContext& ctx, uintptr_t texture, const Vec2* pts, const Vec2* uvs, int count,
             ImU32 col) {
    if (!ctx.list || count < 3 || (col & IM_COL32_A_MASK) == 0) return;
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

}  // namespace wf::ui::detail
