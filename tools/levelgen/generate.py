#!/usr/bin/env python3
"""Writes the five level scenes ("Theme1".."Theme5") and everything they use: materials,
animator controllers, pictures, obstacle, prop and effect templates.

    python3 tools/levelgen/generate.py [--out ASSETS_DIR]

Writes into the project's assets/ unless --out names another folder (tools/check.py levelgen
regenerates into a temporary one and compares). Deterministic: the same sources give the same files byte for byte. Files of the generated
folders that the generator no longer writes are removed."""

import os
import sys

sys.dont_write_bytecode = True  # keep the tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import anim  # noqa: E402
import common  # noqa: E402
import pictures  # noqa: E402
import promo_ui  # noqa: E402
import vehicles  # noqa: E402
import materials  # noqa: E402
import templates  # noqa: E402
from scene import Level  # noqa: E402
from themes import THEMES  # noqa: E402

# Folders that hold nothing but generated files.
OWNED = ["resources/Textures", "resources/Animations", "resources/Materials/World",
         "resources/Materials/FX"] + ["resources/Materials/Theme%d" % t["n"] for t in THEMES] + \
        ["templates/Props", "templates/UI"]
EXTRA = ["templates/Effects/Blast.json", "templates/Effects/Fire.json",
         "templates/Vehicles/Stuntplane.json"] + \
        ["scenes/Theme%d.json" % t["n"] for t in THEMES]

written = set()


def track_writes():
    original = common.write_text

    def write_text(rel, text):
        path = original(rel, text)
        written.add(os.path.normpath(path))
        return path
    common.write_text = write_text
    # Modules that imported write_json keep calling through common.write_text.


def picture(rel, canvas):
    common.write_text("resources/" + rel + ".png", canvas.png())


def pictures_all():
    for name, fn in sorted(list(pictures.ICONS.items()) + list(promo_ui.ICONS.items())):
        picture("Textures/Icons/" + name, fn())
    for name, fn in sorted(pictures.UI_GRAPHICS.items()):
        picture("Textures/UI/" + name, fn())
    for name, fn in sorted(pictures.EFFECT_GRAPHICS.items()):
        picture("Textures/FX/" + name, fn())
    for name, fn in sorted(pictures.WORLD_TEXTURES.items()):
        picture("Textures/World/" + name, fn())
    for t in THEMES:
        picture("Textures/Themes/Theme%d" % t["n"], pictures.theme_picture(t["n"]))
    picture("Textures/AppIcon", pictures.app_icon())


def animations():
    a = "resources/Animations/"
    common.write_json(a + "Panel.json", anim.panel())
    common.write_json(a + "PanelFade.json", anim.panel(offset=(0, 0, 0), length=0.3))
    common.write_json(a + "Popup.json", anim.popup())
    common.write_json(a + "BonusPop.json", anim.bonus_pop())
    common.write_json(a + "Pulse.json", anim.pulse())
    common.write_json(a + "HintBob.json", anim.hint_bob())
    common.write_json(a + "Pin.json", anim.pin())
    common.write_json(a + "FlagWave.json", anim.flag_wave())


def clean():
    removed = 0
    for folder in OWNED:
        base = os.path.join(common.ASSETS, folder)
        for dirpath, _, files in os.walk(base):
            for f in files:
                p = os.path.normpath(os.path.join(dirpath, f))
                if p not in written:
                    os.remove(p)
                    removed += 1
    return removed


def main():
    args = sys.argv[1:]
    if args[:1] == ["--out"] and len(args) == 2:
        common.ASSETS = os.path.abspath(args[1])
    elif args:
        sys.exit("usage: generate.py [--out ASSETS_DIR]")
    track_writes()
    pictures_all()
    animations()
    vehicles.templates()
    promo_ui.templates()
    shared = materials.shared_materials()
    effects = templates.effect_templates(shared)
    for t in THEMES:
        level = Level(t, THEMES, shared, effects)
        roots = level.build()
        path = common.write_json("scenes/Theme%d.json" % t["n"], common.scene_file(roots))
        tr = level.track
        print("Theme%d %-15s obstacles %3d  ramp %3d m  lip z %5.1f  finish %3d m  %6.1f kB" % (
            t["n"], t["title"], level.obstacle_count, t["ramp_length"], tr.lip[2],
            t["finish"], os.path.getsize(path) / 1024.0))
    removed = clean()
    if removed:
        print("removed %d stale generated files" % removed)


if __name__ == "__main__":
    main()
