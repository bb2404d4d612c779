"""Small pictures drawn from signed distance functions and written as PNG (zlib + struct).
Every picture is a pure function of its parameters, so regenerating gives the same bytes."""

import math
import struct
import zlib


def png_bytes(width, height, rgba):
    """RGBA8 rows from the top, as a PNG file."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def clamp(x, a=0.0, b=1.0):
    return a if x < a else b if x > b else x


def smooth(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hexc(s, a=1.0):
    s = s.lstrip("#")
    return (int(s[0:2], 16) / 255.0, int(s[2:4], 16) / 255.0, int(s[4:6], 16) / 255.0, a)


class Canvas:
    """Premultiplied-free RGBA float canvas; shapes are painted over with coverage."""

    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    def paint(self, sdf, color, aa=1.0, box=None):
        """Paints colour (r, g, b, a) where sdf(x, y) < 0; x, y are pixel centres, y down.
        `color` may be a function (x, y) -> colour."""
        box = box or bbox_of(sdf)
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        fixed = not callable(color)
        for y in range(y0, y1):
            fy = y + 0.5
            row = y * self.w
            for x in range(x0, x1):
                fx = x + 0.5
                d = sdf(fx, fy)
                cov = clamp(0.5 - d / aa)
                if cov <= 0:
                    continue
                c = color if fixed else color(fx, fy)
                a = c[3] * cov
                p = self.px[row + x]
                oa = p[3]
                na = a + oa * (1 - a)
                if na <= 0:
                    continue
                for i in range(3):
                    p[i] = (c[i] * a + p[i] * oa * (1 - a)) / na
                p[3] = na

    def fill(self, fn):
        """Sets every pixel to fn(x, y) (opaque backgrounds)."""
        for y in range(self.h):
            for x in range(self.w):
                self.px[y * self.w + x] = list(fn(x + 0.5, y + 0.5))

    def png(self):
        out = bytearray(self.w * self.h * 4)
        for i, p in enumerate(self.px):
            out[4 * i:4 * i + 4] = bytes(int(clamp(v) * 255 + 0.5) for v in p)
        return png_bytes(self.w, self.h, out)


# ---- distance functions (pixels) ---------------------------------------------------------------
# Each shape carries the box it can cover (x0, y0, x1, y1), so painting visits only those pixels.

INF = 1e9


class Shape:
    def __init__(self, f, bbox=None):
        self.f = f
        self.bbox = bbox

    def __call__(self, x, y):
        return self.f(x, y)


def _grow(b, m=2.0):
    return None if b is None else (b[0] - m, b[1] - m, b[2] + m, b[3] + m)


def bbox_of(f):
    return getattr(f, "bbox", None)


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, _grow((cx - r, cy - r, cx + r, cy + r)))


def ring(cx, cy, r, thickness):
    R = r + thickness
    return Shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - thickness * 0.5,
                 _grow((cx - R, cy - R, cx + R, cy + R)))


def rbox(cx, cy, hw, hh, r=0.0, angle=0.0):
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def f(x, y):
        dx, dy = x - cx, y - cy
        if angle:
            dx, dy = dx * ca + dy * sa, -dx * sa + dy * ca
        qx, qy = abs(dx) - hw + r, abs(dy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    e = math.hypot(hw, hh) if angle else None
    b = (cx - e, cy - e, cx + e, cy + e) if angle else (cx - hw, cy - hh, cx + hw, cy + hh)
    return Shape(f, _grow(b))


def segment(ax, ay, bx, by, r):
    def f(x, y):
        px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
        h = clamp((px * dx + py * dy) / (dx * dx + dy * dy))
        return math.hypot(px - dx * h, py - dy * h) - r
    return Shape(f, _grow((min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r)))


def polygon(pts):
    n = len(pts)

    def f(x, y):
        d = min((x - px) ** 2 + (y - py) ** 2 for px, py in pts)
        s = 1.0
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            h = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
            d = min(d, (wx - ex * h) ** 2 + (wy - ey * h) ** 2)
            c1, c2, c3 = y >= ay, y < by, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                s = -s
        return s * math.sqrt(d)
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return Shape(f, _grow((min(xs), min(ys), max(xs), max(ys))))


def union(*fs):
    bs = [bbox_of(f) for f in fs]
    b = None if any(x is None for x in bs) else (min(x[0] for x in bs), min(x[1] for x in bs),
                                                  max(x[2] for x in bs), max(x[3] for x in bs))
    return Shape(lambda x, y: min(f(x, y) for f in fs), b)


def subtract(a, b):
    return Shape(lambda x, y: max(a(x, y), -b(x, y)), bbox_of(a))


def intersect(a, b):
    ba, bb = bbox_of(a), bbox_of(b)
    box = ba if bb is None else bb if ba is None else (max(ba[0], bb[0]), max(ba[1], bb[1]),
                                                       min(ba[2], bb[2]), min(ba[3], bb[3]))
    return Shape(lambda x, y: max(a(x, y), b(x, y)), box)


def sector(cx, cy, r0, r1, a0, a1):
    """Annular sector between radii r0..r1 and screen angles a0..a1 (degrees, counterclockwise
    from +x, y up on screen)."""
    mid = (a0 + a1) * 0.5
    half = (a1 - a0) * 0.5

    def f(x, y):
        dx, dy = x - cx, cy - y
        rr = math.hypot(dx, dy)
        a = math.degrees(math.atan2(dy, dx))
        da = abs((a - mid + 180) % 360 - 180) - half
        radial = max(r0 - rr, rr - r1)
        ang = da * math.pi / 180 * max(rr, 1)
        return max(radial, ang)
    pts = []
    for a in [a0, a1] + [k * 90 for k in range(-8, 9) if a0 < k * 90 < a1]:
        for r in (r0, r1):
            pts.append((cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a))))
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return Shape(f, _grow((min(xs), min(ys), max(xs), max(ys))))


# ---- value noise -------------------------------------------------------------------------------

def hash2(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def vnoise(x, y, seed, period):
    """Tileable value noise in 0..1 with integer lattice period."""
    ix, iy = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - ix, y - iy
    ux, uy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def h(a, b):
        return hash2(a % period, b % period, seed)
    a = h(ix, iy) + (h(ix + 1, iy) - h(ix, iy)) * ux
    b = h(ix, iy + 1) + (h(ix + 1, iy + 1) - h(ix, iy + 1)) * ux
    return a + (b - a) * uy


def fbm(x, y, seed, period, octaves=3):
    v, amp, tot = 0.0, 1.0, 0.0
    for o in range(octaves):
        v += vnoise(x * (1 << o), y * (1 << o), seed + o, period * (1 << o)) * amp
        tot += amp
        amp *= 0.5
    return v / tot
