/*
 * Turns the bytes of a PNG or JPEG picture into tightly packed RGBA no larger than the fit limits.
 * decodeImage picks the decoder by signature, and each decoder checks the size in the header
 * against the limits before it allocates pixels. A PNG comes out at full size; a JPEG may come out
 * already reduced, though never below the size that fittedSize gives. shrink relies on that, since
 * it can only reduce, and it runs only when the decoded size differs from the kept one.
 */
#include "platform/net/ImageDecoder.h"

// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/net/TextSafety.h"

namespace wf::net {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Area average: each kept pixel is the mean of the source pixels it covers, weighted by their
// alpha so that transparent pixels do not bleed their colour into the edges. Reads every
// source pixel once, which matters at 4096 x 4096.
void shrink(const uint8_t* src, int w, int h, uint8_t* dst, int ow, int oh) {
    // Column ox covers source columns xs[ox] up to but not including xs[ox + 1]; going from 10 to
    // 4 columns gives the bounds 0, 2, 5, 7, 10. Neighbours share a bound, so no source column is
    // skipped or counted twice. This needs ow <= w and oh <= h, or a cell could be empty and n
    // below would be zero.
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
            // The colour is divided by the summed alpha, the alpha by the pixel count n, both
            // rounded to nearest. An opaque 200 beside a fully transparent pixel gives (51000 +
            // 127) / 255 = 200 with alpha (255 + 1) / 2 = 128. Where the covered pixels are all
            // transparent, the colour becomes 0 to avoid dividing by zero.
            for (int c = 0; c < 3; ++c)
                q[c] = a[3] ? static_cast<uint8_t>((a[c] + a[3] / 2) / a[3]) : 0;
            q[3] = static_cast<uint8_t>((a[3] + n / 2) / n);
        }
    }
}

// Carries both sizes because a JPEG may be decoded below its sent size, while the kept size must
// be worked out from the sent one.
struct Decoded {
    int sourceWidth = 0, sourceHeight = 0;  // as sent
    int width = 0, height = 0;              // as decoded
    std::string error;
};

std::string tooLarge(int w, int h, const ImageLimits& limits) {
    return "image " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the limit of " +
           std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight);
}

bool fitsLimits(int w, int h, const ImageLimits& limits) {
    return w > 0 && h > 0 && w <= limits.maxWidth && h <= limits.maxHeight;
}

// libpng's reader for whole pictures, which converts every PNG kind to 8-bit RGBA.
bool decodePng(const unsigned char* data, size_t size, const ImageLimits& limits,
               std::vector<uint8_t>& pixels, Decoded& d) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng refuses the structure unless the version is set and its opaque pointer is null, which
    // the memset sees to.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        d.error = std::string("cannot decode image: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // The header's sizes are unsigned 32-bit; capping them at INT_MAX keeps the cast from turning
    // a huge width negative.
    d.width = d.sourceWidth = static_cast<int>(std::min<png_uint_32>(image.width, INT_MAX));
    d.height = d.sourceHeight = static_cast<int>(std::min<png_uint_32>(image.height, INT_MAX));
    if (!fitsLimits(d.width, d.height, limits)) {
        d.error = tooLarge(d.width, d.height, limits);
        png_image_free(&image);
        return false;
    }
    // PNG_IMAGE_SIZE works from the format, so this must come first.
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, the layout shrink and Image expect. On success
    // this call also frees libpng's state, so only the failure paths free it here.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        d.error = std::string("cannot decode image: ") + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// libjpeg reports errors by jumping back here; nothing with a destructor lives in between.
struct JpegErrors {
    // Has to stay the first member: jpegFail casts the pointer libjpeg holds to this field back to
    // the whole JpegErrors.
    jpeg_error_mgr mgr;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return, so this stores the message in the caller's
// JpegErrors and jumps to the setjmp in decodeJpeg, which reports it and releases the decoder.
[[noreturn]] void jpegFail(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->back, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// The decoder scales by 1/2, 1/4 or 1/8 while it decodes, so a large picture never needs its
// full size in memory: the smallest scale that still covers the kept size is taken.
bool decodeJpeg(const unsigned char* data, size_t size, const ImageLimits& limits,
                std::vector<uint8_t>& pixels, Decoded& d) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpegFail;
    errors.mgr.emit_message = jpegQuiet;  // warnings about damaged data: decode what is there
    errors.message[0] = 0;
    if (setjmp(errors.back)) {
        d.error = std::string("cannot decode image: ") + errors.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    d.sourceWidth = static_cast<int>(std::min<JDIMENSION>(info.image_width, INT_MAX));
    d.sourceHeight = static_cast<int>(std::min<JDIMENSION>(info.image_height, INT_MAX));
    if (!fitsLimits(d.sourceWidth, d.sourceHeight, limits)) {
        d.error = tooLarge(d.sourceWidth, d.sourceHeight, limits);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // libjpeg has no conversion from CMYK to RGB; refusing here gives a clearer message than its
    // own error at the start of decompression.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        d.error = "cannot decode image: CMYK JPEG pictures are not supported";
        jpeg_destroy_decompress(&info);
        return false;
    }
    int fw = 0, fh = 0;
    fittedSize(d.sourceWidth, d.sourceHeight, limits, fw, fh);
    unsigned denom = 1;
    // A 4000x3000 picture with a fit of 1024x1024 is kept at 1024x768. Half size, 2000x1500, still
    // covers that, but a quarter is only 1000 wide, so denom stays 2 and shrink does the rest.
    while (denom < 8 && d.sourceWidth / static_cast<int>(denom * 2) >= fw &&
           d.sourceHeight / static_cast<int>(denom * 2) >= fh)
        denom *= 2;
    // jpeg_read_header fills in default settings, so these have to be set after it and before
    // jpeg_start_decompress, which settles output_width and output_height.
    info.scale_num = 1;
    info.scale_denom = denom;
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t stride = size_t{info.output_width} * 4;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    d.width = static_cast<int>(info.output_width);
    d.height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return true;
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
    // A fit limit of zero or less on either side turns scaling down off.
    if (limits.fitWidth <= 0 || limits.fitHeight <= 0) return;
    if (width <= limits.fitWidth && height <= limits.fitHeight) return;
    double scale = std::min(static_cast<double>(limits.fitWidth) / width,
                            static_cast<double>(limits.fitHeight) / height);
    // One scale for both sides keeps the shape. The lower clamp saves very thin pictures: 4096x1
    // at a fit of 1024 scales to a height of 0.25, which rounds to 0 and is raised to 1.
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
    ImageFormat format = sniffImageFormat(data, size);
    if (format == ImageFormat::Unknown) {
        std::string head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 8));
        error = "not a PNG or JPEG picture (starts with \"" + printableText(head) + "\")";
        return false;
    }
    std::vector<uint8_t> pixels;
    Decoded d;
    bool ok = format == ImageFormat::Png ? decodePng(data, size, limits, pixels, d)
                                         : decodeJpeg(data, size, limits, pixels, d);
    if (!ok) {
        error = printableText(d.error);
        return false;
    }
    // A JPEG may already have come out at a fraction of its size; the kept size is the one the
    // picture as sent fits to.
    int fw = 0, fh = 0;
    fittedSize(d.sourceWidth, d.sourceHeight, limits, fw, fh);
    if (fw == d.width && fh == d.height) {
        out.pixels = std::move(pixels);
    } else {
        out.pixels.resize(static_cast<size_t>(fw) * static_cast<size_t>(fh) * 4);
        shrink(pixels.data(), d.width, d.height, out.pixels.data(), fw, fh);
    }
    out.width = fw;
    out.height = fh;
    out.sourceWidth = d.sourceWidth;
    out.sourceHeight = d.sourceHeight;
    return true;
}

}  // namespace wf::net
