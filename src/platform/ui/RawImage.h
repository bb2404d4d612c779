// A texture shown as it is (a downloaded picture), with a texture-coordinate window.
#pragma once

#include <memory>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace wf::ui {

class RawImage : public Graphic {
    WF_COMPONENT(RawImage)
public:
    // None: nothing is drawn (an empty picture area), but the element still catches the pointer.
    std::shared_ptr<render::Texture> texture;
    // Window of the texture shown, in 0..1 texture coordinates with y up.
    Rect uvRect{0, 0, 1, 1};

    void visitFields(FieldVisitor& v) override;
    void draw(detail::DrawContext& ctx, const detail::Node& node) override;
};

}  // namespace wf::ui
