#include "platform/net/ImageDecoder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/net/TextSafety.h"

// Kept static so another module that also compiles stb_image cannot clash with us at link time.
// Only the two formats the promotion servers send are compiled in.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS 65536
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace wf::net {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The PNG decoder copies each data chunk into a buffer it has not made yet when the first one
// is empty (a null memcpy). Empty data chunks carry nothing, so they are left out.
bool dropEmptyPngDataChunks(const unsigned char* data, size_t size,
                            std::vector<unsigned char>& out) {
    bool found = false;
    size_t at = sizeof kPngSignature;
    while (at + 12 <= size) {
        uint32_t length = bigEndian32(data + at);
        if (length == 0 && std::equal(data + at + 4, data + at + 8, "IDAT")) {
            found = true;
            break;
        }
        if (length > size - at - 12) break;  // cut off: the decoder reports it
        at += 12 + size_t{length};
    }
    if (!found) return false;
    out.assign(data, data + sizeof kPngSignature);
    at = sizeof kPngSignature;
    while (at + 12 <= size) {
        uint32_t length = bigEndian32(data + at);
        size_t whole = length > size - at - 12 ? size - at : 12 + size_t{length};
        if (!(length == 0 && std::equal(data + at + 4, data + at + 8, "IDAT")))
            out.insert(out.end(), data + at, data + at + whole);
        at += whole;
    }
    out.insert(out.end(), data + at, data + size);
    return true;
}

// Area average: each kept pixel is the mean of the source pixels it covers, weighted by their
// alpha so that transparent pixels do not bleed their colour into the edges. Reads every
// source pixel once, which matters at 4096 x 4096.
void shrink(const uint8_t* src, int w, int h, uint8_t* dst, int ow, int oh) {
    std::vector<int> xs(static_cast<size_t>(ow) + 1);
    for (int i = 0; i <= ow; ++i) xs[i] = static_cast<int>(int64_t{i} * w / ow);
    std::vector<uint64_t> acc(static_cast<size_t>(ow) * 4);
    for (int oy = 0; oy < oh; ++oy) {
        const int y0 = static_cast<int>(int64_t{oy} * h / oh);
        const int y1 = static_cast<int>(int64_t{oy + 1} * h / oh);
        std::fill(acc.begin(), acc.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = src + static_cast<size_t>(y) * w * 4;
            for (int ox = 0; ox < ow; ++ox) {
                uint64_t* a = &acc[static_cast<size_t>(ox) * 4];
                for (int x = xs[ox]; x < xs[ox + 1]; ++x) {
                    const uint8_t* p = row + static_cast<size_t>(x) * 4;
                    a[0] += uint64_t{p[0]} * p[3];
                    a[1] += uint64_t{p[1]} * p[3];
                    a[2] += uint64_t{p[2]} * p[3];
                    a[3] += p[3];
                }
            }
        }
        uint8_t* out = dst + static_cast<size_t>(oy) * ow * 4;
        for (int ox = 0; ox < ow; ++ox) {
            const uint64_t* a = &acc[static_cast<size_t>(ox) * 4];
            const uint64_t n = uint64_t(xs[ox + 1] - xs[ox]) * uint64_t(y1 - y0);
            uint8_t* q = out + static_cast<size_t>(ox) * 4;
            for (int c = 0; c < 3; ++c)
                q[c] = a[3] ? static_cast<uint8_t>((a[c] + a[3] / 2) / a[3]) : 0;
            q[3] = static_cast<uint8_t>((a[3] + n / 2) / n);
        }
    }
}

// The JPEG decoder builds each Huffman table into room for 256 codes without checking the
// counts it reads, so a table that declares more writes past that room. Every place the decoder
// could take for a table definition is checked first, the way it reads one, wherever it lies.
bool jpegHuffmanTablesFit(const unsigned char* data, size_t size) {
    auto byteAt = [&](size_t k) -> unsigned { return k < size ? data[k] : 0; };  // 0 past the end
    for (size_t i = 0; i + 1 < size; ++i) {
        if (data[i] != 0xFF || data[i + 1] != 0xC4) continue;
        size_t at = i + 2;
        long left = static_cast<long>(byteAt(at) << 8 | byteAt(at + 1)) - 2;
        at += 2;
        while (left > 0 && at < size) {
            unsigned q = byteAt(at++);
            if ((q >> 4) > 1 || (q & 15) > 3) break;  // the decoder refuses it itself
            unsigned codes = 0;
            for (int k = 0; k < 16; ++k) codes += byteAt(at++);
            if (codes > 256) return false;
            at += codes;
            left -= 17 + static_cast<long>(codes);
        }
    }
    return true;
}

std::string reason(const char* prefix) {
    const char* why = stbi_failure_reason();
    return std::string(prefix) + (why ? why : "unknown error");
}

}  // namespace

ImageFormat sniffImageFormat(const unsigned char* data, size_t size) {
    if (!data) return ImageFormat::Unknown;
    if (size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data))
        return ImageFormat::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

void fittedSize(int width, int height, const ImageLimits& limits, int& outWidth, int& outHeight) {
    outWidth = width;
    outHeight = height;
    if (limits.fitWidth <= 0 || limits.fitHeight <= 0) return;
    if (width <= limits.fitWidth && height <= limits.fitHeight) return;
    double scale = std::min(static_cast<double>(limits.fitWidth) / width,
                            static_cast<double>(limits.fitHeight) / height);
    outWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, limits.fitWidth);
    outHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, limits.fitHeight);
}

bool decodeImage(const unsigned char* data, size_t size, const ImageLimits& limits, Image& out,
                 std::string& error) {
    out = Image{};
    if (!data || size == 0) {
        error = "empty image data";
        return false;
    }
    if (size > static_cast<size_t>(INT_MAX)) {
        error = "image data too large to decode";
        return false;
    }
    ImageFormat format = sniffImageFormat(data, size);
    if (format == ImageFormat::Unknown) {
        std::string head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 8));
        error = "not a PNG or JPEG picture (starts with \"" + printableText(head) + "\")";
        return false;
    }
    std::vector<unsigned char> cleaned;
    if (format == ImageFormat::Png && dropEmptyPngDataChunks(data, size, cleaned)) {
        data = cleaned.data();
        size = cleaned.size();
    }
    if (format == ImageFormat::Jpeg && !jpegHuffmanTablesFit(data, size)) {
        error = "cannot decode image: corrupt JPEG (a Huffman table declares more than 256 codes)";
        return false;
    }
    int w = 0, h = 0, comp = 0;
    int len = static_cast<int>(size);
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        error = reason("cannot decode image: ");
        return false;
    }
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight) {
        error = "image " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the limit of " +
                std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight);
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) {
        error = reason("cannot decode image: ");
        return false;
    }
    int fw = w, fh = h;
    fittedSize(w, h, limits, fw, fh);
    out.sourceWidth = w;
    out.sourceHeight = h;
    if (fw == w && fh == h) {
        out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    } else {
        out.pixels.resize(static_cast<size_t>(fw) * static_cast<size_t>(fh) * 4);
        shrink(pixels, w, h, out.pixels.data(), fw, fh);
    }
    stbi_image_free(pixels);
    out.width = fw;
    out.height = fh;
    return true;
}

}  // namespace wf::net
