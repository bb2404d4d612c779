#include "platform/render/Texture.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include "platform/core/Log.h"
#include "platform/data/LocalFile.h"
#include "platform/render/detail/GlContext.h"

namespace wf::render {

namespace {
// Decoded pictures larger than this are refused: a hostile download must not exhaust memory.
constexpr int kMaxSide = 8192;

std::shared_ptr<Texture> fromDecoded(unsigned char* data, int w, int h, const std::string& what) {
    if (!data) {
        log::error("texture: cannot decode " + what + ": " +
                   (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        return nullptr;
    }
    std::shared_ptr<Texture> t;
    if (w > kMaxSide || h > kMaxSide) {
        log::error("texture: " + what + " is too large (" + std::to_string(w) + "x" +
                   std::to_string(h) + ")");
    } else {
        t = Texture::fromPixels(w, h, data);
    }
    stbi_image_free(data);
    return t;
}
}  // namespace

Texture::~Texture() {
    detail::releaseGpu(detail::GpuKind::Texture, glName_, glContext_);
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, const uint8_t* rgba) {
    auto t = std::make_shared<Texture>();
    if (!t->setPixels(width, height, rgba)) return nullptr;
    return t;
}

std::shared_ptr<Texture> Texture::fromFile(const std::string& path) {
    files::ReadResult file = files::read(path, files::kImageFile);
    if (!file) {
        log::error("texture: " + file.error);
        return nullptr;
    }
    // Only the size now: many pictures a scene names are never shown in a run (other themes,
    // closed pages), and the pixels of those that are live on the GPU once drawn.
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(file.bytes.data()),
                               static_cast<int>(file.bytes.size()), &w, &h, &n)) {
        log::error("texture: cannot decode " + path + ": " +
                   (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        log::error("texture: " + path + " is too large (" + std::to_string(w) + "x" +
                   std::to_string(h) + ")");
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->width_ = w;
    t->height_ = h;
    t->file_ = path;
    t->released_ = true;
    t->setAssetPath(path);
    return t;
}

std::shared_ptr<Texture> Texture::clear(int width, int height) {
    auto t = std::make_shared<Texture>();
    if (!t->setPixels(width, height, nullptr)) return nullptr;
    std::vector<uint8_t>().swap(t->pixels_);
    t->clear_ = true;
    t->released_ = true;
    return t;
}

std::shared_ptr<Texture> Texture::fromEncoded(const uint8_t* data, size_t size) {
    if (!data || size == 0 || size > 0x7fffffff) {
        log::error("texture: empty or oversized image data");
        return nullptr;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    return fromDecoded(px, w, h, "image data");
}

bool Texture::setPixels(int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        log::error("texture: bad size " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    width_ = width;
    height_ = height;
    size_t n = static_cast<size_t>(width) * height * 4;
    if (rgba)
        pixels_.assign(rgba, rgba + n);
    else
        pixels_.assign(n, 255);
    file_.clear();  // the file no longer holds these pixels
    clear_ = false;
    released_ = false;
    dirty_ = true;
    return true;
}

bool Texture::reloadPixels() const {
    if (clear_) {
        pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
        released_ = false;
        return true;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(file_.c_str(), &w, &h, &n, 4);
    if (!data || w != width_ || h != height_) {
        log::error("texture: cannot decode " + file_ + "; it shows blank");
        if (data) stbi_image_free(data);
        pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
    } else {
        pixels_.assign(data, data + static_cast<size_t>(w) * h * 4);
        stbi_image_free(data);
    }
    released_ = false;
    return true;
}

const std::vector<uint8_t>& Texture::pixels() const {
    if (released_) reloadPixels();
    return pixels_;
}

void Texture::setSmooth(bool smooth) {
    if (smooth_ != smooth) paramsDirty_ = true;
    smooth_ = smooth;
}

uintptr_t Texture::nativeHandle() const {
    uint64_t live = detail::liveContext();
    if (live == 0 || width_ == 0 || !detail::onRenderThread()) return 0;
    if (glContext_ != live) {  // never uploaded, or made in a context that is gone
        glName_ = 0;
        dirty_ = true;
    }
    if (glName_ == 0) {
        GLuint n = 0;
        glGenTextures(1, &n);
        glName_ = n;
        glContext_ = live;
    } else if ((dirty_ || paramsDirty_) && !glIsTexture(glName_)) {
        // Deleted behind our back: binding it fails and the upload would land in whatever
        // texture is bound. Refuse it; the next use makes a fresh one.
        log::error("texture: GL texture " + std::to_string(glName_) +
                   " no longer exists; nothing uploaded into it, a new one is made on next use");
        glName_ = 0;
        dirty_ = true;
        return 0;
    }
    if (dirty_) {
        if (released_) reloadPixels();
        glBindTexture(GL_TEXTURE_2D, glName_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels_.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        paramsDirty_ = true;
        dirty_ = false;
        // The GPU has them now; a file (or nothing, for a clear one) can give them back when
        // they are needed again.
        if (!file_.empty() || clear_) {
            std::vector<uint8_t>().swap(pixels_);
            released_ = true;
        }
    }
    if (paramsDirty_) {
        glBindTexture(GL_TEXTURE_2D, glName_);
        // The scene samples through its own samplers; these are the UI's and the particles'.
        // One mip level, the finest that is at most halved on screen (a bias of half a level
        // turns the rounding into a floor), bilinear within it: software GL then reads four
        // texels a pixel instead of eight, and pictures drawn at about their size (most of
        // the HUD's) stay sharp.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        smooth_ ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, smooth_ ? -0.5f : 0.0f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth_ ? GL_LINEAR : GL_NEAREST);
        GLint wrap = smooth_ ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (smooth_) glGenerateMipmap(GL_TEXTURE_2D);
        paramsDirty_ = false;
    }
    return glName_;
}

}  // namespace wf::render
