#include "platform/ui/RawImage.h"

#include <cmath>

#include "platform/ui/detail/Draw.h"

namespace wf::ui {

void RawImage::visitFields(FieldVisitor& v) {
    Graphic::visitFields(v);
    v.field("texture", texture);
    v.field("uvRect", uvRect);
}

void RawImage::draw(detail::DrawContext& ctx, const detail::Node& node) {
    if (!texture) return;
    ImU32 col = detail::toImColor(drawColor(), node.alpha);
    const uintptr_t tex = texture->nativeHandle();
    if (tex) {
        // Texels the shown part of the texture spans, against the pixels it covers.
        const Rect& r = node.frame.rect;
        const float scale = node.frame.toScreen.uniformScale();
        const float du = std::fabs(uvRect.width), dv = std::fabs(uvRect.height);
        detail::sampleFor(ctx, texture->smooth(), static_cast<int>(texture->width() * du),
                          static_cast<int>(texture->height() * dv),
                          {r.width * scale, r.height * scale});
    }
    detail::fillRect(ctx, node.frame.toScreen, node.frame.rect, tex, uvRect.min(), uvRect.max(),
                     col, 0.0f);
}

}  // namespace wf::ui
