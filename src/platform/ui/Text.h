// A text label in the UI font (regular or bold), aligned in its rectangle.
//
// Lines wrap at the rectangle's width (unless wrap is off) and break at '\n'. The layout is
// measured with the UI font, the same headless and in a window, and is redone only when the
// string, size, style or width changes. Texts do not catch the pointer unless raycastTarget is
// set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Graphic.h"

namespace wf::ui {

enum class TextAnchor : int {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
    WF_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 14;  // canvas units
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool outline = false;
    Color outlineColor{0, 0, 0, 0.5f};
    Vec2 outlineDistance{1, -1};
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.5f};
    Vec2 shadowDistance{1, -1};

    Text();
    void visitFields(FieldVisitor& v) override;

    // Leaves the string (and its layout) untouched when equal.
    void setText(std::string_view s);
    // Writes a whole number (and a suffix) without temporary strings.
    void setNumber(long long value, std::string_view suffix = {});

    // Size of the laid-out text in canvas units for a rectangle width (unwrapped when wrap is
    // off or width <= 0). Zero when no UI font is available.
    Vec2 measure(float width);
    // Lines of the last layout.
    int lineCount() const { return static_cast<int>(lines_.size()); }

    void draw(detail::DrawContext& ctx, const detail::Node& node) override;

private:
    struct Line {
        uint32_t begin = 0, end = 0;
        float width = 0;
    };
    // Lays out for a width with the font; returns false without a font.
    bool layout(float width);

    std::vector<Line> lines_;
    std::string laidText_;
    float laidWidth_ = -1;
    int laidSize_ = -1;
    bool laidBold_ = false;
    bool laidWrap_ = true;
    const void* laidFont_ = nullptr;
    float lineHeight_ = 0;
    Vec2 laidSizeOut_;
};

}  // namespace wf::ui
