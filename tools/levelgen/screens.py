"""The screens of a level scene: menus, garage, themes, HUD, result, settings, pause and
loading. A mixin of the level, which holds the canvas, the theme and the shared materials."""

import math

import feedback
import motion
import pictures
import promo_ui
import retention
from ui import (BANNER_CLEAR, BLUE, CARD, CARD2, DARK, GREEN, GREY, MUTED, ORANGE, PANEL,
                PURPLE, RED, UIG, ICON, WHITE, YELLOW, bar, button, call, coin_box, edge_band,
                fill_node, icon, image, label, node)

# The garage's offer (select, buy, watch) and its browsing arrows stand on the row of vehicle
# cards, which stands on the banner's strip.
OFFER_Y = BANNER_CLEAR + 160 + 18

# Garage card data per catalogue vehicle (template object name): speed and handling bars.
VEHICLE_STATS = {
    "Rustbucket": (0.35, 0.45), "Hotrod": (0.6, 0.5), "Dunebuggy": (0.7, 0.8),
    "Monstertruck": (0.75, 0.4), "Rocketcar": (0.95, 0.65), "Stuntplane": (0.85, 0.95),
}
# Rewarded videos that make a vehicle owned; 0: bought with coins instead.
WATCH_VIDEOS = {"Rustbucket": 0, "Hotrod": 0, "Dunebuggy": 0, "Monstertruck": 3, "Rocketcar": 3,
                "Stuntplane": 0}  # the last two share the "Watch_3" counter



def theme_picture(n):
    return "Textures/Themes/Theme%d" % n


def key_hint(b, name, keyboard, gamepad, anchor, pos, width=150):
    """The key (or pad button) that does what button `b` does, on a dark pill, shown the first
    few times the button appears."""
    pill = node(b, "KeyHint", anchor, pos, (width, 48), active=False)
    image(pill, "#000000C8", radius=16)
    lab = label(pill, "Key", keyboard, 28, "center", (0, 0), (width - 12, 44), YELLOW)
    b.comp("KeyHint", Name=name, Keyboard=keyboard, Gamepad=gamepad, Hint=pill.ref(),
           Label=lab.ref())


class Screens:

    def panel(self, name, controller="Animations/Panel", active=False):
        o = fill_node(self.canvas, name, active=active)
        o.comp("CanvasGroup")
        o.comp("Animator", controller=controller, unscaledTime=True)
        return o

    def main_menu(self, gm):
        t = self.t
        p = self.panel("MainMenu")
        p.comp("menuSound")
        shade = edge_band(p, "TopShade", "top", 260)
        image(shade, "#00000070", clear="bottom")
        left = edge_band(p, "LeftShade", "left", 1100)
        image(left, "#000000B0", clear="right")
        logo = label(p, "Logo", "WRECKFIELD", 132, "topleft", (70, -50), (900, 160), "#FFC928",
                     align=3, outline=True)
        motion.pop_in(logo, 0.05, 0.5)
        theme = label(p, "Theme", "THEME %d  \u2022  %s" % (t["n"], t["title"]), 40, "topleft",
              (78, -210), (900, 60), MUTED, align=3)
        motion.slide_in(theme, motion.LEFT, 0.12, 700)
        coins = coin_box(p, "Coins", "topright", (-170, -40), self.lists["cashText"])
        feedback.coin_counter(coins)
        motion.slide_in(coins, motion.RIGHT, 0.1, 600)
        gear = button(p, "Settings", [call(gm, "Opensettingspage")], "topright", (-40, -38),
                      (110, 110), GREY, icon_name="gear", icon_size=70)
        motion.pop_in(gear, 0.25)
        motion.pop_in(retention.rate_button(p, "topright", (-40, -168)), 0.3)
        play = button(p, "Play", [call(gm, "StartGame")], "left", (80, 60), (520, 160), GREEN,
                      "PLAY", 72, "play", 84)
        garage = button(p, "Garage", [call(gm, "OpenMenuByPath", "Canvas/Garage"),
                                      call(gm, "Upgradeclicked")],
                        "left", (80, -110), (520, 120), BLUE, "GARAGE", 52, "wrench", 64)
        themes = button(p, "Themes", [call(gm, "OpenMenuByPath", "Canvas/Themes")], "left",
                        (80, -250), (520, 120), ORANGE, "THEMES", 52, "mountains", 64)
        # The buttons fly in one after the other; PLAY pulses once it has landed. The pulse goes
        # on first: showing it stops every motion of its object, which must not be the slide.
        motion.pulse(play, 1.06, 0.6, 0.9)
        motion.stagger([play, garage, themes], motion.slide_in, 0.08, mode=motion.LEFT,
                       distance=800)
        # At the foot of the middle, over the banner's strip: at the right the follow panel comes
        # down to it on a 21:9 screen, at the left the menu's buttons on a 4:3 one.
        info = node(p, "LevelInfo", "bottom", (0, BANNER_CLEAR), (520, 120))
        motion.slide_in(info, motion.DOWN, 0.2, 400)
        image(info, "#000000A0", radius=30)
        label(info, "Caption", "LEVEL LENGTH", 30, "left", (30, 22), (300, 44), MUTED, align=3)
        v = label(info, "Value", "500 M", 50, "left", (30, -20), (300, 64), WHITE, align=3)
        self.lists["maxDistanceText"].append(v)
        flag = node(info, "Flag", "right", (-30, 0), (80, 80), pivot=(1, 0.5))
        image(flag, WHITE, ICON + "flag", preserve=True)
        promo_ui.main_menu_panels(p)
        return p

    def garage(self, gm):
        p = self.panel("Garage")
        shade = edge_band(p, "TopShade", "top", 240)
        image(shade, "#000000B0", clear="bottom")
        back = button(p, "Back", [call(gm, "Closeupgrade"),
                                  call(gm, "OpenMenuByPath", "Canvas/MainMenu")],
                      "topleft", (40, -38), (120, 110), GREY, icon_name="back", icon_size=64)
        key_hint(back, "Back", "ESC", "B", "bottom", (0, -56), 110)
        motion.pop_in(back, 0.1)
        title = label(p, "Title", "GARAGE", 56, "topleft", (186, -56), (400, 80), WHITE, align=3)
        motion.slide_in(title, motion.LEFT, 0.05, 600)
        # Below the toasts' place at the top middle, and narrow enough to pass left of the
        # upgrades on a 4:3 or 5:4 screen.
        name = label(p, "VehicleName", "Plane 1", 68, "top", (0, -186), (480, 90), YELLOW,
                     outline=True)
        self.gm_fields["PlaneName"] = name.ref()
        motion.pop_in(name, 0.1)
        coins = coin_box(p, "Coins", "topright", (-40, -40), self.lists["cashText"])
        feedback.coin_counter(coins)
        motion.slide_in(coins, motion.RIGHT, 0.1, 600)
        prev = button(p, "Previous", [call(gm, "PreviousVehicle")], "bottom", (-320, OFFER_Y),
                      (130, 120), "#000000A0", icon_name="arrow_left", icon_size=72)
        nxt = button(p, "Next", [call(gm, "NextVehicle")], "bottom", (320, OFFER_Y), (130, 120),
                     "#000000A0", icon_name="arrow_right", icon_size=72)
        motion.stagger([prev, nxt], motion.pop_in, 0.05, 0.3)
        speed, handling = self.garage_stats(p)
        self.garage_upgrades(p, gm)
        self.garage_offer(p, gm)
        self.garage_cards(p, gm, speed, handling)
        feedback.purchase_burst(p)
        return p

    def garage_stats(self, p):
        # Stats of the shown vehicle.
        stats = node(p, "Stats", "left", (40, 120), (440, 250), pivot=(0, 0.5))
        image(stats, PANEL, radius=28)
        motion.slide_in(stats, motion.LEFT, 0.1, 700)
        label(stats, "Header", "STATS", 34, "top", (0, -16), (400, 50), MUTED)
        label(stats, "SpeedCaption", "SPEED", 30, "topleft", (30, -78), (200, 40), WHITE, align=3)
        _, speed = bar(stats, "SpeedBar", "topleft", (30, -124), (380, 26), ORANGE)
        label(stats, "HandlingCaption", "HANDLING", 30, "topleft", (30, -160), (240, 40), WHITE,
              align=3)
        _, handling = bar(stats, "HandlingBar", "topleft", (30, -206), (380, 26), BLUE)
        return speed, handling

    def garage_upgrades(self, p, gm):
        # Upgrades: engine, boost, bonus. Between the coins and the cards on a 21:9 screen (about
        # 935 units high), above the browsing arrows on a 4:3 one.
        up = node(p, "Upgrades", "right", (-40, 72), (520, 486), pivot=(1, 0.5))
        image(up, PANEL, radius=30)
        motion.slide_in(up, motion.RIGHT, 0.15, 800)
        label(up, "Header", "UPGRADES", 40, "top", (0, -10), (480, 52), WHITE)
        label(up, "Shared", "COUNT FOR EVERY VEHICLE", 24, "top", (0, -58), (480, 30), MUTED)
        tracks = (("Engine", "ENGINE", "bolt", ORANGE, "UpgradeEngine"),
                  ("Boost", "BOOST", "flame", RED, "UpgradeBoost"),
                  ("Bonus", "BONUS", "star", YELLOW, "UpgradeBonus"))
        for i, (key, title, ic, col, method) in enumerate(tracks):
            row = node(up, key, "top", (0, -96 - i * 128), (480, 120), pivot=(0.5, 1))
            image(row, CARD2, radius=24)
            bubble = node(row, "IconBack", "left", (16, 0), (88, 88), pivot=(0, 0.5))
            image(bubble, col, radius=44)
            icon(bubble, "Icon", ic, 56)
            label(row, "Name", title, 32, "topleft", (120, -8), (200, 36), WHITE, align=3)
            lvl = label(row, "Level", "Level: 0", 24, "topleft", (120, -44), (220, 30), MUTED,
                        align=3)
            coin = node(row, "PriceCoin", "bottomleft", (120, 10), (34, 34))
            image(coin, WHITE, ICON + "coin", preserve=True)
            price = label(row, "Price", "1000", 28, "bottomleft", (160, 8), (180, 38), YELLOW,
                          align=3)
            b = button(row, "Upgrade", [call(gm, method)], "right", (-16, 0), (120, 96), GREEN,
                       icon_name="arrow_right", icon_size=54, purchase=True)
            b.children[-1].rotation = (0, 0, 90)
            motion.pop_in(b, 0.4 + 0.08 * i)
            badge = node(b, "VideoBadge", "topright", (14, 14), (64, 64), active=False)
            image(badge, PURPLE, radius=32)
            icon(badge, "Icon", "video", 40)
            self.gm_fields["upgrade" + key] = b.ref("Button")
            self.gm_fields["upgrade%swatchvideobutton" % key] = badge.ref()
            self.gm_fields["upgrade%sLevel" % key] = lvl.ref()
            self.gm_fields["upgrade%sLevelPrice" % key] = price.ref()

    def garage_offer(self, p, gm):
        # What the shown vehicle offers: select, buy, or watch videos (with a one-run trial).
        select = button(p, "Select", [call(gm, "SelectVehicle"),
                                      call(gm, "OpenMenuByPath", "Canvas/MainMenu")],
                        "bottom", (0, OFFER_Y), (420, 120), GREEN, "SELECT", 52, "check", 60)
        buy = node(p, "Buy", "bottom", (0, OFFER_Y), (420, 120), active=False)
        image(buy, YELLOW, radius=34, raycast=True)
        buy.comp("Button", onClick=[call(gm, "BuyVehicle")],
                 colors={"pressedColor": "#B8B8B8"})
        buy.comp("C_ButtonSound")
        # The coin sits left of where the widest price (five digits) starts.
        label(buy, "Price", "2500", 48, "right", (-30, 0), (190, 80), "#3A2600", align=5,
              shadow=False)
        c = node(buy, "Coin", "center", (-30, 0), (56, 56))
        image(c, WHITE, ICON + "coin", preserve=True)
        label(buy, "Caption", "BUY", 48, "left", (30, 0), (140, 80), "#3A2600", align=3,
              shadow=False)
        watch = button(p, "WatchVideo", [call(gm, "WatchVideoToGetCarClicked")], "bottom",
                       (0, OFFER_Y), (420, 120), PURPLE, active=False)
        icon(watch, "Icon", "video", 60, "left", (28, 0))
        wv = label(watch, "Count", "0/3", 50, "center", (30, 14), (220, 60), WHITE)
        label(watch, "Caption", "WATCH TO UNLOCK", 24, "center", (30, -32), (300, 34), "#E6DAFF")
        # Above the offer, clear of the browsing arrows on either side.
        tr = button(watch, "Try", [call(gm, "Watchadtrycar")], "top", (0, 112), (320, 92),
                    ORANGE, "TRY ONE RUN", 34, "video", 46)
        motion.stagger([select, buy, watch], motion.pop_in, 0.0, 0.3)
        self.gm_fields["selectVehicleButton"] = select.ref("Button")
        self.gm_fields["buyVehicleButton"] = buy.ref("Button")
        self.gm_fields["Watchvideotrybutton"] = watch.ref("Button")
        self.gm_fields["WatchVideoText"] = wv.ref()

    def garage_cards(self, p, gm, speed, handling):
        # One card per catalogue vehicle.
        # 1560 wide: the canvas is about 1660 units wide on a 4:3 or 5:4 screen.
        cards = node(p, "Cards", "bottom", (0, BANNER_CLEAR), (1560, 160), pivot=(0.5, 0))
        motion.slide_in(cards, motion.DOWN, 0.2, 400)
        details = []
        n = len(self.vehicles)
        pitch = min(350.0, 1560.0 / n)
        # One size for every name, small enough for the longest: a bold capital is at most about
        # 0.8 of the font size wide.
        longest = max(len(v) for v, _ in self.vehicles)
        name_size = min(28, int((pitch - 36) / (0.8 * longest)))
        for i, (vname, price) in enumerate(self.vehicles):
            card = node(cards, "Card%d" % i, "bottom", ((i - (n - 1) / 2) * pitch, 0),
                        (pitch - 14, 156), pivot=(0.5, 0))
            face = image(card, PANEL, radius=22, raycast=True)
            card.comp("Button", onClick=[call(gm, "Showvehicle", i)],
                      colors={"pressedColor": "#B8B8B8"})
            label(card, "Name", vname.upper(), name_size, "topleft", (18, -10), (pitch - 36, 40),
                  WHITE, align=3)
            label(card, "S", "SPD", 20, "topleft", (18, -52), (60, 28), MUTED, align=3)
            _, sb = bar(card, "Speed", "topleft", (80, -57), (pitch - 120, 16), ORANGE)
            label(card, "H", "HDL", 20, "topleft", (18, -82), (60, 28), MUTED, align=3)
            _, hb = bar(card, "Handling", "topleft", (80, -87), (pitch - 120, 16), BLUE)
            owned = node(card, "Owned", "bottomleft", (18, 8), (pitch - 36, 40))
            icon(owned, "Icon", "check", 34, "left", (0, 0), GREEN)
            label(owned, "Text", "OWNED", 26, "left", (44, 0), (pitch - 80, 36), GREEN, align=3)
            locked = node(card, "Locked", "bottomleft", (18, 8), (pitch - 36, 40), active=False)
            icon(locked, "Icon", "lock", 32, "left", (0, 0), MUTED)
            videos = WATCH_VIDEOS.get(vname, 0)
            price_text = ("%d VIDEOS" % videos) if videos else str(price)
            pl = label(locked, "Price", price_text, 26, "left", (44, 0), (pitch - 80, 36), YELLOW,
                       align=3)
            spd, hdl = VEHICLE_STATS.get(vname, (0.5, 0.5))
            details.append({"Vehiclename": vname, "Speedimg": sb.ref(), "Handlingimg": hb.ref(),
                            "Speedfillvalue": spd, "Handlingfillvalue": hdl,
                            "Selectset": owned.ref(), "Lockset": locked.ref(),
                            "vehicleprice": pl.ref(), "Cardimg": card.ref("Image")})
        p.comp("selectcar", Allvehicledetails=details, Speedimg=speed.ref(),
               Handlingimg=handling.ref())
        self.gm_fields["_selectcar"] = p.ref("selectcar")
        self.gm_fields["WatchVideoCount"] = [WATCH_VIDEOS.get(v, 0) for v, _ in self.vehicles]

    def themes_panel(self, gm):
        p = self.panel("Themes")
        back = fill_node(p, "Backdrop")
        image(back, "#070B14D8", raycast=True)
        title = label(p, "Title", "SELECT THEME", 80, "top", (0, -60), (1000, 110), WHITE,
                      outline=True)
        motion.slide_in(title, motion.UP, 0.0, 400)
        hint = label(p, "Hint", "Reach the finish line of a theme to unlock the next one", 32, "top",
              (0, -170), (1200, 50), MUTED)
        motion.slide_in(hint, motion.UP, 0.06, 400)
        close = button(p, "Close", [call(gm, "Closethemebutton")], "topright", (-40, -38),
                       (110, 110), RED, icon_name="close", icon_size=60)
        motion.pop_in(close, 0.3)
        back = button(p, "Back", [call(gm, "Levelselectionbackbuttonpressed"),
                                  call(gm, "OpenMenuByPath", "Canvas/MainMenu")],
                      "bottomleft", (40, BANNER_CLEAR), (300, 100), GREY, "BACK", 44, "back", 54)
        key_hint(back, "Back", "ESC", "B", "top", (0, 56), 110)
        motion.slide_in(back, motion.LEFT, 0.3, 600)
        locks = []
        # A 316 pitch: five cards fit the 1610 units of a 5:4 screen.
        for i, th in enumerate(self.themes):
            n = th["n"]
            # Clear of BACK below the first card on a 21:9 screen (about 935 units high).
            card = button(p, "Theme%d" % n, [call(gm, "SelectScene", n)], "center",
                          ((i - 2) * 316, -10), (300, 470), CARD, radius=30, shine=False)
            motion.pop_in(card, 0.1 + 0.07 * i)
            pic = node(card, "Picture", "top", (0, -16), (272, 154))
            image(pic, WHITE, theme_picture(n), radius=0)
            label(card, "Number", "THEME %d" % n, 30, "top", (0, -190), (280, 44), MUTED)
            label(card, "Name", th["title"], 26, "top", (0, -244), (290, 54), WHITE)
            lab = "%d M" % th["finish"]
            label(card, "Length", lab, 30, "top", (0, -310), (300, 44), YELLOW)
            if n == self.t["n"]:
                here = node(card, "Here", "bottom", (0, 24), (260, 56))
                image(here, GREEN, radius=28)
                label(here, "Text", "PLAYING", 30, "center", (0, 0), (240, 50), WHITE)
            else:
                go = node(card, "Go", "bottom", (0, 24), (260, 56))
                image(go, BLUE, radius=28)
                label(go, "Text", "PLAY", 30, "center", (0, 0), (240, 50), WHITE)
            # The lock and its word sit over the picture, so the name and length still read.
            lock = fill_node(card, "Lock")
            image(lock, "#05070DC8", radius=30)
            icon(lock, "Icon", "lock", 80, "top", (0, -26))
            label(lock, "Text", "LOCKED", 34, "top", (0, -112), (272, 50), WHITE)
            locks.append(lock.ref())
        p.comp("Selecttheme", Lockedobjs=locks)
        return p

    def locked_notice(self, gm):
        p = fill_node(self.canvas, "LockedNotice", active=False)
        image(p, "#000000B0", raycast=True)
        box = node(p, "Box", "center", (0, 0), (820, 480))
        box.comp("CanvasGroup")
        box.comp("Animator", controller="Animations/Popup", unscaledTime=True)
        image(box, CARD, radius=36, raycast=True)
        motion.pulse(icon(box, "Icon", "lock", 110, "top", (0, -40), YELLOW), 1.1, 0.4, 0.3)
        label(box, "Title", "THEME LOCKED", 56, "top", (0, -170), (700, 70), WHITE)
        label(box, "Text", "Reach the finish line of the theme before it to play this one.", 32,
              "top", (0, -245), (700, 90), MUTED, wrap=True)
        ok = button(box, "Ok", [call(gm, "HideByPath", "Canvas/LockedNotice")], "bottom",
                    (0, 30), (300, 90), GREEN, "OK", 46)
        motion.pop_in(ok, 0.25)
        return p

    def hud(self, gm):
        p = self.panel("GameMenu", controller="Animations/PanelFade")
        # A thin band: the cards and the bar sit on their own plates, and every pixel of it is
        # blended on every frame of a run.
        shade = edge_band(p, "TopShade", "top", 200)
        image(shade, "#00000090", clear="bottom")
        self.hud_progress(p)
        self.hud_cards(p)
        self.hud_gauges(p)
        wheel = self.hud_controls(p)
        self.hud_bonus_popups(p)
        self.hud_steer_hint(p, wheel)
        feedback.run_prompts(p)
        self.pause_button = node(p, "PauseButton", "topright", (-40, -250), (110, 110))
        return p

    def hud_progress(self, p):
        # Progress along the track, on a dark plate that holds on the snow theme's white.
        plate = node(p, "ProgressPlate", "top", (12, -22), (1060, 118))
        image(plate, PANEL, radius=30)
        motion.slide_in(plate, motion.UP, 0.1, 300)
        prog = node(p, "Progress", "top", (0, -56), (900, 28))
        motion.slide_in(prog, motion.UP, 0.1, 300)
        image(prog, "#FFFFFF30", radius=14)
        area = fill_node(prog, "FillArea")
        fill = fill_node(area, "Fill")
        image(fill, GREEN, radius=14)
        handle_area = fill_node(prog, "HandleArea")
        handle = node(handle_area, "Handle", "left", (0, 4), (70, 70))
        image(handle, WHITE, ICON + "car", preserve=True)
        prog.comp("Slider", fillRect=fill.ref("RectTransform"), handleRect=handle.ref("RectTransform"),
                  interactable=False, minValue=0, maxValue=1, value=0)
        self.gm_fields["slider"] = prog.ref("Slider")
        icon(prog, "Start", "play", 40, "left", (-40, 0), MUTED)
        icon(prog, "Goal", "flag", 64, "right", (56, 6))
        length = label(prog, "Length", "500 M", 28, "right", (70, -46), (140, 40), WHITE, align=4)
        self.lists["maxDistanceText"].append(length)

    def hud_cards(self, p):
        # Score, destruction and bonus.
        sc = node(p, "ScoreCard", "topleft", (40, -40), (420, 250))
        image(sc, PANEL, radius=28)
        motion.slide_in(sc, motion.LEFT, 0.0, 600)
        label(sc, "Caption", "SCORE", 30, "topleft", (28, -18), (200, 40), MUTED, align=3)
        v = label(sc, "Value", "0", 68, "topleft", (28, -56), (360, 80), YELLOW, align=3)
        self.lists["scoreText"].append(feedback.count_up(v))
        label(sc, "DestructionCaption", "DESTRUCTION", 26, "topleft", (28, -146), (220, 36), MUTED,
              align=3)
        v = label(sc, "Destruction", "0", 36, "topright", (-28, -144), (150, 40), WHITE, align=5)
        self.lists["destructionText"].append(feedback.count_up(v))
        label(sc, "BonusCaption", "BONUS", 26, "topleft", (28, -192), (220, 36), MUTED, align=3)
        v = label(sc, "Bonus", "0", 36, "topright", (-28, -190), (150, 40), WHITE, align=5)
        self.lists["bonusText"].append(feedback.count_up(v))

        # Distance.
        dc = node(p, "DistanceCard", "topright", (-40, -40), (400, 190))
        image(dc, PANEL, radius=28)
        motion.slide_in(dc, motion.RIGHT, 0.0, 600)
        label(dc, "Caption", "DISTANCE", 30, "topleft", (28, -18), (240, 40), MUTED, align=3)
        v = label(dc, "Value", "0", 68, "topright", (-90, -54), (270, 80), WHITE, align=5)
        self.lists["distanceText"].append(v)
        label(dc, "Unit", "M", 40, "topright", (-28, -70), (60, 56), MUTED, align=3)
        _, fb = bar(dc, "Bar", "bottom", (0, 26), (344, 22), GREEN)
        self.gm_fields["Distancefillbar"] = fb.ref("Image")
        fb.components[-1]["fields"]["fillAmount"] = 0

    def hud_gauges(self, p):
        # Speedometer.
        sp = node(p, "Speedometer", "bottomleft", (30, 30), (330, 330))
        motion.pop_in(sp, 0.15)
        image(sp, WHITE, UIG + "dial", preserve=True)
        for k in range(40, 261, 40):
            a = math.radians(pictures.dial_angle(k / 260.0))
            label(sp, "N%d" % k, str(k), 24, "center", (84 * math.cos(a), 84 * math.sin(a)),
                  (70, 34), MUTED)
        pivot = node(sp, "NeedlePivot", "center", (0, 0), (10, 10))
        pivot.rotation = (0, 0, 137.5)
        needle = node(pivot, "Needle", "center", (0, 0), (26, 150), pivot=(0.5, 0.08))
        image(needle, WHITE, UIG + "needle")
        self.gm_fields["speedNeedle"] = needle.ref()
        cap = node(sp, "Cap", "center", (0, 0), (40, 40))
        image(cap, "#D8DCE2", radius=20)
        v = label(sp, "Speed", "0", 64, "center", (0, -78), (200, 70), WHITE)
        self.lists["speedText"].append(v)
        label(sp, "Unit", "KM/H", 24, "center", (0, -122), (120, 34), MUTED)

        ls = node(p, "LaunchSpeed", "bottomleft", (380, 40), (300, 120))
        image(ls, PANEL, radius=26)
        label(ls, "Caption", "LAUNCH", 26, "topleft", (24, -12), (200, 36), MUTED, align=3)
        v = label(ls, "Value", "", 48, "bottomleft", (24, 12), (170, 60), ORANGE, align=3)
        self.lists["launchspeedText"].append(v)
        label(ls, "Unit", "KM/H", 24, "bottomright", (-20, 20), (90, 34), MUTED, align=5)

        # Boost gauge.
        bg = node(p, "Boost", "bottomright", (-320, 40), (220, 260))
        image(bg, PANEL, radius=30)  # the caption and time bar read on every ground
        motion.pop_in(bg, 0.2)
        g = node(bg, "Gauge", "top", (0, 0), (200, 200))
        image(g, WHITE, UIG + "gauge_back")
        ring = fill_node(g, "Fill")
        image(ring, ORANGE, UIG + "gauge_ring", fill=3, origin=2, amount=1)
        self.gm_fields["Boosterimg"] = ring.ref("Image")
        icon(g, "Icon", "flame", 80, "center", (0, 4), ORANGE)
        label(bg, "Caption", "BOOST", 28, "bottom", (0, 30), (200, 40), WHITE, outline=True)
        bs = node(bg, "Time", "bottom", (0, 6), (180, 16))
        image(bs, "#FFFFFF30", radius=8)
        barea = fill_node(bs, "FillArea")
        bfill = fill_node(barea, "Fill")
        image(bfill, ORANGE, radius=8)
        bs.comp("Slider", fillRect=bfill.ref("RectTransform"), interactable=False, minValue=0,
                maxValue=3, value=3)
        self.gm_fields["launchSpeedSlider"] = bs.ref("Slider")

    def hud_controls(self, p):
        # The gas pedal, with its first-use hint. The pedal ("Gas/Brake") carries the floating
        # joystick too, switched on by the steering zone: in the air a plane's pilot holds the
        # pedal and drags it sideways to bank.
        gas = node(p, "Gas", "bottomright", (-40, 40), (250, 300))
        motion.pop_in(gas, 0.25)
        pedal = fill_node(gas, "Brake")
        image(pedal, GREEN, radius=40, raycast=True)
        pedal.comp("Button", colors={"pressedColor": "#A0A0A0"})
        hl = fill_node(pedal, "Shine", top=0, bottom=150, left=8, right=8)
        image(hl, "#FFFFFF22", radius=32)
        icon(pedal, "Icon", "pedal", 150, "center", (0, 26))
        label(pedal, "Caption", "GAS", 44, "bottom", (0, 22), (200, 56), WHITE)
        key_hint(pedal, "Gas", "SPACE", "A", "top", (0, -16), 150)
        hint = node(pedal, "Hint", "top", (-60, 150), (360, 120), active=False)
        hint.comp("Animator", controller="Animations/HintBob", unscaledTime=True)
        image(hint, "#000000C0", radius=30)
        icon(hint, "Tap", "tap", 70, "left", (22, 0), YELLOW)
        label(hint, "Text", "HOLD TO DRIVE", 34, "center", (40, 0), (260, 50), WHITE)
        stick_bg = node(pedal, "StickBack", "center", (0, 0), (230, 230))
        image(stick_bg, "#FFFFFF40", ICON + "tap")
        stick = node(stick_bg, "StickHandle", "center", (0, 0), (96, 96))
        image(stick, WHITE, radius=48)
        pedal.comp("FloatingJoystick", enabled=False, background=stick_bg.ref("RectTransform"),
                   handle=stick.ref("RectTransform"), handleRange=1.0, axisOptions=1)
        pedal.comp("C_UIController", button=pedal.ref("Button"), HintObj=hint.ref())
        self.gas = pedal

        # The steering wheel, shown once a plane enters the steering zone; it turns with the
        # bank.
        # A dark disc behind it keeps it readable on snow.
        wheel = node(p, "Steering", "bottom", (0, 160), (240, 240), pivot=(0.5, 0.5),
                     active=False)  # turns about its centre
        image(wheel, "#00000070", ICON + "disc", preserve=True)
        icon(wheel, "Wheel", "steering", 220)
        return wheel

    def hud_bonus_popups(self, p):
        # Flip and drag pop-ups.
        for key, title, field, tfield, y in (("Flip", "FLIP!", "Flipbonusobj",
                                              "Assignflipbounstext", 230),
                                             ("Drag", "DRAG!", "Dragbounsobj",
                                              "Assigndragbounstext", 90)):
            pop = node(p, key + "Bonus", "center", (0, y), (520, 130), active=False)
            pop.comp("CanvasGroup")
            pop.comp("Animator", controller="Animations/BonusPop", unscaledTime=True)
            pop.comp("AutoHide", lifeTime=1.6)
            image(pop, "#00000090", radius=40)
            label(pop, "Title", title, 64, "left", (30, 0), (240, 90), YELLOW, align=3,
                  outline=True)
            v = label(pop, "Value", "0", 60, "right", (-30, 0), (240, 90), WHITE, align=5,
                      outline=True)
            self.gm_fields[field] = pop.ref()
            self.gm_fields[tfield] = feedback.count_up(v, from_zero=True).ref()

    def hud_steer_hint(self, p, wheel):
        # Steering hint (shown by the steering hint components).
        hc = node(p, "ControlHint", "bottom", (0, 200), (520, 110), active=False)
        image(hc, "#000000A0", radius=30)
        st = node(hc, "SteerIcon", "left", (24, 0), (140, 70), pivot=(0, 0.5))
        image(st, WHITE, ICON + "arrow_left", preserve=True)
        label(hc, "Text", "DRAG THE PEDAL TO STEER", 30, "center", (60, 0), (380, 56), WHITE)
        self.gm_fields["HintControls"] = hc.ref()
        self.gm_fields["Steering"] = wheel.ref("Image")

    def result(self, gm):
        p = self.panel("FinishMenu")
        p.comp("WinSound")
        back = fill_node(p, "Backdrop")
        image(back, "#05080FB8", raycast=True)
        coins = coin_box(p, "Coins", "topright", (-40, -40), self.lists["cashText"])

        # A little above the middle: on a 21:9 screen (about 935 units high) the choices at its
        # foot stay clear of the banner's strip.
        card = node(p, "Card", "center", (-300, 12), (940, 860))
        image(card, PANEL, radius=40)
        # Inside the card at its left: toasts show at the top middle of the window.
        rib = node(card, "Ribbon", "topleft", (28, -12), (420, 90))
        image(rib, ORANGE, radius=30)
        motion.pop_in(rib, 0.1, 0.5)
        label(rib, "Title", "RUN RESULTS", 50, "center", (0, 0), (400, 80), WHITE, outline=True)

        rows = (("Distance", "DISTANCE", "distanceText", "M", 0),
                ("Destruction", "DESTRUCTION", "destructionText", "", 1),
                ("Bonus", "BONUS", "bonusText", "", 0),
                ("Score", "SCORE", "scoreText", "", 1))
        prev = None
        for i, (key, title, lst, unit, side) in enumerate(rows):
            big = key == "Score"
            row = node(card, key, "top", (0, -110 - i * 106 - (10 if big else 0)),
                       (840, 110 if big else 96), pivot=(0.5, 1))
            image(row, YELLOW if big else CARD2, radius=26)
            col = "#3A2600" if big else WHITE
            label(row, "Caption", title, 44 if big else 36, "left", (32, 0), (360, 60),
                  col if big else MUTED, align=3, shadow=not big)
            v = label(row, "Value", "0", 60 if big else 50, "right", (-90 if unit else -32, 0),
                      (360, 80), col, align=5, shadow=not big)
            v.comp("SC_CountAnimation")
            if unit:
                label(row, "Unit", unit, 36, "right", (-32, -4), (50, 56), MUTED, align=3)
            self.lists[lst].append(v)
            f = {"slideFrom": side, "actWhenEnabled": True, "playSound": True}
            if prev is not None:
                f["playWhenThisEnds"] = prev.ref("SC_ButtonSlideAnimation")
            row.comp("SC_ButtonSlideAnimation", **f)
            prev = row

        best = node(card, "Best", "top", (0, -562), (840, 70), pivot=(0.5, 1))
        icon(best, "Icon", "star", 50, "left", (30, 0), YELLOW)
        label(best, "Caption", "BEST DISTANCE", 32, "left", (96, 0), (360, 50), MUTED, align=3)
        hv = label(best, "Value", "0", 44, "right", (-90, 0), (300, 60), WHITE, align=5)
        label(best, "Unit", "M", 32, "right", (-32, -2), (50, 50), MUTED, align=3)
        self.gm_fields["Highestdistancetext"] = hv.ref()

        prog = node(card, "Progress", "top", (0, -650), (760, 24), pivot=(0.5, 1))
        image(prog, "#FFFFFF26", radius=12)
        pa = fill_node(prog, "FillArea")
        pf = fill_node(pa, "Fill")
        image(pf, GREEN, radius=12)
        prog.comp("Slider", fillRect=pf.ref("RectTransform"), interactable=False, minValue=0,
                  maxValue=1, value=0)
        icon(prog, "Goal", "flag", 56, "right", (52, 8))
        label(prog, "Caption", "LEVEL PROGRESS", 24, "top", (0, 34), (400, 34), MUTED)
        self.gm_fields["distanceSlider"] = prog.ref("Slider")

        retry = button(card, "Retry", [call(gm, "Restart", "false")], "bottom", (-210, 40),
                       (380, 120), BLUE, "RETRY", 50, "retry", 62)
        nxt = button(card, "Next", [call(gm, "CheckAndLoadNextScene")], "bottom", (-210, 40),
                     (380, 120), GREEN, active=False)
        pic = node(nxt, "Picture", "left", (14, 0), (150, 92), pivot=(0, 0.5))
        nth = min(self.t["n"] + 1, 5)
        image(pic, WHITE, theme_picture(nth), radius=14)
        label(nxt, "Caption", "NEXT", 50, "right", (-24, 0), (190, 80), WHITE, align=5)
        self.gm_fields["restartSceneButton"] = retry.ref("Button")
        self.gm_fields["nextSceneButton"] = nxt.ref("Button")
        self.gm_fields["Nextbuttonimg"] = pic.ref("Image")
        vretry = button(card, "VideoRetry", [call(gm, "Restart", "true")], "bottom", (210, 40),
                        (380, 120), PURPLE, "AD + RETRY", 40, "video", 56)
        motion.stagger([retry, nxt, vretry], motion.pop_in, 0.08, 0.6)
        # What each choice pays, filled in from the run's score.
        pays = {}
        for key, b, x in (("Retrypays", retry, 0), ("Nextpays", nxt, 40),
                          ("Videoretrypays", vretry, 30)):
            pays[key] = label(b, "Pays", "+0", 26, "bottom", (x, 4), (300, 32), YELLOW).ref()
        self.result_pays = pays

        # Free coins: stop the swinging pin over a multiplier.
        wheel = node(p, "FreeCoins", "center", (500, 12), (640, 700))
        image(wheel, PANEL, radius=40)
        motion.slide_in(wheel, motion.RIGHT, 0.2, 1000)
        label(wheel, "Title", "FREE COINS", 52, "top", (0, -26), (600, 70), YELLOW, outline=True)
        label(wheel, "Hint", "Stop the pin to multiply your score", 28, "top", (0, -96),
              (600, 40), MUTED)
        face = node(wheel, "Wheel", "top", (0, -150), (600, 319), pivot=(0.5, 1))
        image(face, WHITE, UIG + "wheel")
        for mult, a0, a1, _ in pictures.WHEEL_SECTORS:
            a = math.radians(90 + (a0 + a1) / 2.0)
            r = 200
            label(face, "X%d" % mult, "x%d" % mult, 44, "bottom",
                  (r * math.cos(a), 19 + r * math.sin(a) - 22), (110, 60), WHITE, outline=True)
        pin_pivot = node(face, "PinPivot", "bottom", (0, 19), (10, 10))
        pin = node(pin_pivot, "Pin", "center", (0, 0), (40, 250), pivot=(0.5, 0.06))
        image(pin, WHITE, UIG + "pin")
        pin.comp("Animator", controller="Animations/Pin")
        self.gm_fields["Pinanimator"] = pin.ref("Animator")
        hub = node(pin_pivot, "Hub", "center", (0, 0), (70, 70))
        image(hub, "#FFD54A", radius=35)
        free = button(wheel, "Spin", [call(gm, "Freecoinsclicked")], "bottom", (0, 60), (440, 130),
                      GREEN, "STOP & COLLECT", 40, "video", 62)
        # Pulse first: its enable puts the button at full size, the pop then takes it to zero.
        motion.pulse(free, 1.06, 0.5, 1.0)
        motion.pop_in(free, 0.45)
        self.gm_fields["Tryfreebtn"] = free.ref()
        sp = label(wheel, "Pays", "UP TO +0", 30, "bottom", (0, 14), (560, 40), YELLOW)
        # The game itself answers this one (it writes the run's replay), so it wires no call.
        # Out of the way of the choices, so the arrows between them never land on it.
        button(p, "SaveReplay", [], "bottomright", (-40, BANNER_CLEAR), (330, 76), GREY,
               "SAVE REPLAY (R)",
               30, "video", 44)
        p.comp("C_ResultPayouts", Spinpays=sp.ref(), **self.result_pays)
        feedback.coin_counter(coins, p, card)
        return p

    def settings(self, gm):
        p = fill_node(self.canvas, "Settings", active=False)
        image(p, "#000000B0", raycast=True)
        p.comp("CanvasGroup")
        p.comp("Animator", controller="Animations/Popup", unscaledTime=True)
        # 850 high, a little above the middle: the canvas is about 935 units high on a 21:9
        # screen, where BACK must still clear the banner's strip.
        box = node(p, "Box", "center", (0, 20), (760, 850))
        image(box, CARD, radius=40, raycast=True)
        label(box, "Title", "SETTINGS", 64, "top", (0, -36), (600, 90), WHITE, outline=True)

        def row(name, method, y, colour, caption, ic, active=True):
            return button(box, name, [call(p, method, component="Settingspage")], "top", (0, y),
                          (520, 80), colour, caption, 38, ic, 50, active=active)

        def volume(name, caption, y):
            """A volume between its - and + buttons, each a focus stop of its own."""
            r = node(box, name, "top", (0, y), (520, 80))
            image(r, PANEL, radius=26)
            text = label(r, "Caption", caption + " 100%", 34, "center", (0, 0), (290, 60), WHITE)
            down = button(r, "Down", [call(p, name + "downclicked", component="Settingspage")],
                          "left", (8, 0), (96, 70), GREY, "-", 54)
            up = button(r, "Up", [call(p, name + "upclicked", component="Settingspage")],
                        "right", (-8, 0), (96, 70), GREY, "+", 54)
            return r, text, down, up
        # 100 apart: room between the rows for the focus ring, and above BACK for the last.
        on = row("SoundOn", "Soundonbuttonclicked", -128, GREEN, "SOUND ON", "speaker_on")
        off = row("SoundOff", "Soundoffbuttonclicked", -128, GREY, "SOUND OFF", "speaker_off",
                  active=False)
        music, music_text, _, _ = volume("Music", "MUSIC", -228)
        effects, effects_text, _, _ = volume("Effects", "EFFECTS", -328)
        full = row("FullScreen", "Fullscreenbuttonclicked", -428, ORANGE, "FULL SCREEN: OFF",
                   "expand")
        quality = row("Quality", "Qualitybuttonclicked", -528, PURPLE, "QUALITY: AUTO", "gear")
        privacy = row("Privacy", "Privacybuttonclicked", -628, BLUE, "PRIVACY POLICY", "shield")
        back = button(box, "Back", [call(p, "Backbuttonclicked", component="Settingspage")],
                      "bottom", (0, 24), (360, 96), RED, "BACK", 46, "back", 56)
        key_hint(back, "Back", "ESC", "B", "right", (124, 0), 110)
        motion.stagger([on, off, music, effects, full, quality, privacy, back], motion.pop_in, 0.06,
                       0.12)
        p.comp("Settingspage", Soundonbtn=on.ref(), Soundoffbtn=off.ref(), Anim=p.ref("Animator"),
               Qualitylabel=quality.find("Caption").ref("Text"),
               Fullscreenlabel=full.find("Caption").ref("Text"),
               Musiclabel=music_text.ref("Text"), Effectslabel=effects_text.ref("Text"))
        return p

    def pause(self):
        """The pause screen over a run; its root stays active to hear the pause keys."""
        root = fill_node(self.canvas, "Pause")
        pb = button(self.pause_button, "Button",
                    [call(root, "Pausebuttonclicked", component="Pausepage")], "center", (0, 0),
                    (110, 110), "#000000A0", icon_name="pause", icon_size=64)
        key_hint(pb, "Pause", "ESC", "START", "bottom", (0, -56), 130)
        page = fill_node(root, "Page", active=False)
        image(page, "#05080FC8", raycast=True)
        box = node(page, "Box", "center", (0, 0), (760, 840))
        image(box, CARD, radius=40, raycast=True)
        label(box, "Title", "PAUSED", 72, "top", (0, -40), (600, 100), WHITE, outline=True)
        button(box, "Resume", [call(root, "Resumebuttonclicked", component="Pausepage")], "top",
               (0, -170), (560, 130), GREEN, "RESUME", 54, "play", 70)
        button(box, "Restart", [call(root, "Restartbuttonclicked", component="Pausepage")], "top",
               (0, -320), (560, 120), BLUE, "RESTART RUN", 44, "retry", 60)
        button(box, "Garage", [call(root, "Garagebuttonclicked", component="Pausepage")], "top",
               (0, -460), (560, 120), ORANGE, "GARAGE", 44, "wrench", 60)
        on = button(box, "SoundOn", [call(root, "Soundonbuttonclicked", component="Pausepage")],
                    "top", (0, -600), (560, 120), GREY, "SOUND ON", 44, "speaker_on", 60)
        off = button(box, "SoundOff", [call(root, "Soundoffbuttonclicked", component="Pausepage")],
                     "top", (0, -600), (560, 120), GREY, "SOUND OFF", 44, "speaker_off", 60,
                     active=False)
        label(box, "Keys", "ESC / START  RESUME", 26, "bottom", (0, 30), (700, 40), MUTED)
        root.comp("Pausepage", Page=page.ref(), Soundonbtn=on.ref(), Soundoffbtn=off.ref())
        return root

    def loading(self):
        p = fill_node(self.canvas, "Loading", active=False)
        image(p, DARK, raycast=True)
        pic = fill_node(p, "Picture")
        image(pic, "#FFFFFF70", theme_picture(self.t["n"]))
        shade = fill_node(p, "Shade")
        image(shade, "#000000A0")
        # No arrival motion here: the load can start before the first tween frame, and the
        # picture and logo must be there from the first frame.
        label(p, "Logo", "WRECKFIELD", 140, "center", (0, 160), (1200, 180), YELLOW, outline=True)
        t = label(p, "Percent", "LOADING 0 %", 52, "center", (0, -40), (800, 70), WHITE)
        _, fill = bar(p, "Bar", "center", (0, -120), (1000, 40), YELLOW, back="#FFFFFF30",
                       amount=0)
        label(p, "Tip", "TIP: upgrade the engine in the garage to launch faster", 32, "bottom",
              (0, 80), (1400, 50), MUTED)
        p.comp("LoadingPage", _ProgressBarSlider=fill.ref("Image"), _Loadingnumbertext=t.ref())
        return p

    # ---- the whole scene -------------------------------------------------------------------------
