#!/usr/bin/env python3
"""Writes the sample pictures the sample documents name (images/*.png): the menu ad and the
exit ad as 2:1 banners of two made-up games of the studio, and three square more-games tiles.

Drawn with the level generator's small raster library (standard library only), so the same
script always writes the same bytes. Takes some seconds.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "levelgen"))

from raster import (Canvas, circle, clamp, hexc, mix, polygon, rbox, ring, segment,  # noqa: E402
                    subtract, union)


def vertical(c, top, bottom):
    t0, t1 = hexc(top), hexc(bottom)
    c.fill(lambda x, y: mix(t0, t1, y / c.h))


def star(cx, cy, r0, r1):
    pts = []
    for i in range(10):
        a = math.radians(-90 + 36 * i)
        r = r1 if i % 2 == 0 else r0
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def cloud(cx, cy, s):
    return union(circle(cx, cy, 26 * s), circle(cx + 30 * s, cy - 12 * s, 32 * s),
                 circle(cx + 62 * s, cy, 24 * s), rbox(cx + 30 * s, cy + 10 * s, 44 * s, 14 * s,
                                                        12 * s))


def sky_hopper(w=640, h=320):
    """The menu ad: a little plane hopping over clouds at sunset, with a rating."""
    c = Canvas(w, h)
    vertical(c, "#3A7BD5", "#FFB36B")
    c.paint(circle(w * 0.78, h * 0.62, 70), hexc("#FFE08A", 0.9))
    for cx, cy, s in ((70, 90, 1.0), (400, 60, 0.8), (250, 200, 1.2), (520, 230, 0.9)):
        c.paint(cloud(cx, cy, s), hexc("#FFFFFF", 0.85))
    c.paint(polygon([(0, h), (0, h * 0.8), (w * 0.3, h * 0.7), (w * 0.6, h * 0.84),
                     (w, h * 0.74), (w, h)]), hexc("#2E8B57"))
    # The plane: fuselage, wings, tail, propeller.
    px, py = w * 0.42, h * 0.42
    c.paint(rbox(px, py, 90, 22, 20, angle=-8), hexc("#F0463C"))
    c.paint(polygon([(px - 20, py - 6), (px + 30, py - 8), (px + 5, py - 70), (px - 25, py - 66)]),
            hexc("#FFC928"))
    c.paint(polygon([(px - 70, py - 4), (px - 95, py - 50), (px - 78, py - 50), (px - 50, py - 8)]),
            hexc("#FFC928"))
    c.paint(circle(px + 40, py - 10, 11), hexc("#BDE3FF"))
    c.paint(rbox(px + 96, py - 12, 5, 32, 3, angle=-8), hexc("#333333"))
    for i in range(5):
        c.paint(star(40 + i * 46, h - 36, 9, 20), hexc("#FFD54A"))
    return c


def tile_rush(w=640, h=320):
    """The exit ad: a board of bright rounded tiles."""
    c = Canvas(w, h)
    vertical(c, "#5B2A86", "#1E1B4B")
    colours = ["#FF6B6B", "#FFD93D", "#6BCB77", "#4D96FF", "#C77DFF"]
    for j in range(4):
        for i in range(8):
            k = (i * 3 + j * 5) % len(colours)
            x, y = 90 + i * 66, 60 + j * 66
            c.paint(rbox(x, y + 4, 28, 28, 9), hexc("#000000", 0.35))
            c.paint(rbox(x, y, 28, 28, 9), hexc(colours[k]))
            c.paint(rbox(x - 6, y - 10, 14, 6, 3), hexc("#FFFFFF", 0.35))
    c.paint(star(w * 0.5, h * 0.5, 30, 64), hexc("#FFFFFF", 0.92))
    c.paint(star(w * 0.5, h * 0.5, 22, 48), hexc("#FFC928"))
    return c


def tile(top, bottom, shape, colour, size=256):
    c = Canvas(size, size)
    t0, t1 = hexc(top), hexc(bottom)
    c.fill(lambda x, y: mix(t0, t1, y / size))
    c.paint(ring(size / 2, size / 2, size * 0.36, 10), hexc("#FFFFFF", 0.25))
    c.paint(shape(size), hexc(colour))
    return c


def ball(s):
    return subtract(circle(s / 2, s / 2, s * 0.28), union(segment(s * 0.2, s * 0.5, s * 0.8, s * 0.5, 5),
                                                          ring(s / 2, s / 2, s * 0.14, 3)))


def rocket(s):
    body = polygon([(s * 0.5, s * 0.18), (s * 0.62, s * 0.45), (s * 0.62, s * 0.72),
                    (s * 0.38, s * 0.72), (s * 0.38, s * 0.45)])
    fins = union(polygon([(s * 0.38, s * 0.58), (s * 0.26, s * 0.8), (s * 0.38, s * 0.72)]),
                 polygon([(s * 0.62, s * 0.58), (s * 0.74, s * 0.8), (s * 0.62, s * 0.72)]))
    return subtract(union(body, fins), circle(s * 0.5, s * 0.45, s * 0.06))


def gem(s):
    return polygon([(s * 0.3, s * 0.38), (s * 0.42, s * 0.26), (s * 0.58, s * 0.26),
                    (s * 0.7, s * 0.38), (s * 0.5, s * 0.76)])


PICTURES = {
    "menu_ad.png": sky_hopper,
    "exit_ad.png": tile_rush,
    "mg1.png": lambda: tile("#34C759", "#1B7F3A", ball, "#FFFFFF"),
    "mg2.png": lambda: tile("#8E5CF7", "#4B2A9B", rocket, "#FFC928"),
    "mg3.png": lambda: tile("#F0463C", "#9B1F1A", gem, "#BDE3FF"),
}


def main():
    out = os.path.join(HERE, "images")
    os.makedirs(out, exist_ok=True)
    for name, make in PICTURES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(make().png())
        print("wrote images/" + name)


if __name__ == "__main__":
    main()
