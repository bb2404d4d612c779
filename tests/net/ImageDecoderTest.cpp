/*
 * Checks decodeImage from encoded bytes to finished RGBA pixels: which formats it takes, what it
 * leaves behind when it refuses, and how it shrinks a picture to fit a box. Pictures are made in
 * memory with known colours, go through the local decode helper, and are compared by size and by
 * single pixels. Pixel (x, y) starts at (y * width + x) * 4 in the buffer. JPEG and scaled colours
 * get a small tolerance.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestImages.h"
#include "platform/net/ImageDecoder.h"

using wf::net::decodeImage;
using wf::net::Image;
using wf::net::ImageLimits;

namespace {
// Passes pointer and length, so zero bytes inside the string reach the decoder too.
bool decode(const std::string& bytes, Image& out, std::string& error,
            const ImageLimits& limits = {}) {
    return decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), limits,
                       out, error);
}
}  // namespace

TEST(ImageDecoderTest, DecodesPngAndJpegToRgba) {
    Image img;
    std::string error;
    ASSERT_TRUE(decode(wf::test::makePng(4, 3), img, error)) << error;
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img.height, 3);
    ASSERT_EQ(img.pixels.size(), 4u * 3u * 4u);
    const uint8_t* p = &img.pixels[(2 * 4 + 3) * 4];  // pixel (3, 2)
    EXPECT_EQ(p[0], 120);
    EXPECT_EQ(p[1], 80);
    EXPECT_EQ(p[2], 200);
    EXPECT_EQ(p[3], 255);

    // The same Image is used again, so the exact buffer size also shows that the new picture
    // replaces the old one. JPEG is lossy, hence the tolerance of 6, and has no alpha, so alpha
    // must come out as 255.
    ASSERT_TRUE(decode(wf::test::makeFlatJpeg(16, 8, 250, 10, 10), img, error)) << error;
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.height, 8);
    ASSERT_EQ(img.pixels.size(), 16u * 8u * 4u);
    EXPECT_NEAR(img.pixels[0], 250, 6);
    EXPECT_NEAR(img.pixels[1], 10, 6);
    EXPECT_EQ(img.pixels[3], 255);
}

// Bytes from a hostile server: only PNG and JPEG are decoded; everything else, cut-off
// pictures and headers that promise more than they hold end as an error, never a crash.
TEST(ImageDecoderTest, RefusesOtherFormatsAndBrokenPictures) {
    const std::string png = wf::test::makePng(8, 8);
    const std::string jpeg = wf::test::makeFlatJpeg(8, 8, 1, 2, 3);
    std::string bigTable = jpeg;
    // FF C4 marks a Huffman table segment. Two marker bytes, two length bytes and one table id
    // byte precede the 16 code counts, so these start at offset 5. The segment length stays as it
    // was, so the counts promise far more than follows.
    size_t dht = bigTable.find("\xFF\xC4");
    EXPECT_NE(dht, std::string::npos);
    bigTable.replace(dht + 5, 16, std::string(16, '\xFF'));  // 16 x 255 codes in one table
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"jpeg huffman table of 4080 codes", bigTable},
        // A few bytes that claim a 4096x4096 picture of 16-bit samples.
        {"16-bit pnm header", std::string("P6\n4096 4096\n65535\n") + "\x01\x02\x03\x04"},
        {"8-bit pnm", std::string("P6\n2 2\n255\n") + std::string(12, '\x7f')},
        {"gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + std::string(20, '\0')},
        {"bmp", std::string("BM") + std::string(60, '\0')},
        {"psd", std::string("8BPS\x00\x01", 6) + std::string(40, '\0')},
        {"hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4096 +X 4096\n"},
        {"tga-like",
         std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00\x10\x20\x00",
                     18)},
        {"empty", ""},
        {"png signature only", png.substr(0, 8)},
        {"truncated png", png.substr(0, png.size() / 2)},
        {"jpeg signature only", jpeg.substr(0, 3)},
        {"truncated jpeg", jpeg.substr(0, jpeg.size() / 3)},
        {"text", "definitely not a picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img;
        img.width = 9;  // a failure leaves no stale picture behind
        std::string error;
        EXPECT_FALSE(decode(c.bytes, img, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(img.empty());
        EXPECT_TRUE(img.pixels.empty());
    }
}

// An empty data chunk ahead of the real one is legal PNG; it once made the decoder copy into a
// null buffer.
TEST(ImageDecoderTest, EmptyDataChunkIsSkipped) {
    std::string png = wf::test::makePng(4, 3);
    size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so an empty one takes
    // 12 bytes. find() gives the position of the type, so the insertion point lies 4 bytes
    // earlier, at the length field of the real chunk.
    const std::string empty("\x00\x00\x00\x00IDAT\x35\xaf\x06\x1e", 12);
    png.insert(idat - 4, empty);
    Image img;
    std::string error;
    ASSERT_TRUE(decode(png, img, error)) << error;
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img.pixels[(2 * 4 + 3) * 4], 120);
}

TEST(ImageDecoderTest, LargePicturesAreScaledDownToFitKeepingTheirShape) {
    struct Case {
        int w, h, fitW, fitH, outW, outH;
    };
    // For 300x900 into 100x100 the height decides: the scale is 1/9, and a width of 33.3 becomes
    // 33. 5000x3 would end up 0.6 high, but comes out as 1. Pictures that already fit are not
    // enlarged, and a box of 0x0 means no scaling.
    for (Case c :
         {Case{4096, 4096, 1024, 1024, 1024, 1024}, Case{4096, 1024, 1024, 1024, 1024, 256},
          Case{1000, 1000, 1024, 1024, 1000, 1000}, Case{300, 900, 100, 100, 33, 100},
          Case{5000, 3, 1024, 1024, 1024, 1}, Case{64, 64, 0, 0, 64, 64}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        int w = 0, h = 0;
        wf::net::fittedSize(c.w, c.h, ImageLimits{8192, 8192, c.fitW, c.fitH}, w, h);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }

    Image img;
    std::string error;
    ASSERT_TRUE(decode(wf::test::makeFlatPng(2048, 512, 200, 40, 90, 128), img, error,
                       ImageLimits{4096, 4096, 256, 256}))
        << error;
    EXPECT_EQ(img.width, 256);
    EXPECT_EQ(img.height, 64);
    EXPECT_EQ(img.sourceWidth, 2048);
    EXPECT_EQ(img.sourceHeight, 512);
    ASSERT_EQ(img.pixels.size(), 256u * 64u * 4u);
    // The centre pixel, row 32 and column 128. Red stays near 200 at alpha 128, so colours are not
    // multiplied by alpha; otherwise it would be about 100.
    const uint8_t* mid = &img.pixels[(32 * 256 + 128) * 4];
    EXPECT_NEAR(mid[0], 200, 2);
    EXPECT_NEAR(mid[1], 40, 2);
    EXPECT_NEAR(mid[2], 90, 2);
    EXPECT_NEAR(mid[3], 128, 2);

    // JPEG pictures come out of the decoder already reduced where a power of two allows.
    struct Jpeg {
        int w, h, fit, outW, outH;
    };
    // 2048x1024 into 256 is an exact factor of 8. 1500x1000 into 1024 is a factor of about 1.46,
    // which no power of two gives, and its height of 682.7 rounds to 683. The source size must
    // still be that of the encoded picture, however it was reduced.
    for (Jpeg c : {Jpeg{2048, 1024, 256, 256, 128}, Jpeg{1500, 1000, 1024, 1024, 683},
                   Jpeg{640, 480, 1024, 640, 480}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_TRUE(decode(wf::test::makeFlatJpeg(c.w, c.h, 30, 140, 220), img, error,
                           ImageLimits{4096, 4096, c.fit, c.fit}))
            << error;
        EXPECT_EQ(img.width, c.outW);
        EXPECT_EQ(img.height, c.outH);
        EXPECT_EQ(img.sourceWidth, c.w);
        EXPECT_EQ(img.sourceHeight, c.h);
        ASSERT_EQ(img.pixels.size(), size_t(c.outW) * c.outH * 4);
        const uint8_t* p = &img.pixels[(size_t(c.outH / 2) * c.outW + c.outW / 2) * 4];
        EXPECT_NEAR(p[0], 30, 6);
        EXPECT_NEAR(p[1], 140, 6);
        EXPECT_NEAR(p[2], 220, 6);
        EXPECT_EQ(p[3], 255);
    }
}
