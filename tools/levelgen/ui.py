"""UI building blocks on the 1920x1080 reference canvas: rectangles with anchors, images, texts,
buttons wired to named operations."""

from common import Obj

WHITE = "#FFFFFF"
MUTED = "#B8C2DE"
PANEL = "#0E1424E0"
CARD = "#1A2238F2"
CARD2 = "#242E4AF2"
GREEN = "#34C759"
BLUE = "#2F8CF0"
ORANGE = "#FF9F1C"
PURPLE = "#8E5CF7"
RED = "#F0463C"
YELLOW = "#FFC928"
GREY = "#4A5370"
DARK = "#0A0E18"

ANCHORS = {
    "center": (0.5, 0.5), "top": (0.5, 1), "bottom": (0.5, 0), "left": (0, 0.5),
    "right": (1, 0.5), "topleft": (0, 1), "topright": (1, 1), "bottomleft": (0, 0),
    "bottomright": (1, 0),
}

ICON = "Textures/Icons/"
# A banner takes the bottom of the window on most screens: 90 pixels of a 1080-pixel-high one,
# which the canvas's scaling makes up to about 108 units on a 5:4 screen. What a screen anchors
# to its bottom edge stands at least this high.
BANNER_CLEAR = 112
UIG = "Textures/UI/"


def rect(o, anchor="center", pos=(0, 0), size=(100, 100), pivot=None):
    a = ANCHORS[anchor] if isinstance(anchor, str) else anchor
    f = {"anchorMin": list(a), "anchorMax": list(a)}
    p = pivot if pivot is not None else a
    if tuple(p) != (0.5, 0.5):
        f["pivot"] = list(p)
    if any(pos):
        f["anchoredPosition"] = list(pos)
    f["sizeDelta"] = list(size)
    o.comp("RectTransform", **f)
    return o


def stretch(o, left=0, right=0, bottom=0, top=0):
    f = {"anchorMin": [0, 0], "anchorMax": [1, 1]}
    if left != right or bottom != top:
        f["anchoredPosition"] = [(left - right) / 2.0, (bottom - top) / 2.0]
    f["sizeDelta"] = [-(left + right), -(bottom + top)]
    o.comp("RectTransform", **f)
    return o


def node(parent, name, anchor="center", pos=(0, 0), size=(100, 100), pivot=None, active=True):
    o = Obj(name, parent, active=active)
    return rect(o, anchor, pos, size, pivot)


def edge_band(parent, name, edge, thickness):
    """A strip along one edge of the parent ("top", "bottom", "left" or "right"), as long as
    that edge on every window shape: a fixed length leaves the ends of a wider or taller
    window bare."""
    o = Obj(name, parent)
    a0, a1, pivot, size = {"top": ((0, 1), (1, 1), (0.5, 1), (0, thickness)),
                           "bottom": ((0, 0), (1, 0), (0.5, 0), (0, thickness)),
                           "left": ((0, 0), (0, 1), (0, 0.5), (thickness, 0)),
                           "right": ((1, 0), (1, 1), (1, 0.5), (thickness, 0))}[edge]
    o.comp("RectTransform", anchorMin=list(a0), anchorMax=list(a1), pivot=list(pivot),
           sizeDelta=list(size))
    return o


def fill_node(parent, name, active=True, **margins):
    o = Obj(name, parent, active=active)
    return stretch(o, **margins)


CLEAR_EDGES = {"bottom": 1, "top": 2, "left": 3, "right": 4}


def image(o, color=WHITE, sprite=None, radius=0, raycast=False, fill=None, origin=0,
          amount=1.0, clockwise=True, preserve=False, clear=None):
    """`clear` names the edge toward which the image turns clear (a shade in vertex colours)."""
    f = {"color": color, "raycastTarget": raycast}
    if sprite:
        f["sprite"] = sprite
    if radius:
        f["cornerRadius"] = radius
    if fill is not None:
        f["fillMethod"] = fill
        f["fillAmount"] = amount
        f["fillOrigin"] = origin
        if not clockwise:
            f["fillClockwise"] = False
    if preserve:
        f["preserveAspect"] = True
    if clear:
        f["clearToward"] = CLEAR_EDGES[clear]
    o.comp("Image", **f)
    return o


def text(o, s, size=36, color=WHITE, bold=True, align=4, shadow=True, outline=False, wrap=False):
    f = {"text": s, "fontSize": size, "color": color, "bold": bold, "alignment": align}
    if not wrap:
        f["wrap"] = False
    if shadow:
        f["shadow"] = True
        f["shadowColor"] = "#00000090"
        f["shadowDistance"] = [2, -3]
    if outline:
        f["outline"] = True
        f["outlineColor"] = "#000000B0"
        f["outlineDistance"] = [2, -2]
    o.comp("Text", **f)
    return o


def label(parent, name, s, size=36, anchor="center", pos=(0, 0), box=None, color=WHITE,
          align=4, bold=True, shadow=True, outline=False, wrap=False, active=True):
    box = box or (max(60, len(s) * size * 0.62 + 20), size * 1.5)
    o = node(parent, name, anchor, pos, box, active=active)
    return text(o, s, size, color, bold, align, shadow, outline, wrap)


def icon(parent, name, sprite, size=64, anchor="center", pos=(0, 0), color=WHITE, active=True):
    o = node(parent, name, anchor, pos, (size, size), active=active)
    return image(o, color, ICON + sprite, preserve=True)


def call(target, method, argument="", component="C_GameManager"):
    c = {"target": target.ref(), "component": component, "method": method}
    if argument != "":
        c["argument"] = str(argument)
    return c


def button(parent, name, calls, anchor="center", pos=(0, 0), size=(360, 110), color=BLUE,
           caption=None, caption_size=44, icon_name=None, icon_size=64, radius=None,
           active=True, purchase=False, interactable=True, caption_color=WHITE, shine=True):
    """A rounded button; the caption and icon are children. Returns the button object."""
    o = node(parent, name, anchor, pos, size, active=active)
    image(o, color, radius=radius if radius is not None else min(size) * 0.28, raycast=True)
    f = {"onClick": calls, "colors": {"normalColor": "#FFFFFF", "highlightedColor": "#F0F0F0",
                                      "pressedColor": "#B8B8B8", "disabledColor": "#8A8A8A90"}}
    if not interactable:
        f["interactable"] = False
    o.comp("Button", **f)
    if purchase:
        o.comp("C_ButtonSound")
    # A lighter top half gives the button some depth.
    if shine:
        hl = fill_node(o, "Shine", top=0, bottom=size[1] * 0.5, left=6, right=6)
        image(hl, "#FFFFFF22", radius=min(size) * 0.22)
    if icon_name and caption:
        ic = node(o, "Icon", "left", (26, 0), (icon_size, icon_size), pivot=(0, 0.5))
        image(ic, WHITE, ICON + icon_name, preserve=True)
        lab = fill_node(o, "Caption", left=icon_size + 30, right=14)
        text(lab, caption, caption_size, caption_color)
    elif icon_name:
        ic = node(o, "Icon", "center", (0, 0), (icon_size, icon_size))
        image(ic, WHITE, ICON + icon_name, preserve=True)
    elif caption:
        lab = fill_node(o, "Caption", left=10, right=10)
        text(lab, caption, caption_size, caption_color)
    return o


def bar(parent, name, anchor, pos, size, color, back="#FFFFFF26", amount=0.5, radius=None):
    """A horizontal bar: a dark track and a filled image (returned) on top."""
    o = node(parent, name, anchor, pos, size)
    image(o, back, radius=radius if radius is not None else size[1] / 2)
    f = fill_node(o, "Fill")
    image(f, color, fill=1, amount=amount, radius=0)
    return o, f


def coin_box(parent, name, anchor, pos, texts):
    """Coin balance: coin icon and the balance label (added to `texts`)."""
    o = node(parent, name, anchor, pos, (330, 86))
    image(o, "#000000A0", radius=43)
    c = node(o, "Coin", "left", (6, 0), (74, 74), pivot=(0, 0.5))
    image(c, WHITE, ICON + "coin", preserve=True)
    v = fill_node(o, "Amount", left=90, right=24)
    text(v, "0", 44, YELLOW, align=5)
    texts.append(v)
    return o
