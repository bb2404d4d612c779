"""The run's feedback on the HUD: the coaching prompts, the speed lines of the boost, and the
reward badges of the result screen. Every label sits on a dark pill with an outline, so it reads
on the snow theme's white ground and the volcanic theme's dark one alike."""

import math

import motion
from common import Obj
from ui import ORANGE, WHITE, YELLOW, fill_node, image, label, node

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


def result_badges(result, themes):
    """The NEW BEST badge on the result card and the theme-complete banner above it; a root
    object drives them (the result panel is hidden while the run plays)."""
    card = result.find("Card")
    best = node(card, "NewBest", "topright", (-30, -560), (300, 96), active=False)
    best.rotation = (0, 0, -8)
    image(best, YELLOW, radius=48)
    label(best, "Text", "NEW BEST!", 50, "center", (0, 0), (280, 80), "#3A2600", shadow=False)
    motion.pop_in(best, 0.0, 0.5)
    motion.pulse(best, 1.08, 0.45, 0.6)
    banner = node(result, "ThemeComplete", "top", (0, -30), (1500, 110), active=False)
    image(banner, "#1F9D48F0", radius=55)
    text = label(banner, "Text", "THEME COMPLETE", 52, "center", (0, 0), (1440, 80), WHITE,
                 outline=True)
    motion.slide_in(banner, motion.UP, 0.0, 300)
    motion.self_hide(banner, 4.5)
    driver = Obj("ResultBadges")
    driver.comp("ResultBadges", NewBest=best.ref(), ThemeComplete=banner.ref(),
                ThemeCompleteText=text.ref("Text"), ThemeNames=[t["title"] for t in themes],
                ShowDelay=0.4)
    return driver
