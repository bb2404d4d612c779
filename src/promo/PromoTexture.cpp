#include "promo/PromoTexture.h"

#include <vector>

namespace wf::promo {

namespace {
struct Entry {
    std::weak_ptr<const net::Image> picture;
    std::shared_ptr<render::Texture> texture;
};
// At most a dozen promotion pictures exist in a run (menu ad, exit ad, ten more-games images).
std::vector<Entry>& cache() {
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

std::shared_ptr<render::Texture> textureOf(const std::shared_ptr<const net::Image>& picture) {
    if (!picture || picture->empty()) return nullptr;
    auto& entries = cache();
    std::erase_if(entries, [](const Entry& e) { return e.picture.expired(); });
    for (const Entry& e : entries)
        if (e.picture.lock() == picture) return e.texture;
    auto tex = render::Texture::fromPixels(picture->width, picture->height, picture->pixels.data());
    if (tex) entries.push_back({picture, tex});
    return tex;
}

}  // namespace wf::promo
