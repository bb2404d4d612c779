"""The retention popups of the menu scene on a canvas of their own above the game's UI: the daily
gift and offline earnings pages and the moments behind them, the gift box, watch to unlock and
the coins-added confirmation."""

import json
import math
import os

import motion
from common import PROJECT_ASSETS, Obj
from ui import (BLUE, CARD, CARD2, GREEN, MUTED, ORANGE, PURPLE, RED, WHITE, YELLOW, UIG, ICON,
                button, call, fill_node, icon, image, label, node, text)

SORT_ORDER = 40  # above the game's canvas (0), below the ad layer's (100)


def _popup(root, name, title, ribbon_color, size=(860, 780)):
    """A dimmed full-screen page with a card (the sliding PopUp) and its ribbon title."""
    page = fill_node(root, name)  # the page hides itself when created
    image(page, "#000000B8", raycast=True)
    card = node(page, "PopUp", "center", (0, 0), size)
    image(card, CARD, radius=48, raycast=True)
    inner = fill_node(card, "Inner", left=18, right=18, bottom=18, top=18)
    image(inner, CARD2, radius=36)
    rib = node(card, "Ribbon", "top", (0, 30), (600, 116))
    image(rib, ribbon_color, radius=34)
    motion.pop_in(rib, 0.25, 0.5)
    shine = fill_node(rib, "Shine", top=0, bottom=58, left=8, right=8)
    image(shine, "#FFFFFF26", radius=28)
    label(rib, "Title", title, 60, "center", (0, 0), (580, 90), WHITE, outline=True)
    return page, card


def _reward_row(card, name, y, texts_out):
    """The offered amount: a big coin and the figure."""
    row = node(card, name, "center", (0, y), (560, 120))
    image(row, "#00000060", radius=60)
    motion.pop_in(row, 0.35, 0.5)
    icon(row, "Coin", "coin", 104, "left", (14, 0))
    v = fill_node(row, "Value", left=120, right=30)
    text(v, "0", 84, YELLOW, outline=True)
    texts_out.append(v)
    return row


def _hero(card, sprite, y, size=300, tint=WHITE):
    """A glowing picture at the top of the card."""
    g = node(card, "Glow", "center", (0, y), (size * 1.7, size * 1.7))
    image(g, "#FFD54A70", UIG + "glow")
    motion.pulse(g, 1.08, 0.7, 0.3)
    icon(card, "Picture", sprite, size, "center", (0, y), tint)


def _coin_burst(card, name):
    """Coins that fly out of the figure when the reward is claimed (hidden until then)."""
    fx = node(card, name, "center", (0, -60), (10, 10), active=False)
    for i in range(12):
        a = 2 * math.pi * i / 12 + 0.3
        r = 250 + 70 * (i % 3)
        c = node(fx, "Coin%d" % i, "center", (round(r * math.cos(a)), round(r * math.sin(a))),
                 (70, 70))
        image(c, WHITE, ICON + "coin", preserve=True)
    fx.comp("CoinBurst")
    return fx


def _claim_buttons(card, page, component, double_method, plain_method):
    dbl = button(card, "ClaimDouble", [call(page, double_method, component=component)],
                 "bottom", (-200, 56), (370, 126), GREEN, "CLAIM x2", 46, "video", 62)
    plain = button(card, "Claim", [call(page, plain_method, component=component)], "bottom",
                   (200, 56), (370, 126), BLUE, "CLAIM", 50, "check", 58)
    return dbl, plain


def daily_gift(root):
    page, card = _popup(root, "DailyGift", "DAILY GIFT", ORANGE)
    _hero(card, "gift", 150, tint="#FFB02E")
    label(card, "Hint", "Here is your gift for today!", 36, "center", (0, -30), (760, 56), MUTED)
    values = []
    _reward_row(card, "Reward", -130, values)
    dbl, plain = _claim_buttons(card, page, "DailyGiftPage", "ClaimVideoBtnClick",
                                "ClaimBtnClick")
    close = button(card, "CloseBtn", [call(page, "Close", component="DailyGiftPage")],
                   "topright", (24, 24), (104, 104), RED, icon_name="close", icon_size=56,
                   shine=False)
    fx = _coin_burst(card, "CoinEffect")
    page.comp("DailyGiftPage", PopUp=card.ref(), ClaimDouble=dbl.ref(), Claim=plain.ref(),
              CloseBtn=close.ref(), RewardValueTxt=values[0].ref("Text"), CoinEffect=fx.ref())
    return page


def offline_earnings(root):
    page, card = _popup(root, "OfflineEarnings", "WELCOME BACK!", PURPLE)
    _hero(card, "coin", 150, 260)
    label(card, "Hint", "Your crew collected coins while you were away", 34, "center",
          (0, -30), (780, 56), MUTED)
    values = []
    _reward_row(card, "Reward", -130, values)
    dbl, plain = _claim_buttons(card, page, "OfflineEarningsPage", "Claim_DoubleClick",
                                "ClaimBtnClick")
    fx = _coin_burst(card, "CoinsBlastEffect")
    page.comp("OfflineEarningsPage", PopUp=card.ref(), ClaimDouble=dbl.ref(), Claim=plain.ref(),
              CoinsTxt=values[0].ref("Text"), CoinsBlastEffect=fx.ref())
    return page


# The card's main choice stands on its quiet "No thanks", both inside the card: below it the
# banner's strip would cover the refusal.
MAIN_CHOICE_Y = 100


def _no_thanks(card, page, component):
    """A quiet text button; its caption is the first child (it fades in late)."""
    return button(card, "NoThanksBtn", [call(page, "NoThanksBtnClick", component=component)],
                  "bottom", (0, 24), (320, 66), "#00000000", "No thanks", 34, shine=False,
                  caption_color=MUTED)


def coins_added(root):
    page, card = _popup(root, "CoinsAdded", "REWARD", GREEN, (820, 700))
    _hero(card, "coin", 140, 220)
    desc = label(card, "Desc", "Claim your gift.", 40, "center", (0, -20), (760, 60), WHITE)
    values = []
    _reward_row(card, "Reward", -120, values)
    dbl = button(card, "Claim2XBtn", [call(page, "Claim2XBtnClick", component="CoinsAddedPopUp")],
                 "bottom", (-190, 50), (360, 120), GREEN, "CLAIM x2", 46, "video", 60)
    plain = button(card, "ClaimBtn", [call(page, "ClaimBtnClick", component="CoinsAddedPopUp")],
                   "bottom", (190, 50), (340, 120), BLUE, "CLAIM", 48, "check", 56)
    page.comp("CoinsAddedPopUp", PopUp=card.ref(), ClaimBtn=plain.ref(), Claim2XBtn=dbl.ref(),
              Desc=desc.ref("Text"), RewardDesc=values[0].ref("Text"))
    return page


def gift_box(root):
    page, card = _popup(root, "GiftBox", "GIFT BOX", ORANGE, (820, 740))
    _hero(card, "gift", 140, 280, tint="#FF7AB6")
    label(card, "Hint", "Watch a video to open the box!", 38, "center", (0, -90), (760, 56),
          WHITE)
    cont = button(card, "ContinueBtn", [call(page, "ContinueBtnClick", component="GiftBoxPopUp")],
                  "bottom", (0, MAIN_CHOICE_Y), (460, 130), GREEN, "OPEN IT", 52, "video", 64)
    cont.comp("Animator", controller="Animations/Pulse", unscaledTime=True)
    nothanks = _no_thanks(card, page, "GiftBoxPopUp")
    page.comp("GiftBoxPopUp", PopUp=card.ref(), ContinueBtn=cont.ref(), NoThanksBtn=nothanks.ref())
    return page


# The vehicles a video can unlock: (catalogue index, template). A win stores "Sportbike_" + the
# index, which the garage counts as owning that vehicle.
UNLOCK_ITEMS = ((1, "Hotrod"), (2, "Dunebuggy"), (3, "Monstertruck"))
PREVIEW_LAYER = "Previews"
PREVIEW_TEXTURE = "RenderTextures/UnlockPreview"
# Far below the level, out of the game camera's reach; the ad layer's preview camera (kept
# across scenes) looks at this spot.
PREVIEW_STAGE = (0, -500, 0)


def _model_copy(src, parent):
    """The visible parts of a vehicle template: its transforms and mesh renderers only."""
    o = Obj(src["name"], parent, position=src.get("position"), rotation=src.get("rotation"),
            scale=src.get("scale"), layer=PREVIEW_LAYER)
    for c in src.get("components", []):
        if c["type"] == "MeshRenderer":
            o.components.append({"type": "MeshRenderer", "fields": dict(c.get("fields", {}))})
    for ch in src.get("children", []):
        _model_copy(ch, o)
    return o


def _vehicle_template(name):
    path = os.path.join(PROJECT_ASSETS, "templates", "Vehicles", name + ".json")
    with open(path) as f:
        return json.load(f)["objects"][0]


def previews():
    """The 3D items of watch to unlock, each slowly turning, drawn only by the preview camera."""
    stage = Obj("UnlockPreviews", position=PREVIEW_STAGE, layer=PREVIEW_LAYER)
    items = []
    for ident, template in UNLOCK_ITEMS:
        it = stage.child("Item%d" % ident, active=False, layer=PREVIEW_LAYER)
        # Turning about its own z axis, tipped so that z points up: the model turns about y.
        table = it.child("Turntable", rotation=(-90, 0, 0), layer=PREVIEW_LAYER)
        table.comp("Rotateobject", speed=40)
        model = table.child("Model", rotation=(90, 0, 0), layer=PREVIEW_LAYER)
        for ch in _vehicle_template(template).get("children", []):
            _model_copy(ch, model)
        items.append(it)
    return stage, items


def watch_to_unlock(root, items):
    page, card = _popup(root, "WatchToUnlock", "FREE UNLOCK", PURPLE, (860, 760))
    stage = node(card, "Previews", "center", (0, 110), (420, 300))
    image(stage, "#00000050", radius=40)
    shot = fill_node(stage, "Preview")
    # A camera's picture has its first row at the bottom: shown upside down, it stands upright.
    shot.comp("RawImage", color=WHITE, texture=PREVIEW_TEXTURE,
              uvRect={"x": 0, "y": 1, "width": 1, "height": -1})
    offer = fill_node(card, "Offer")
    label(offer, "Hint", "Watch a video to get this car for free", 36, "center", (0, -90),
          (780, 56), MUTED)
    watch = button(offer, "Unlock", [call(page, "WatchToUnlockBtnClick",
                                          component="WatchToUnlockPopUp")],
                   "bottom", (0, MAIN_CHOICE_Y), (460, 130), GREEN, "UNLOCK", 52, "video", 64)
    watch.comp("Animator", controller="Animations/Pulse", unscaledTime=True)
    done = fill_node(card, "Congratulations")
    label(done, "Hint", "UNLOCKED!", 64, "center", (0, -90), (700, 90), YELLOW, outline=True)
    button(done, "Continue", [call(page, "ContinueBtnClick", component="WatchToUnlockPopUp")],
           "bottom", (0, 50), (420, 130), BLUE, "CONTINUE", 50, "check", 60)
    nothanks = _no_thanks(offer, page, "WatchToUnlockPopUp")
    page.comp("WatchToUnlockPopUp", PopUp=card.ref(), NoThanksBtn=nothanks.ref(),
              WatchTounlockPop=offer.ref(), CongratulationsPop=done.ref(),
              AllUpgrades=[i.ref() for i in items],
              UnlockUpgradeIndexs=[i[0] for i in UNLOCK_ITEMS])
    return page


STARS_Y = 40


def rate(root):
    page, card = _popup(root, "Rate", "RATE US", YELLOW, (860, 700))
    desc = label(card, "Desc", "Enjoying Wreckfield? Tell us with a few stars!", 36, "center",
                 (0, 170), (780, 56), WHITE)
    fills = []
    for i in range(5):
        x = (i - 2) * 140
        star = button(card, "Star%d" % (i + 1), [call(page, "StarClick", i + 1,
                                                       component="RatePage")],
                      "center", (x, STARS_Y), (124, 124), "#00000000", shine=False)
        icon(star, "Empty", "star", 118, "center", (0, 0), "#FFFFFF30")
        fills.append(icon(star, "Fill", "star", 118, "center", (0, 0), YELLOW, active=False))
    rate_btn = button(card, "RateBtn", [call(page, "RateClick", component="RatePage")], "bottom",
                      (0, 60), (460, 130), GREEN, "RATE NOW", 52, "star", 62, active=False)
    thanks = button(card, "ThankYouBtn", [call(page, "ThankYouClick", component="RatePage")],
                    "bottom", (0, 60), (460, 130), BLUE, "THANK YOU", 50, "check", 60,
                    active=False)
    button(card, "CloseBtn", [call(page, "Close", component="RatePage")], "topright", (24, 24),
           (104, 104), RED, icon_name="close", icon_size=56, shine=False)
    page.comp("RatePage", PopUp=card.ref(), FillStars=[f.ref() for f in fills],
              RateBtn=rate_btn.ref(), ThankYouBtn=thanks.ref(), Desc=desc.ref("Text"))
    return page


def share(root):
    page, card = _popup(root, "Share", "SHARE", BLUE, (820, 640))
    _hero(card, "flag", 110, 220)
    desc = label(card, "Desc", "Show your friends how far you can fly!", 36, "center",
                 (0, -70), (760, 56), WHITE)
    button(card, "ShareBtn", [call(page, "ShareClick", component="SharePage")], "bottom",
           (0, 50), (460, 130), GREEN, "SHARE", 54, "arrow_right", 62)
    close = button(card, "CloseBtn", [call(page, "Close", component="SharePage")], "topright",
                   (24, 24), (104, 104), RED, icon_name="close", icon_size=56, shine=False)
    page.comp("SharePage", PopUp=card.ref(), CloseBtn=close.ref(), Desc=desc.ref("Text"))
    return page


def canvas():
    """The root objects of the retention popups and of the unlock previews (add them to the
    scene's roots)."""
    stage, items = previews()
    root = Obj("Retention")
    root.comp("Canvas", sortOrder=SORT_ORDER, referenceResolution=[1920, 1080],
              matchWidthOrHeight=0.5)
    root.comp("DateController")
    daily_gift(root)
    offline_earnings(root)
    gift_box(root)
    watch_to_unlock(root, items)
    coins_added(root)  # above the gift box, which opens it
    rate(root)
    share(root)
    return [root, stage]


def rate_button(parent, anchor, pos, size=(110, 110)):
    """A round star button that opens the rating popup until the game is rated."""
    b = button(parent, "Rate", [], anchor, pos, size, YELLOW, icon_name="star", icon_size=70)
    next(c for c in b.components if c["type"] == "Button")["fields"]["onClick"] = [
        call(b, "Click", component="RateBtnHandler")]
    b.comp("RateBtnHandler")
    return b
