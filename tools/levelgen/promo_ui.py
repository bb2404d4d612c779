"""The promotion panels: the menu ad and the exit question (templates the start scene's ad canvas
copies), the more-games panel and the follow-us panel of the main menu, and their icons."""

import motion
from common import Obj, write_json, scene_file
from pictures import _icon
from raster import circle, polygon, rbox, ring, segment, subtract, union
from ui import (BLUE, CARD, GREEN, GREY, ICON, MUTED, RED, WHITE, YELLOW, button, call, fill_node,
                image, label, node, stretch, text)

# ---- icons ------------------------------------------------------------------------------------


def icon_thumb():
    palm = rbox(54, 58, 20, 22, 6)
    thumb = segment(44, 40, 52, 16, 8)
    cuff = rbox(24, 60, 8, 22, 3)
    return _icon(union(palm, thumb, cuff))


def icon_channel():
    return _icon(subtract(rbox(48, 48, 38, 28, 12), polygon([(40, 34), (40, 62), (62, 48)])))


def icon_bird():
    body = circle(46, 54, 22)
    head = circle(64, 34, 13)
    beak = polygon([(74, 30), (88, 34), (74, 40)])
    tail = polygon([(26, 50), (8, 30), (30, 40)])
    wing = polygon([(30, 50), (52, 44), (40, 70)])
    return _icon(subtract(union(body, head, beak, tail), wing))


def icon_camera():
    frame = subtract(rbox(48, 48, 36, 36, 12), rbox(48, 48, 28, 28, 8))
    return _icon(union(frame, ring(48, 48, 14, 7), circle(70, 26, 5)))


def icon_games():
    tiles = [rbox(30 + 36 * (i % 2), 30 + 36 * (i // 2), 14, 14, 4) for i in range(4)]
    return _icon(union(*tiles))


ICONS = {"social_like": icon_thumb, "social_channel": icon_channel, "social_bird": icon_bird,
         "social_camera": icon_camera, "games": icon_games}


# ---- helpers ----------------------------------------------------------------------------------

def picture(parent, name, anchor, pos, size, method, target, component):
    """A downloaded picture that opens its link when pressed."""
    o = node(parent, name, anchor, pos, size)
    o.comp("RawImage", color=WHITE, raycastTarget=True)
    o.comp("Button", onClick=[call(target, method, component=component)],
           colors={"normalColor": "#FFFFFF", "highlightedColor": "#F4F4F4",
                   "pressedColor": "#C8C8C8", "disabledColor": "#FFFFFF"})
    return o


def round_close(parent, calls, anchor="topright", pos=(20, 20), size=96, active=True):
    return button(parent, "CloseBtn", calls, anchor, pos, (size, size), RED, icon_name="close",
                  icon_size=int(size * 0.6), radius=size / 2, active=active)


def card(parent, name, size, pos=(0, 0)):
    """A dialog card with a thin gold rim; its children draw over the face."""
    o = node(parent, name, "center", pos, size)
    image(o, "#FFC92866", radius=46, raycast=True)
    face = fill_node(o, "Face", left=4, right=4, top=4, bottom=4)
    image(face, "#1A2238", radius=42)
    return o


def ad_tag(parent, anchor="topleft", pos=(26, -26)):
    t = node(parent, "AdTag", anchor, pos, (96, 48), pivot=(0, 1))
    image(t, YELLOW, radius=14)
    lab = fill_node(t, "Caption")
    text(lab, "AD", 30, "#1A1A1A", shadow=False)
    return t


# ---- the menu ad -----------------------------------------------------------------------------

def menu_ad_page():
    root = Obj("MenuAdPage")
    stretch(root)
    image(root, "#050810E6", raycast=True)  # covers the menu: nothing below can be pressed
    root.comp("Animator", controller="Animations/PanelFade", unscaledTime=True)
    frame = card(root, "Frame", (1340, 740), (0, 40))
    pic = picture(frame, "Picture", "center", (0, 0), (1280, 640), "MenuAdClick", root,
                  "MenuAdPage")
    ad_tag(pic)
    cta = button(root, "PlayNow", [call(root, "MenuAdClick", component="MenuAdPage")], "bottom",
                 (0, 40), (520, 120), GREEN, "PLAY NOW", 52, "play", 64)
    motion.pulse(cta, 1.06, 0.6, 0.9)
    motion.pop_in(frame, 0.05, 0.5)
    close = round_close(frame, [call(root, "Close", component="MenuAdPage")], "topright",
                        (30, 30), 104)
    root.comp("MenuAdPage", MenuAdImg=pic.ref("RawImage"), CloseBtn=close.ref())
    return root


# ---- the exit question ----------------------------------------------------------------------

def _question(box, root, top, question="DO YOU WANT TO QUIT?", y_buttons=50, gap=230):
    label(box, "Title", question, 58, "top", (0, -top), (1000, 84), WHITE, outline=True)
    no = button(box, "No", [call(root, "NoClick", component="ExitPopUp")], "bottom",
                (-gap, y_buttons), (400, 120), GREEN, "NO", 52, "back", 58)
    yes = button(box, "Yes", [call(root, "YesClick", component="ExitPopUp")], "bottom",
                 (gap, y_buttons), (400, 120), RED, "YES", 52, "check", 58)
    motion.stagger([no, yes], motion.pop_in, 0.08, 0.2)
    return no, yes


def _exit_variant(root, name, box_size, pic_pos, pic_size, gap):
    p = fill_node(root, name, active=False)
    image(p, "#000000C8", raycast=True)
    p.comp("CanvasGroup")
    p.comp("Animator", controller="Animations/Popup", unscaledTime=True)
    box = card(p, "Box", box_size)
    _question(box, root, 44, gap=gap)
    pic = None
    if pic_size:
        label(box, "Hint", "OR TRY ANOTHER GAME OF OURS", 30, "top", (0, -132), (800, 44), MUTED)
        pic = picture(box, "ExitAdImg", "top", pic_pos, pic_size, "ExitAdClick", root,
                      "ExitPopUp")
        ad_tag(pic)
    return p, pic


def exit_popup():
    root = Obj("ExitPopUp")
    stretch(root)
    land, land_img = _exit_variant(root, "PopUp_Ad_Landscape", (1240, 860), (0, -190),
                                   (960, 480), 230)
    port, port_img = _exit_variant(root, "PopUp_Ad_Portrait", (860, 1020), (0, -190),
                                   (600, 600), 200)
    plain, _ = _exit_variant(root, "PopUp_NoAd", (1000, 460), None, None, 220)
    label(plain.find("Box"), "Sub", "Your progress is saved.", 36, "center", (0, 30), (800, 56),
          MUTED)
    root.comp("ExitPopUp", PopUp_Ad_Landscape=land.ref(), PopUp_Ad_Portrait=port.ref(),
              PopUp_NoAd=plain.ref(), ExitAdImg_L=land_img.ref("RawImage"),
              ExitAdImg_P=port_img.ref("RawImage"))
    return root


def templates():
    write_json("templates/UI/MenuAdPage.json", scene_file([menu_ad_page()]))
    write_json("templates/UI/ExitPopUp.json", scene_file([exit_popup()]))
    write_json("templates/UI/MoreGames.json", scene_file([more_games()]))
    write_json("templates/UI/SocialBtns.json", scene_file([social_panel()]))


# ---- main-menu panels --------------------------------------------------------------------------

def more_games():
    """The more-games panel at the right edge of the main menu."""
    p = node(None, "MoreGames", "right", (-56, 70), (330, 380), pivot=(1, 0.5))
    motion.slide_in(p, motion.RIGHT, 0.3, 600)
    image(p, "#000000B0", radius=36)
    label(p, "Title", "MORE GAMES", 36, "top", (0, -18), (300, 54), YELLOW, outline=True)
    pic = picture(p, "Picture", "bottom", (0, 24), (282, 282), "MGBtnClick", p,
                  "OtherGameController")
    tag = node(pic, "Play", "bottomright", (-12, 12), (72, 72), pivot=(1, 0))
    image(tag, GREEN, radius=36)
    ic = node(tag, "Icon", "center", (3, 0), (42, 42))
    image(ic, WHITE, ICON + "play", preserve=True)
    # On the left corner: the right one is under the menu's rate button.
    round_close(p, [call(p, "Close", component="OtherGameController")], "topleft", (-22, 22), 64)
    p.comp("OtherGameController", OtherGameImage=pic.ref("RawImage"))
    return p


SOCIAL = (("FacebookBtn", "FBCoinsTxt", "FBLike", "social_like", "#3B5BDB", "LIKE US"),
          ("YoutubeBtn", "YoutubeCoinsTxt", "YoutubeSubscribe", "social_channel", "#E03131",
           "SUBSCRIBE"),
          ("TwitterBtn", "TwitterCoinsTxt", "TwitterFollow", "social_bird", "#1C9BEF", "FOLLOW"),
          ("InstagramBtn", "InstagramCoinsTxt", "InstagramFollow", "social_camera", "#C2255C",
           "FOLLOW"))


def social_panel(reward=100):
    """The follow-us panel of the main menu: one service at a time, with its reward."""
    p = node(None, "SocialBtns", "right", (-56, -236), (440, 120), pivot=(1, 0.5))
    fields = {}
    for btn, txt, method, icon_name, color, caption in SOCIAL:
        b = button(p, btn, [call(p, method + "Clicked", component="SocialBtnsController")],
                   "center", (0, 0), (440, 120), color, caption, 40, icon_name, 64, active=False)
        coin = node(b, "Reward", "topright", (14, 22), (150, 54), pivot=(1, 1))
        image(coin, "#000000C0", radius=27)
        ci = node(coin, "Coin", "left", (6, 0), (42, 42), pivot=(0, 0.5))
        image(ci, WHITE, ICON + "coin", preserve=True)
        v = fill_node(coin, "Amount", left=50, right=10)
        text(v, "+%d" % reward, 30, YELLOW)
        fields[btn] = b.ref()
        fields[txt] = v.ref("Text")
    p.comp("SocialBtnsController", FBRewardCoins=reward, YoutubeRewardCoins=reward,
           TwitterRewardCoins=reward, InstagramRewardCoins=reward, **fields)
    return p


def main_menu_panels(menu):
    Obj("MoreGames", menu, template="UI/MoreGames")
    Obj("SocialBtns", menu, template="UI/SocialBtns")
