"""The run's feedback: the camera's flight into the run, the coaching prompts, the speed lines
of the boost and the counting HUD numbers; the reward badges of the result screen, the coins that
fly into the counter and the burst of a purchase. Every label sits on a dark pill with an outline, so it reads
on the snow theme's white ground and the volcanic theme's dark one alike."""

import math

import motion
from common import Obj
from ui import ICON, ORANGE, WHITE, YELLOW, fill_node, image, label, node, text

PILL = "#000000C8"


def prompt(parent, name, caption, pos, color=YELLOW, size=54, width=640):
    o = node(parent, name, "center", pos, (width, size * 1.9), active=False)
    image(o, PILL, radius=size * 0.95)
    label(o, "Text", caption, size, "center", (0, 0), (width - 40, size * 1.5), color,
          outline=True)
    motion.pop_in(o, 0.0, 0.35)
    motion.pulse(o, 1.07, 0.35, 0.4)
    return o


def speed_lines(parent):
    """Thin streaks along the screen edges while the boost burns."""
    o = fill_node(parent, "SpeedLines", active=False)
    for i in range(18):
        a = 2 * math.pi * (i + 0.5) / 18
        r = 700 + 120 * (i % 3)
        x, y = r * math.cos(a) * 1.25, r * math.sin(a) * 0.62
        s = node(o, "Line%d" % i, "center", (round(x), round(y)), (260 + 60 * (i % 2), 6))
        s.rotation = (0, 0, round(math.degrees(math.atan2(y, x)), 1))
        image(s, "#FFFFFF58", radius=3)
    motion.pulse(o, 1.05, 0.12, 0.0)
    # Behind the HUD's cards and gauges, just above its top shade.
    parent.children.remove(o)
    parent.children.insert(1, o)
    return o


def run_prompts(hud):
    """The prompts and speed lines of the HUD, and the component that drives them."""
    boost = prompt(hud, "BoostPrompt", "HOLD TO BOOST", (0, 150), ORANGE)
    stall = prompt(hud, "StallPrompt", "KEEP HOLDING GAS", (0, 150), YELLOW)
    lines = speed_lines(hud)
    driver = Obj("RunPrompts", hud)
    driver.comp("RunPrompts", BoostPrompt=boost.ref(), StallPrompt=stall.ref(),
                SpeedLines=lines.ref(), BoostPromptRuns=3)
    return driver


def camera_flight(pivot, cam):
    """The pivot between the chase rig and the camera flies the view from the menu into the
    run."""
    pivot.comp("CameraFlight", View=cam.ref(), Duration=1.1)


def result_badges(result, themes):
    """The NEW BEST badge on the result card and the theme-complete banner above it; a root
    object drives them (the result panel is hidden while the run plays)."""
    # On the distance row, between its caption and the distance that beat the best.
    card = result.find("Card")
    row = card.find("Distance")
    best = node(row, "NewBest", "center", (20, 4), (270, 84), active=False)
    best.rotation = (0, 0, -6)
    image(best, YELLOW, radius=42)
    label(best, "Text", "NEW BEST!", 44, "center", (0, 0), (250, 70), "#3A2600", shadow=False)
    motion.pop_in(best, 0.0, 0.5)
    motion.pulse(best, 1.08, 0.45, 0.6)
    # Over the card's title ribbon, clear of the coin counter the coins fly into.
    banner = node(card, "ThemeComplete", "top", (0, 54), (1000, 134), active=False)
    image(banner, "#1F9D48F8", radius=40)
    text = label(banner, "Text", "THEME COMPLETE", 36, "center", (0, 0), (960, 70), WHITE,
                 outline=True)
    motion.slide_in(banner, motion.UP, 0.0, 300)
    driver = Obj("ResultBadges")
    driver.comp("ResultBadges", NewBest=best.ref(), ThemeComplete=banner.ref(),
                ThemeCompleteText=text.ref("Text"), ThemeNames=[t["title"] for t in themes],
                ShowDelay=0.4, BannerSeconds=4.5)
    return driver


def count_up(label_obj, from_zero=False):
    """A HUD number that counts up to a jump (a flip bonus) instead of jumping."""
    f = {"FromZeroOnEnable": True} if from_zero else {}
    label_obj.comp("CountUpLabel", **f)
    return label_obj


def coin_counter(box, panel=None, fly_from=None, coins=14):
    """The coin box counts changes of the balance with a "+N" / "-N" beside it; with a source,
    coins won fly from it into the box on a layer above the whole panel, and the "+N" goes
    under the box, out of the coins' way (they come in from above)."""
    if fly_from is not None:
        gain = node(box, "Gain", "bottomright", (-20, -4), (300, 60), pivot=(1, 1),
                    active=False)
    else:  # left of the box, clear of the panels below it
        gain = node(box, "Gain", "left", (-16, 0), (260, 60), pivot=(1, 0.5), active=False)
    text(gain, "+0", 46, YELLOW, align=5, outline=True)
    f = {"Icon": box.find("Coin").ref(), "Gain": gain.ref("Text")}
    if fly_from is not None and panel is not None:
        layer = fill_node(panel, "CoinFlight")
        pool = []
        for i in range(coins):
            c = node(layer, "Coin%d" % i, "center", (0, 0), (64, 64), active=False)
            image(c, WHITE, ICON + "coin", preserve=True)
            pool.append(c.ref())
        f["FlyFrom"] = fly_from.ref()
        f["Coins"] = pool
    box.find("Amount").comp("CoinCounter", **f)
    return box


def purchase_burst(panel, sparks=16):
    """Sparks that burst out of whatever the player has just bought, on a layer above the
    panel."""
    layer = fill_node(panel, "PurchaseBurst")
    pool = []
    for i in range(sparks):
        s = node(layer, "Spark%d" % i, "center", (0, 0), (20, 20) if i % 2 else (14, 14),
                 active=False)
        s.rotation = (0, 0, 45)
        image(s, YELLOW if i % 3 else WHITE, radius=6)
        pool.append(s.ref())
    layer.comp("PurchaseBurst", Sparks=pool, Reach=210)
    return layer
