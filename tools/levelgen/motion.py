"""Arrival motion of menu items: the game's tween components (pulse, slide-in, pop-in, item
animation, self-hiding) with the settings the menus use. Every panel keeps its animator for its
own entrance; these go on the items inside it, so the two never drive the same object."""

# Ease and loop numbers of the tween engine.
LINEAR, SPRING, OUT_EXPO, OUT_BACK = 0, 1, 9, 12
LOOP_NONE, LOOP, PING_PONG = 0, 1, 2
UP, DOWN, LEFT, RIGHT = 0, 1, 2, 3  # slide-in directions
ITEM_SCALE, ITEM_MOVE, ITEM_ALPHA = 0, 1, 2
ITEM_LEFT, ITEM_RIGHT, ITEM_UP, ITEM_DOWN = 0, 1, 2, 3


def pulse(o, amount=1.06, time=0.6, delay=0.5, ease=LINEAR):
    o.comp("LoopScaleTweenAnim", _xx=amount, _yy=amount, _time=time, _delay=delay,
           _easetype=ease, _looptype=PING_PONG)
    return o


def slide_in(o, mode, delay=0.0, distance=1000.0, time=0.6, ease=SPRING):
    o.comp("MoveTweenAnim", _moveMode=mode, moveTime=time, moveDelay=delay,
           defaultValue=distance, tweenType=ease)
    return o


def pop_in(o, delay=0.0, time=0.45, ease=OUT_BACK, once=False, scale=(1, 1, 1)):
    f = {"AnimTime": time, "AnimDelay": delay, "tweenType": ease}
    if tuple(scale) != (1, 1, 1):
        f["DefaultScaleValue"] = list(scale)
    if once:
        f["IsAnimOncePerSceneActive"] = True
    o.comp("ScaleTweenAnim", **f)
    return o


def arrive(o, kind=ITEM_SCALE, direction=ITEM_LEFT, delay=0.0):
    o.comp("UIitemanimation", Delayvalue=delay, Currentanimationtype=kind,
           Currentanimationmovedirection=direction)
    return o


def self_hide(o, seconds):
    o.comp("Disableit", Timevalue=seconds)
    return o


def stagger(items, fn, step=0.06, start=0.0, **kw):
    for i, o in enumerate(items):
        fn(o, delay=start + i * step, **kw)
