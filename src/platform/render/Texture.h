// Textures: RGBA8 pixels uploaded to the GPU on first use.
//
// Headless runs keep the pixels and the size; nativeHandle() is then 0. With a window the GL
// texture is made lazily by nativeHandle() (on the main thread), so textures may be created
// from decoded downloads at any time, even before the window exists. A texture read from a file
// holds only its size: the file is decoded when the texture is first drawn or its pixels are
// asked for, the CPU copy is dropped once uploaded, and the file is read again when a new GL
// context needs it; a clear texture does the same without a file. Pixels made in code or decoded
// from memory are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace wf::render {

class Texture : public wf::Asset {
public:
    Texture() = default;
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // From RGBA8 pixels, row 0 at the top; null when the size is not positive.
    static std::shared_ptr<Texture> fromPixels(int width, int height, const uint8_t* rgba);
    // From a PNG or JPG file; null (with an error line) when it cannot be read or is no picture.
    // A file whose pixels turn out broken when decoded shows blank, with an error line.
    static std::shared_ptr<Texture> fromFile(const std::string& path);
    // All clear (transparent black), holding no pixels until they are asked for: a picture a
    // camera draws into. Null when the size is not positive.
    static std::shared_ptr<Texture> clear(int width, int height);
    // From PNG or JPG bytes in memory (a downloaded image); null with an error line when bad.
    static std::shared_ptr<Texture> fromEncoded(const uint8_t* data, size_t size);

    // Replaces the pixels (the GPU copy is refreshed on next use). False for a bad size.
    bool setPixels(int width, int height, const uint8_t* rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels (read from the file again when the CPU copy was dropped).
    const std::vector<uint8_t>& pixels() const;
    // False while only the file or the GPU holds the pixels.
    bool pixelsInMemory() const { return !released_; }
    // Bilinear filtering and repeat wrapping (default); false: nearest and clamp.
    void setSmooth(bool smooth);
    bool smooth() const { return smooth_; }

    // GL texture name as an integer (usable as ImTextureID); 0 when headless or empty.
    uintptr_t nativeHandle() const;

private:
    bool reloadPixels() const;

    mutable std::vector<uint8_t> pixels_;
    std::string file_;    // where the pixels came from, when from a file
    bool clear_ = false;  // all clear: made again from nothing
    mutable bool released_ = false;
    mutable bool paramsDirty_ = true;
    int width_ = 0;
    int height_ = 0;
    bool smooth_ = true;
    mutable uint32_t glName_ = 0;
    mutable uint64_t glContext_ = 0;  // context generation the name belongs to
    mutable bool dirty_ = true;
};

}  // namespace wf::render
