#!/usr/bin/env python3
"""Writes the small sample pictures the sample documents name (images/*.png).

Plain standard library: each picture is a two-colour diagonal stripe pattern, different per
file, so a menu ad, an exit ad and each more-games tile are easy to tell apart on screen.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

PICTURES = {
    "menu_ad.png": (128, 64, (230, 90, 40), (250, 200, 60)),
    "exit_ad.png": (128, 64, (40, 110, 220), (120, 200, 250)),
    "mg1.png": (64, 64, (60, 170, 80), (170, 230, 120)),
    "mg2.png": (64, 64, (150, 60, 170), (220, 150, 230)),
    "mg3.png": (64, 64, (200, 50, 60), (240, 160, 160)),
}


def png(width, height, a, b):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            c = a if ((x + y) // 8) % 2 == 0 else b
            rows.extend((c[0], c[1], c[2], 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    out = os.path.join(HERE, "images")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, a, b) in PICTURES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(w, h, a, b))
        print("wrote images/" + name)


if __name__ == "__main__":
    main()
