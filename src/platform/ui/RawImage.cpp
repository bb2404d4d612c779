/*
 * Draws a texture's uvRect window stretched over the element's rectangle, coloured by the
 * graphic's draw colour and the node's alpha; with no texture, draw returns before using the
 * handle.
 */
#include "platform/ui/RawImage.h"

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
    detail::fillRect(ctx, node.frame.toScreen, node.frame.rect, texture->nativeHandle(),
                     uvRect.min(), uvRect.max(), col, 0.0f);
}

}  // namespace wf::ui
