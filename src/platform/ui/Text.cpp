/*
 * Lays a string out into lines and draws them with ImGui, shadow first, then outline, then the
 * text itself. Both measure and draw go through layout, which keeps its last result and the inputs
 * it was made from, and rebuilds only when one of those inputs differs. Layout works in canvas
 * units; draw scales to pixels and places each line by the alignment. Lines are stored as offsets
 * into laidText_, the copy that draw reads.
 */
#include "platform/ui/Text.h"

#include <cfloat>
#include <charconv>

#include "platform/core/Log.h"
#include "platform/render/Overlay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/detail/Draw.h"

namespace wf::ui {

Text::Text() {
    raycastTarget = false;
}

void Text::visitFields(FieldVisitor& v) {
    Graphic::visitFields(v);
    v.field("text", text);
    v.field("fontSize", fontSize);
    v.field("bold", bold);
    v.field("alignment", alignment);
    v.field("wrap", wrap);
    v.field("lineSpacing", lineSpacing);
    v.field("outline", outline);
    v.field("outlineColor", outlineColor);
    v.field("outlineDistance", outlineDistance);
    v.field("shadow", shadow);
    v.field("shadowColor", shadowColor);
    v.field("shadowDistance", shadowDistance);
}

void Text::setText(std::string_view s) {
    if (text != s) text.assign(s.data(), s.size());
}

void Text::setNumber(long long value, std::string_view suffix) {
    char buf[64];
    // A long long needs at most 20 characters, sign included, so 24 always suffice and leave at
    // least 40 for the suffix. The value 1500 with " coins" uses 4 + 6 of the buffer.
    auto res = std::to_chars(buf, buf + 24, value);
    size_t n = static_cast<size_t>(res.ptr - buf);
    size_t extra = std::min(suffix.size(), sizeof(buf) - n);
    for (size_t i = 0; i < extra; ++i) buf[n + i] = suffix[i];
    if (suffix.size() <= extra) {
        setText(std::string_view(buf, n + extra));
        return;
    }
    std::string s(buf, n);  // a long suffix: rare, allocation is fine
    s.append(suffix);
    setText(s);
}

namespace {

ImFont* fontFor(float pixelSize, bool bold) {
    return static_cast<ImFont*>(render::uiFont(pixelSize, bold));
}

// Length of the UTF-8 sequence starting at p (at least 1).
int utf8Length(const char* p, const char* end) {
    // Plain char may be signed, and a lead byte such as 0xC3 would then be negative and pass as
    // ASCII.
    unsigned char c = static_cast<unsigned char>(*p);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte counts as one, and the result is capped at the end of the text.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return static_cast<int>(std::min<ptrdiff_t>(n, end - p));
}

}  // namespace

bool Text::layout(float width) {
    const float canvasScale = [&] {
        Canvas* c = getComponent<RectTransform>() ? getComponent<RectTransform>()->canvas()
                                                  : getComponentInParent<Canvas>();
        return c ? c->scaleFactor() : 1.0f;
    }();
    // The font is chosen for the size on screen, so a new canvas scale can bring another font and
    // thereby a new layout.
    ImFont* font = fontFor(static_cast<float>(fontSize) * canvasScale, bold);
    if (!font || font->FontSize <= 0) {
        static bool reported = false;  // once per process: every label would repeat it
        if (!reported) {
            reported = true;
            log::error(
                "ui: no UI font (is the render system running?); texts measure and draw nothing");
        }
        return false;
    }
    const bool wrapNow = wrap && width > 0;
    // The width counts only while wrapping; an unwrapped text keeps its layout when the box is
    // resized.
    if (font == laidFont_ && fontSize == laidSize_ && bold == laidBold_ && wrapNow == laidWrap_ &&
        (!wrapNow || width == laidWidth_) && text == laidText_)
        return true;
    laidText_.assign(text);
    laidFont_ = font;
    laidSize_ = fontSize;
    laidBold_ = bold;
    laidWrap_ = wrapNow;
    laidWidth_ = width;
    lines_.clear();

    const float size = static_cast<float>(std::max(fontSize, 0));
    // The wrap call takes a factor relative to the font's native size, while CalcTextSizeA takes
    // the size itself. Both then measure in canvas units, like width.
    const float scale = size / font->FontSize;
    const char* s = laidText_.data();
    const char* e = s + laidText_.size();
    float maxW = 0;
    auto addLine = [&](const char* b, const char* en) {
        float w = b < en ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, b, en).x : 0.0f;
        lines_.push_back({static_cast<uint32_t>(b - s), static_cast<uint32_t>(en - s), w});
        maxW = std::max(maxW, w);
    };
    const char* p = s;
    // An empty string never enters the loop and has zero lines. Otherwise each pass handles one
    // paragraph up to its '\n', and the loop ends through the break.
    while (s != e) {
        const char* nl = p;
        while (nl < e && *nl != '\n') ++nl;
        if (p == nl) addLine(p, p);
        const char* q = p;
        while (q < nl) {
            const char* brk = wrapNow ? font->CalcWordWrapPositionA(scale, q, nl, width) : nl;
            // Taking at least one whole character guarantees progress, and never splits a UTF-8
            // sequence.
            if (brk <= q) brk = q + utf8Length(q, nl);  // a word wider than the box
            // Spaces at the line's end are left out of its width, so centred and right-aligned
            // lines are not pushed left.
            const char* lineEnd = brk;
            while (lineEnd > q && lineEnd[-1] == ' ') --lineEnd;
            addLine(q, lineEnd);
            q = brk;
            while (q < nl && *q == ' ') ++q;
        }
        if (nl >= e) break;
        p = nl + 1;  // after a final '\n' this yields one empty line
    }
    lineHeight_ = size * (std::isfinite(lineSpacing) ? lineSpacing : 1.0f);
    laidSizeOut_ = {maxW, lineHeight_ * static_cast<float>(lines_.size())};
    return true;
}

Vec2 Text::measure(float width) {
    if (!layout(width)) return {};
    return laidSizeOut_;
}

void Text::draw(detail::DrawContext& ctx, const detail::Node& node) {
    const Rect& r = node.frame.rect;
    const Affine2& m = node.frame.toScreen;
    const float scale = m.uniformScale();
    if (text.empty() || fontSize <= 0 || scale <= 0) return;
    ImU32 col = detail::toImColor(drawColor(), node.alpha);
    if ((col & IM_COL32_A_MASK) == 0 || !layout(r.width)) return;
    // Layout has just succeeded, so laidFont_ is set and matches lines_.
    ImFont* font = static_cast<ImFont*>(const_cast<void*>(laidFont_));
    const float px = static_cast<float>(fontSize) * scale;

    // The enum runs row by row through a 3 by 3 grid: MiddleRight is 5, giving column 2 and row 1.
    const int a = static_cast<int>(alignment);
    const int col3 = a % 3, row3 = a / 3;
    const float blockH = lineHeight_ * static_cast<float>(lines_.size());
    // This is the upper edge of the first line, with y up. A middle block 40 high around y = 0
    // starts at 20, and each further line goes down by lineHeight_.
    float top = row3 == 0 ? r.yMax() : row3 == 1 ? r.center().y + blockH * 0.5f : r.yMin() + blockH;

    // Shadow and outline fade along with the text, so they do not linger when it turns
    // transparent.
    const float fade = drawColor().a * node.alpha;
    ImU32 shadowCol = detail::toImColor(shadowColor, fade);
    ImU32 outlineCol = detail::toImColor(outlineColor, fade);
    const char* base = laidText_.data();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& ln = lines_[i];
        if (ln.begin == ln.end) continue;
        float x = col3 == 0   ? r.xMin()
                  : col3 == 1 ? r.center().x - ln.width * 0.5f
                              : r.xMax() - ln.width;
        float y = top - lineHeight_ * static_cast<float>(i);
        ImVec2 pos = detail::toIm(ctx, m.apply({x, y}));
        const char* b = base + ln.begin;
        const char* en = base + ln.end;
        if (shadow) {
            // Distances have y up but ImGui has y down, so y is negated: -1 puts the shadow below
            // the text.
            ImVec2 o(shadowDistance.x * scale, -shadowDistance.y * scale);
            ctx.list->AddText(font, px, ImVec2(pos.x + o.x, pos.y + o.y), shadowCol, b, en);
        }
        if (outline) {
            // No sign flip is needed here, because the four copies cover both signs of each axis.
            float ox = outlineDistance.x * scale, oy = outlineDistance.y * scale;
            const ImVec2 offs[4] = {{ox, oy}, {-ox, oy}, {ox, -oy}, {-ox, -oy}};
            for (const ImVec2& o : offs)
                ctx.list->AddText(font, px, ImVec2(pos.x + o.x, pos.y + o.y), outlineCol, b, en);
        }
        ctx.list->AddText(font, px, pos, col, b, en);
    }
}

}  // namespace wf::ui
