/*
 * Builds a one-colour PNG in memory: signature, header chunk, one compressed data chunk and end
 * chunk. A single row is prepared once and fed to zlib for each line of the picture, and the
 * compressed bytes are gathered in a string.
 */
#include "BigPng.h"

#include <zlib.h>

#include <vector>

namespace wf::test {

// Written row by row through zlib, so a 4096 x 4096 picture costs no 64 MB buffer to make.
std::string makeBigFlatPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // PNG stores its integers with the highest byte first.
    auto be32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    };
    std::string out("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data alone, while the checksum covers the type and the data.
    auto chunk = [&](const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        std::string body = type + data;
        out += body;
        be32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string ihdr;
    be32(ihdr, static_cast<uint32_t>(w));
    be32(ihdr, static_cast<uint32_t>(h));
    // The length is given because the zero bytes would otherwise end the string early.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    chunk("IHDR", ihdr);

    std::vector<unsigned char> row(1 + static_cast<size_t>(w) * 4);
    row[0] = 0;  // no filter
    for (size_t i = 1; i < row.size(); i += 4) {
        row[i] = r;
        row[i + 1] = g;
        row[i + 2] = b;
        row[i + 3] = a;
    }
    z_stream z{};
    deflateInit(&z, 9);
    std::string idat;
    unsigned char buf[1 << 16];
    // One pass more than there are rows: the last has no input and tells zlib to finish.
    for (int y = 0; y <= h; ++y) {
        z.next_in = row.data();
        z.avail_in = y < h ? static_cast<uInt>(row.size()) : 0;
        int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        // A full output buffer may mean more is waiting, so deflate runs again until it leaves
        // room.
        do {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            idat.append(reinterpret_cast<char*>(buf), sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IDAT", idat);
    chunk("IEND", "");
    return out;
}

}  // namespace wf::test
