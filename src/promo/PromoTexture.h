// Downloaded promotion pictures as textures for the raw-image elements that show them.
//
// The picture stays the network layer's (its pixels count towards the download budget); the
// texture made from it is kept while the picture lives, so showing the same picture again (the
// menu ad after a reload, a more-games image coming round again) copies no pixels.
//
//   img->texture = promo::textureOf(AdManager::instance->MenuAdTexture);
#pragma once

#include <memory>

#include "platform/net/Image.h"
#include "platform/render/Texture.h"

namespace wf::promo {

// Null for no picture or an empty one.
std::shared_ptr<render::Texture> textureOf(const std::shared_ptr<const net::Image>& picture);

}  // namespace wf::promo
