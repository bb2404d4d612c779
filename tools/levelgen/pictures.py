"""The game's generated pictures: UI icons, dial, gauge and wheel graphics, the five theme
pictures and the small tiling textures of the world."""

import math

from raster import (Canvas, circle, clamp, fbm, hash2, hexc, intersect, mix, polygon, rbox, ring,
                    sector, segment, smooth, subtract, union, vnoise)

WHITE = (1, 1, 1, 1)


# ---- icons (white on transparent, tinted by the UI) -------------------------------------------

def _icon(sdf, size=96, color=WHITE):
    c = Canvas(size, size)
    c.paint(sdf, color)
    return c


def icon_play():
    return _icon(polygon([(32, 20), (32, 76), (78, 48)]))


def icon_chevron(right=True):
    s = 1 if right else -1
    cx = 48
    return _icon(union(segment(cx - 12 * s, 22, cx + 12 * s, 48, 8),
                       segment(cx + 12 * s, 48, cx - 12 * s, 74, 8)))


def icon_back():
    return _icon(union(segment(24, 48, 74, 48, 7), segment(24, 48, 44, 28, 7),
                       segment(24, 48, 44, 68, 7)))


def icon_close():
    return _icon(union(segment(26, 26, 70, 70, 8), segment(70, 26, 26, 70, 8)))


def icon_check():
    return _icon(union(segment(22, 50, 40, 68, 8), segment(40, 68, 74, 30, 8)))


def icon_lock():
    shackle = intersect(ring(48, 40, 18, 9), lambda x, y: y - 44)
    legs = union(rbox(30, 44, 4.5, 8), rbox(66, 44, 4.5, 8))
    body = rbox(48, 62, 28, 22, 6)
    hole = union(circle(48, 58, 6), rbox(48, 68, 3, 8))
    return _icon(union(shackle, legs, subtract(body, hole)))


def icon_gear():
    teeth = [rbox(48, 48, 7, 40, 2, angle=a) for a in range(0, 180, 45)]
    wheel = union(circle(48, 48, 28), *teeth)
    return _icon(subtract(wheel, circle(48, 48, 12)))


def icon_wrench():
    handle = segment(26, 72, 58, 40, 8)
    head = subtract(circle(64, 32, 18), union(circle(74, 22, 10), rbox(74, 22, 6, 6, angle=45)))
    return _icon(union(handle, head))


def icon_mountains():
    return _icon(union(polygon([(10, 78), (38, 30), (62, 78)]),
                       polygon([(40, 78), (64, 42), (88, 78)]), circle(72, 24, 9)))


def icon_video():
    return _icon(union(rbox(40, 48, 26, 20, 6), polygon([(62, 48), (86, 30), (86, 66)])))


def icon_speaker(on=True):
    spk = polygon([(16, 38), (32, 38), (52, 20), (52, 76), (32, 58), (16, 58)])
    if on:
        waves = union(intersect(ring(52, 48, 16, 6), lambda x, y: 58 - x),
                      intersect(ring(52, 48, 30, 6), lambda x, y: 60 - x))
        waves = intersect(waves, lambda x, y: max(abs(y - 48) - 30, 56 - x))
        return _icon(union(spk, waves))
    return _icon(union(spk, segment(62, 36, 84, 60, 5), segment(84, 36, 62, 60, 5)))


def icon_shield():
    return _icon(subtract(polygon([(48, 12), (80, 24), (76, 56), (48, 84), (20, 56), (16, 24)]),
                          polygon([(48, 26), (66, 33), (63, 54), (48, 70)])))


def _star_pts(cx, cy, r0, r1, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r0 if i % 2 == 0 else r1
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def icon_star():
    return _icon(polygon(_star_pts(48, 52, 40, 17)))


def icon_bolt():
    return _icon(polygon([(56, 8), (22, 54), (44, 54), (36, 88), (74, 38), (52, 38), (62, 8)]))


def icon_flame():
    outer = union(circle(48, 60, 24), polygon([(26, 56), (48, 8), (70, 56)]))
    inner = union(circle(48, 66, 11), polygon([(38, 64), (48, 38), (58, 64)]))
    return _icon(subtract(outer, inner))


def icon_retry():
    arc = sector(48, 50, 19, 33, 100, 380)
    px, py = 48 + 26 * math.cos(math.radians(20)), 50 - 26 * math.sin(math.radians(20))
    tx, ty = -math.sin(math.radians(20)), -math.cos(math.radians(20))
    nx, ny = -ty, tx
    head = polygon([(px + tx * 18, py + ty * 18), (px + nx * 15 - tx * 2, py + ny * 15 - ty * 2),
                    (px - nx * 15 - tx * 2, py - ny * 15 - ty * 2)])
    return _icon(union(arc, head))


def icon_gift():
    box = rbox(48, 60, 30, 22, 3)
    lid = rbox(48, 36, 34, 8, 3)
    ribbon_cut = union(rbox(48, 60, 5, 23), rbox(48, 36, 5, 9))
    bows = union(ring(38, 22, 8, 6), ring(58, 22, 8, 6))
    return _icon(union(subtract(union(box, lid), ribbon_cut), bows))


def icon_tap():
    return _icon(union(circle(48, 48, 12), ring(48, 48, 26, 5), ring(48, 48, 40, 3)))


def icon_pedal():
    body = rbox(48, 48, 26, 40, 10)
    grooves = union(*[rbox(48, 24 + 12 * i, 18, 2.5, 1) for i in range(5)])
    return _icon(subtract(body, grooves))


def icon_car():
    body = union(rbox(48, 56, 40, 12, 6), rbox(46, 40, 22, 10, 6))
    wheels = union(circle(26, 68, 11), circle(70, 68, 11))
    return _icon(union(subtract(body, union(circle(26, 68, 13), circle(70, 68, 13))),
                       subtract(wheels, union(circle(26, 68, 4), circle(70, 68, 4)))))


def icon_plane():
    # Side on, nose to the right: the way the progress bar's marker travels.
    body = union(rbox(50, 50, 30, 9, 8), polygon([(10, 46), (30, 42), (30, 58), (12, 54)]))
    fin = polygon([(10, 48), (14, 26), (24, 26), (34, 46)])
    wing = polygon([(40, 56), (64, 56), (58, 70), (44, 70)])
    propeller = union(rbox(88, 50, 3, 22, 3), circle(82, 50, 6))
    window = rbox(60, 46, 7, 3, 2)
    return _icon(subtract(union(body, fin, wing, propeller), window))


def icon_steering():
    rim = ring(48, 48, 38, 7)
    spokes = union(segment(14, 48, 82, 48, 5), segment(48, 48, 48, 84, 5))
    hub = circle(48, 48, 11)
    return _icon(union(rim, intersect(spokes, circle(48, 48, 38)), hub))


def icon_disc():
    return _icon(circle(48, 48, 46))


def icon_coin():
    c = Canvas(96, 96)
    c.paint(circle(48, 48, 44), hexc("#B9770E"))
    c.paint(circle(48, 46, 42), hexc("#F5B800"))
    c.paint(circle(48, 46, 32), hexc("#FFD54A"))
    c.paint(ring(48, 46, 32, 3), hexc("#D99A00"))
    c.paint(polygon(_star_pts(48, 48, 20, 8.5)), hexc("#E8A200"))
    c.paint(intersect(circle(48, 46, 40), circle(36, 30, 16)), (1, 1, 1, 0.35))
    return c


def icon_flag():
    c = Canvas(96, 96)
    c.paint(segment(22, 12, 22, 88, 4), hexc("#E0E0E0"))
    cell = 10

    def col(x, y):
        return (1, 1, 1, 1) if (int((x - 26) // cell) + int((y - 14) // cell)) % 2 == 0 \
            else (0.1, 0.1, 0.12, 1)
    c.paint(rbox(51, 34, 25, 20, 2), col)
    return c


ICONS = {
    "play": icon_play, "arrow_right": lambda: icon_chevron(True),
    "arrow_left": lambda: icon_chevron(False), "back": icon_back, "close": icon_close,
    "check": icon_check, "lock": icon_lock, "gear": icon_gear, "wrench": icon_wrench,
    "mountains": icon_mountains, "video": icon_video, "speaker_on": lambda: icon_speaker(True),
    "speaker_off": lambda: icon_speaker(False), "shield": icon_shield, "star": icon_star,
    "bolt": icon_bolt, "flame": icon_flame, "retry": icon_retry, "gift": icon_gift,
    "tap": icon_tap, "pedal": icon_pedal, "car": icon_car, "plane": icon_plane,
    "steering": icon_steering, "disc": icon_disc, "coin": icon_coin, "flag": icon_flag,
}


def icon_pause():
    return _icon(union(rbox(34, 48, 9, 27, 3), rbox(62, 48, 9, 27, 3)))


ICONS["pause"] = icon_pause


def icon_expand():
    # Four corner brackets: full screen.
    parts = []
    for cx, cy, sx, sy in ((20, 20, 1, 1), (76, 20, -1, 1), (20, 76, 1, -1), (76, 76, -1, -1)):
        parts.append(rbox(cx + sx * 9, cy, 13, 5, 2))
        parts.append(rbox(cx, cy + sy * 9, 5, 13, 2))
    return _icon(union(*parts))


ICONS["expand"] = icon_expand


def app_icon():
    """The desktop's icon of the game: a pickup flying off a ramp on an orange tile."""
    s = 256
    c = Canvas(s, s)
    c.paint(rbox(128, 128, 118, 118, 52), hexc("#C94A0C"))
    c.paint(rbox(128, 122, 114, 112, 48), hexc("#FF8A1C"))
    c.paint(intersect(rbox(128, 122, 114, 112, 48), circle(60, 40, 120)), (1, 1, 1, 0.16))
    # The ramp, and the flame of the boost behind the pickup.
    c.paint(intersect(polygon([(10, 240), (246, 240), (246, 190)]), rbox(128, 122, 114, 112, 48)),
            hexc("#5A2A08", 0.55))
    c.paint(polygon([(40, 150), (86, 128), (84, 168)]), hexc("#FFD54A"))
    c.paint(polygon([(58, 148), (88, 136), (86, 160)]), hexc("#FFF3C0"))
    body = union(rbox(142, 146, 58, 20, 10), rbox(136, 118, 32, 16, 10))
    wheels = union(circle(108, 170, 17), circle(176, 170, 17))
    cut = union(circle(108, 170, 20), circle(176, 170, 20))
    c.paint(subtract(body, cut), WHITE)
    c.paint(subtract(wheels, union(circle(108, 170, 6), circle(176, 170, 6))), hexc("#1A2238"))
    c.paint(rbox(144, 118, 14, 8, 4), hexc("#2F8CF0"))
    return c


# ---- HUD and result graphics --------------------------------------------------------------------

def dial_angle(frac):
    """Screen angle (degrees from +x, counterclockwise) of the speedometer needle at `frac` of
    its range: the needle sweeps 275 degrees clockwise from the lower left."""
    return 227.5 - 275.0 * frac


def dial():
    s = 320
    c = Canvas(s, s)
    cx = cy = s / 2
    c.paint(circle(cx, cy, 156), (0.05, 0.06, 0.09, 0.82))
    c.paint(ring(cx, cy, 152, 4), (1, 1, 1, 0.35))
    a0, a1 = dial_angle(1.0), dial_angle(0.0)
    c.paint(sector(cx, cy, 118, 134, a0, a1), (1, 1, 1, 0.14))
    red0 = dial_angle(200 / 260.0)
    c.paint(sector(cx, cy, 118, 134, a0, red0), hexc("#FF3B30", 0.85))
    for i in range(27):
        f = i / 26.0
        a = math.radians(dial_angle(f))
        major = i % 4 == 0
        r0, r1 = (104 if major else 112), 136
        x0, y0 = cx + r0 * math.cos(a), cy - r0 * math.sin(a)
        x1, y1 = cx + r1 * math.cos(a), cy - r1 * math.sin(a)
        c.paint(segment(x0, y0, x1, y1, 3.2 if major else 1.6), (1, 1, 1, 0.9 if major else 0.55))
    c.paint(circle(cx, cy, 16), (0.85, 0.87, 0.9, 1))
    return c


def needle():
    c = Canvas(32, 160)
    c.paint(polygon([(16, 4), (22, 150), (10, 150)]), hexc("#FF4D2E"))
    c.paint(polygon([(16, 4), (18, 140), (14, 140)]), (1, 0.85, 0.7, 0.6))
    return c


def gauge_ring():
    c = Canvas(200, 200)
    c.paint(ring(100, 100, 84, 22), WHITE)
    return c


def gauge_back():
    c = Canvas(200, 200)
    c.paint(circle(100, 100, 98), (0.05, 0.06, 0.09, 0.8))
    c.paint(ring(100, 100, 84, 22), (1, 1, 1, 0.14))
    return c


# The free-coins wheel: the pin's angle from straight up (counterclockwise positive) picks the
# multiplier; sector a0..a1 are those angles.
WHEEL_SECTORS = [(2, 60, 90, "#3FA9F5"), (3, 25, 60, "#7ED321"), (4, -25, 25, "#F5A623"),
                 (5, -60, -25, "#E94B8A"), (6, -90, -60, "#9B59F6")]


def wheel():
    w, h = 640, 340
    c = Canvas(w, h)
    cx, cy = w / 2, h - 20
    c.paint(sector(cx, cy, 0, 316, 0, 180), (0.08, 0.08, 0.12, 0.9))
    for _, a0, a1, col in WHEEL_SECTORS:
        c.paint(sector(cx, cy, 60, 300, 90 + a0 + 0.6, 90 + a1 - 0.6), hexc(col))
        c.paint(sector(cx, cy, 240, 300, 90 + a0 + 0.6, 90 + a1 - 0.6), (1, 1, 1, 0.18))
    c.paint(ring(cx, cy, 308, 8), hexc("#FFD54A"))
    c.paint(circle(cx, cy, 44), hexc("#FFD54A"))
    c.paint(circle(cx, cy, 30), hexc("#B9770E"))
    return c


def pin():
    c = Canvas(48, 300)
    c.paint(polygon([(24, 6), (38, 280), (10, 280)]), (1, 1, 1, 1))
    c.paint(polygon([(24, 16), (30, 270), (18, 270)]), hexc("#FF3B30"))
    return c


def glow():
    c = Canvas(128, 128)
    c.fill(lambda x, y: (1, 1, 1, clamp(1 - math.hypot(x - 64, y - 64) / 64) ** 2))
    return c


def confetti():
    c = Canvas(32, 32)
    c.paint(rbox(16, 16, 10, 6, 1.5, angle=20), WHITE)
    return c


def soft_dot():
    c = Canvas(64, 64)
    c.fill(lambda x, y: (1, 1, 1, smooth(1.0, 0.0, math.hypot(x - 32, y - 32) / 32)))
    return c


UI_GRAPHICS = {
    "dial": dial, "needle": needle, "gauge_ring": gauge_ring, "gauge_back": gauge_back,
    "wheel": wheel, "pin": pin, "glow": glow,
}

EFFECT_GRAPHICS = {"confetti": confetti, "softdot": soft_dot}


# ---- theme pictures ------------------------------------------------------------------------------

PIC_W, PIC_H = 384, 216


def _sky(top, bottom, horizon):
    def f(x, y):
        t = clamp(y / horizon)
        return mix(top, bottom, t)
    return f


def _ridge(seed, base, amp, freq, y, x):
    return base - amp * (fbm(x * freq, 0.5, seed, 64, 3) - 0.5) * 2


def _picture(theme):
    c = Canvas(PIC_W, PIC_H)
    n = theme
    if n == 1:      # desert canyon
        c.fill(_sky(hexc("#4A8FD9"), hexc("#F7C98B"), 140))
        c.paint(circle(300, 62, 26), hexc("#FFF3C4"))
        c.paint(circle(300, 62, 38), (1, 0.95, 0.75, 0.25))
        for (x0, x1, top, col) in [(-10, 90, 70, "#B5532E"), (70, 150, 96, "#C96A3A"),
                                   (230, 330, 84, "#A84A2A"), (310, 400, 60, "#B5532E")]:
            c.paint(rbox((x0 + x1) / 2, (top + 170) / 2, (x1 - x0) / 2, (170 - top) / 2, 4),
                    hexc(col))
            c.paint(rbox((x0 + x1) / 2, top + 6, (x1 - x0) / 2 - 2, 3), (1, 0.85, 0.6, 0.35))
        c.paint(lambda x, y: (140 + 8 * math.sin(x * 0.03)) - y, hexc("#E9B872"), )
        c.paint(lambda x, y: (170 + 6 * math.sin(x * 0.05 + 1)) - y, hexc("#D9A15E"))
        for cx in (52, 330):
            c.paint(union(rbox(cx, 160, 4, 22, 3), rbox(cx - 9, 152, 3, 8, 2),
                          rbox(cx + 9, 148, 3, 9, 2), rbox(cx - 6, 146, 6, 2.5, 2),
                          rbox(cx + 6, 141, 6, 2.5, 2)), hexc("#3F7D3A"))
    elif n == 2:    # snowy mountain
        c.fill(_sky(hexc("#6FA8DC"), hexc("#E4F1FB"), 150))
        for seed, base, amp, col in [(3, 86, 40, "#8FA9C7"), (5, 112, 34, "#6E89AA")]:
            c.paint(lambda x, y, s=seed, b=base, a=amp: y - _ridge(s, b, a, 0.02, y, x),
                    hexc(col))
        for px, py, w in [(110, 40, 70), (270, 56, 80)]:
            c.paint(polygon([(px - w, 150), (px, py), (px + w, 150)]), hexc("#5D7694"))
            c.paint(intersect(polygon([(px - w, 150), (px, py), (px + w, 150)]),
                              lambda x, y, py=py: y - (py + 34 + 6 * math.sin(x * 0.2))),
                    hexc("#F4F8FC"))
        c.paint(lambda x, y: (156 + 5 * math.sin(x * 0.04)) - y, hexc("#F2F7FB"))
        for tx in (30, 62, 330, 356):
            c.paint(polygon([(tx, 126), (tx - 14, 170), (tx + 14, 170)]), hexc("#2F5D46"))
        c.paint(lambda x, y: 186 - y, hexc("#DCE8F2"))
    elif n == 3:    # city / industrial
        c.fill(_sky(hexc("#2B2F5E"), hexc("#F08A4B"), 160))
        for i in range(14):
            bw = 18 + (i * 37) % 22
            bx = i * 28 + (i * 13) % 9
            bh = 50 + (i * 53) % 80
            c.paint(rbox(bx, 170 - bh / 2, bw / 2, bh / 2), hexc("#1E2138"))
            for wy in range(int(170 - bh + 8), 165, 9):
                for wx in range(int(bx - bw / 2 + 4), int(bx + bw / 2 - 3), 7):
                    if (wx * 7 + wy * 3 + i) % 5 < 2:
                        c.paint(rbox(wx, wy, 1.6, 2.2), hexc("#FFD27A"))
        c.paint(rbox(300, 90, 7, 60), hexc("#2A2D48"))
        c.paint(circle(300, 28, 10), (0.8, 0.8, 0.85, 0.35))
        c.paint(lambda x, y: 170 - y, hexc("#34364A"))
        c.paint(lambda x, y: max(y - 196, 186 - y, (abs((x % 48) - 24) - 10)), hexc("#F6D365"))
    elif n == 4:    # volcanic
        c.fill(_sky(hexc("#1C0B0B"), hexc("#B8401E"), 150))
        c.paint(polygon([(90, 160), (176, 58), (212, 58), (300, 160)]), hexc("#2A1A18"))
        c.paint(polygon([(176, 58), (212, 58), (200, 76), (186, 72)]), hexc("#FF7A1A"))
        c.paint(circle(194, 40, 26), (1, 0.5, 0.1, 0.25))
        for k in range(5):
            c.paint(circle(186 + k * 5, 30 - k * 9, 10 + k * 4), (0.2, 0.16, 0.16, 0.55))
        c.paint(lambda x, y: (150 + 10 * math.sin(x * 0.03)) - y, hexc("#1B1211"))
        c.paint(lambda x, y: abs(y - (186 + 12 * math.sin(x * 0.04))) - 4 - 2 * math.sin(x * 0.3),
                hexc("#FF6A00"))
        c.paint(lambda x, y: abs(x - 196 - 10 * math.sin(y * 0.1)) - 3 - (y - 76) * 0.02
                if 76 < y < 150 else 9, hexc("#FF8C1A"))
    else:           # neon night
        c.fill(_sky(hexc("#07051A"), hexc("#3A0E5A"), 130))
        for i in range(40):
            sx, sy = hash2(i, 1, 5) * PIC_W, hash2(i, 2, 5) * 110
            c.paint(circle(sx, sy, 0.9 + (i % 3) * 0.4), (1, 1, 1, 0.8))
        sun = circle(192, 112, 56)
        c.paint(sun, lambda x, y: mix(hexc("#FFE259"), hexc("#FF2E97"), clamp((y - 56) / 100)))
        for k in range(6):
            c.paint(intersect(sun, rbox(192, 118 + k * 8, 60, 1 + k * 0.5)), hexc("#3A0E5A"))
        c.paint(lambda x, y: 130 - y, hexc("#0C0620"))
        for k in range(-12, 13):
            x0 = 192 + k * 16
            c.paint(segment(192 + k * 4, 130, x0 + k * 30, 230, 0.9), hexc("#FF2EC4", 0.9))
        for j in range(8):
            yy = 130 + (j * j) * 1.5 + j * 3
            c.paint(rbox(192, yy, 200, 0.7), hexc("#2EF3FF", 0.9))
    # A ramp and a flying car: every theme is the same game.
    c.paint(polygon([(0, 216), (0, 150), (70, 196), (92, 190), (96, 216)]), (0.05, 0.05, 0.07, 0.75))
    car = union(rbox(150, 118, 15, 5, 2.5, angle=-14), rbox(147, 111, 8, 4, 2.5, angle=-14))
    c.paint(car, (0.07, 0.07, 0.09, 0.9))
    c.paint(union(circle(139, 125, 4.2), circle(163, 119, 4.2)), (0.07, 0.07, 0.09, 0.9))
    return c


def theme_picture(theme):
    return _picture(theme)


# ---- world textures (greyscale or coloured; materials tint them) --------------------------------

def tex_noise(seed, base, var, size=128, period=8):
    c = Canvas(size, size)

    def f(x, y):
        n = fbm(x / size * period, y / size * period, seed, period, 4)
        v = base + (n - 0.5) * var
        return (v, v, v, 1)
    c.fill(f)
    return c


def tex_sand():
    c = Canvas(128, 128)

    def f(x, y):
        n = fbm(x / 16, y / 16, 11, 8, 4)
        ripple = 0.5 + 0.5 * math.sin((y + 6 * math.sin(x / 128 * 2 * math.pi * 2)) / 128 * 2
                                      * math.pi * 6)
        v = 0.82 + (n - 0.5) * 0.22 + ripple * 0.08
        return (v, v * 0.97, v * 0.92, 1)
    c.fill(f)
    return c


def tex_snow():
    c = Canvas(128, 128)

    def f(x, y):
        n = fbm(x / 16, y / 16, 21, 8, 4)
        v = 0.9 + (n - 0.5) * 0.14
        return (v * 0.97, v * 0.99, v, 1)
    c.fill(f)
    return c


def tex_asphalt():
    c = Canvas(128, 128)

    def f(x, y):
        n = fbm(x / 8, y / 8, 31, 16, 3)
        speck = 0.08 if vnoise(x * 0.9, y * 0.9, 33, 116) > 0.93 else 0.0
        v = 0.42 + (n - 0.5) * 0.16 + speck
        return (v, v, v * 1.03, 1)
    c.fill(f)
    return c


def tex_rock():
    c = Canvas(128, 128)

    def f(x, y):
        n = fbm(x / 16, y / 16, 41, 8, 5)
        crack = abs(fbm(x / 32, y / 32, 43, 4, 3) - 0.5)
        v = 0.35 + (n - 0.5) * 0.35
        glow = smooth(0.03, 0.0, crack)
        return (v + glow * 0.9, v * 0.85 + glow * 0.35, v * 0.8, 1)
    c.fill(f)
    return c


def tex_grid():
    c = Canvas(128, 128)

    def f(x, y):
        gx = min(x % 32, 32 - x % 32)
        gy = min(y % 32, 32 - y % 32)
        d = min(gx, gy)
        line = smooth(2.5, 0.5, d)
        major = smooth(3.0, 0.8, min(min(x, 128 - x), min(y, 128 - y)))
        v = max(line * 0.7, major)
        return (0.05 + v * 0.95, 0.04 + v * 0.96, 0.12 + v * 0.88, 1)
    c.fill(f)
    return c


def tex_ramp():
    c = Canvas(128, 128)

    def f(x, y):
        n = fbm(x / 8, y / 8, 51, 16, 3)
        v = 0.55 + (n - 0.5) * 0.12
        edge = x < 10 or x > 118
        dash = 60 < x < 68 and (y % 64) < 36
        if edge:
            return (0.95, 0.78, 0.12, 1) if ((x + y) // 12) % 2 == 0 else (0.12, 0.12, 0.12, 1)
        if dash:
            return (0.95, 0.95, 0.92, 1)
        return (v, v, v, 1)
    c.fill(f)
    return c


def tex_crate():
    c = Canvas(128, 128)

    def f(x, y):
        plank = int(y // 32)
        n = fbm(x / 32 * 4, y / 4, 61 + plank, 16, 3)
        grain = 0.5 + 0.5 * math.sin(x * 0.35 + n * 6)
        v = 0.62 + (n - 0.5) * 0.25 + grain * 0.08
        if y % 32 < 2:
            v *= 0.45
        frame = x < 12 or x > 116 or y < 12 or y > 116
        diag = abs((x - y)) < 9
        if frame or diag:
            v = 0.5 + (n - 0.5) * 0.2
        return (v * 1.0, v * 0.74, v * 0.46, 1)
    c.fill(f)
    return c


def tex_brick():
    c = Canvas(128, 64)

    def f(x, y):
        row = int(y // 16)
        off = 16 if row % 2 else 0
        bx = (x + off) % 32
        mortar = y % 16 < 2 or bx < 2
        n = fbm(x / 8, y / 8, 71 + row, 16, 3)
        if mortar:
            return (0.78, 0.76, 0.72, 1)
        v = 0.7 + (n - 0.5) * 0.25 + ((int((x + off) // 32) * 7 + row * 3) % 5) * 0.03
        return (v, v, v, 1)
    c.fill(f)
    return c


def tex_stripes():
    c = Canvas(64, 64)
    c.fill(lambda x, y: (0.98, 0.78, 0.1, 1) if ((x + y) // 16) % 2 == 0 else (0.1, 0.1, 0.1, 1))
    return c


def tex_checker():
    c = Canvas(64, 64)
    c.fill(lambda x, y: (1, 1, 1, 1) if (int(x // 16) + int(y // 16)) % 2 == 0
           else (0.08, 0.08, 0.08, 1))
    return c


def tex_windows():
    c = Canvas(64, 128)

    def f(x, y):
        cx, cy = x % 16, y % 16
        win = 3 < cx < 13 and 3 < cy < 12
        lit = hash_lit(int(x // 16), int(y // 16))
        if win:
            return (1.0, 0.86, 0.5, 1) if lit else (0.16, 0.2, 0.28, 1)
        n = vnoise(x / 4, y / 4, 81, 16)
        v = 0.5 + (n - 0.5) * 0.1
        return (v, v, v * 1.02, 1)
    c.fill(f)
    return c


def hash_lit(i, j):
    return ((i * 73856093) ^ (j * 19349663)) % 7 < 3


def tex_metal():
    c = Canvas(64, 64)

    def f(x, y):
        n = vnoise(x / 2, y / 16, 91, 32)
        rib = 0.1 if (y % 21) < 3 else 0.0
        v = 0.6 + (n - 0.5) * 0.15 + rib
        return (v, v, v, 1)
    c.fill(f)
    return c


WORLD_TEXTURES = {
    "sand": tex_sand, "snow": tex_snow, "asphalt": tex_asphalt, "rock": tex_rock,
    "grid": tex_grid, "ramp": tex_ramp, "crate": tex_crate, "brick": tex_brick,
    "stripes": tex_stripes, "checker": tex_checker, "windows": tex_windows, "metal": tex_metal,
}
