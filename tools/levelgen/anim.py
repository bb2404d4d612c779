"""Animator controllers: panel entrances and exits, the chase camera's menu and garage views,
the free-coins pin, pop-ups and hints."""


def key(t, v):
    if isinstance(v, (int, float)):
        v = [v, 0, 0]
    return {"t": t, "v": list(v)}


def track(prop, keys, path="", interp="smooth"):
    t = {"property": prop, "interpolation": interp, "keys": [key(a, b) for a, b in keys]}
    if path:
        t["path"] = path
    return t


def state(name, length, tracks=(), loop=False, transitions=()):
    s = {"name": name, "length": length, "loop": loop}
    if tracks:
        s["tracks"] = list(tracks)
    if transitions:
        s["transitions"] = list(transitions)
    return s


def on(trigger, to):
    return {"trigger": trigger, "to": to}


def at_end(to):
    return {"atEnd": True, "to": to}


def controller(default, states, any_state=()):
    c = {"type": "AnimatorController", "defaultState": default, "states": states}
    if any_state:
        c["anyState"] = list(any_state)
    return c


def panel(offset=(0, -60, 0), length=0.25):
    """A panel that rises and fades in when shown and fades out on "Out"."""
    return controller("In", [
        state("In", length, [
            track("localPosition", [(0, offset), (length, (0, 0, 0))]),
            track("localScale", [(0, (1, 1, 1))], interp="step"),
            track("opacity", [(0, 0), (length * 0.8, 1)]),
        ], transitions=[at_end("Idle")]),
        state("Idle", 1.0, [track("opacity", [(0, 1)], interp="step"),
                            track("localScale", [(0, (1, 1, 1))], interp="step"),
                            track("localPosition", [(0, (0, 0, 0))], interp="step")], loop=True),
        state("Out", 0.22, [
            track("opacity", [(0, 1), (0.2, 0)]),
            track("localScale", [(0, (1, 1, 1)), (0.2, (0.96, 0.96, 1))]),
        ]),
    ], any_state=[on("Out", "Out")])


def popup():
    """A dialog that pops in from a smaller scale."""
    return controller("In", [
        state("In", 0.3, [
            track("localScale", [(0, (0.6, 0.6, 1)), (0.2, (1.06, 1.06, 1)), (0.3, (1, 1, 1))]),
            track("opacity", [(0, 0), (0.15, 1)]),
        ], transitions=[at_end("Idle")]),
        state("Idle", 1.0, [track("opacity", [(0, 1)], interp="step"),
                            track("localScale", [(0, (1, 1, 1))], interp="step")], loop=True),
        state("Out", 0.22, [
            track("localScale", [(0, (1, 1, 1)), (0.2, (0.8, 0.8, 1))]),
            track("opacity", [(0, 1), (0.2, 0)]),
        ]),
    ], any_state=[on("Out", "Out")])


def bonus_pop():
    """Flip and drag pop-ups: punch in, sway a little."""
    return controller("In", [
        state("In", 0.35, [
            track("localScale", [(0, (0.3, 0.3, 1)), (0.22, (1.25, 1.25, 1)), (0.35, (1, 1, 1))]),
            track("opacity", [(0, 0), (0.1, 1)]),
        ], transitions=[at_end("Sway")]),
        state("Sway", 1.2, [
            track("localRotation", [(0, (0, 0, -3)), (0.6, (0, 0, 3)), (1.2, (0, 0, -3))]),
        ], loop=True),
    ])


def pulse(amount=0.08, period=1.0):
    return controller("Pulse", [
        state("Pulse", period, [
            track("localScale", [(0, (1, 1, 1)), (period / 2, (1 + amount, 1 + amount, 1)),
                                 (period, (1, 1, 1))]),
        ], loop=True),
    ])


def hint_bob():
    return controller("Bob", [
        state("Bob", 1.2, [
            track("localPosition", [(0, (0, 0, 0)), (0.6, (0, 18, 0)), (1.2, (0, 0, 0))]),
        ], loop=True),
    ])


def pin(span=85.0, period=1.6):
    """The free-coins pin swings across the wheel."""
    return controller("Swing", [
        state("Swing", period, [
            track("localRotation", [(0, (0, 0, span)), (period / 2, (0, 0, -span)),
                                    (period, (0, 0, span))]),
        ], loop=True),
    ])


def spin(period=6.0):
    return controller("Spin", [
        state("Spin", period, [
            track("localRotation", [(0, (0, 0, 0)), (period / 2, (0, 0, -180)),
                                    (period, (0, 0, -360))], interp="linear"),
        ], loop=True),
    ])


def flag_wave():
    return controller("Wave", [
        state("Wave", 1.4, [
            track("localRotation", [(0, (0, -8, 0)), (0.7, (0, 8, 0)), (1.4, (0, -8, 0))],
                  path="Cloth"),
        ], loop=True),
    ])


def camera(menu, garage, length=0.8):
    """The camera's menu view and garage view (local poses of the camera under its rig).
    "Upgrade" moves to the garage view, "Idle" back; "Launch" holds the menu view (the chase
    script takes over when a run starts)."""
    mp, mr = menu
    gp, gr = garage
    hold_menu = [track("localPosition", [(0, mp)], interp="step"),
                 track("localRotation", [(0, mr)], interp="step")]
    hold_garage = [track("localPosition", [(0, gp)], interp="step"),
                   track("localRotation", [(0, gr)], interp="step")]
    return controller("Menu", [
        state("Menu", 1.0, hold_menu, loop=True,
              transitions=[on("Upgrade", "Upgrade"), on("Idle", "Menu")]),
        state("Upgrade", length, [track("localPosition", [(0, mp), (length, gp)]),
                                  track("localRotation", [(0, mr), (length, gr)])],
              transitions=[on("Idle", "Idle"), on("Upgrade", "Upgrade"), at_end("Garage")]),
        state("Garage", 1.0, hold_garage, loop=True,
              transitions=[on("Idle", "Idle"), on("Upgrade", "Garage")]),
        state("Idle", length, [track("localPosition", [(0, gp), (length, mp)]),
                               track("localRotation", [(0, gr), (length, mr)])],
              transitions=[on("Upgrade", "Upgrade"), on("Idle", "Idle"), at_end("Menu")]),
        state("Launch", 1.0, hold_menu, loop=True),
    ], any_state=[on("Launch", "Launch")])
