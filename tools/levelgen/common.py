"""Shared helpers of the level generator: a small object tree that knows its own paths, a
compact JSON writer, a deterministic random generator and a little rotation maths."""

import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# Inputs are read from the project's assets; output goes to ASSETS (generate.py --out moves it).
PROJECT_ASSETS = os.path.join(ROOT, "assets")
ASSETS = PROJECT_ASSETS


class Rng:
    """xorshift64*: the same numbers on every machine and Python version."""

    def __init__(self, seed):
        self.s = (seed * 0x9E3779B97F4A7C15 + 0x632BE59BD9B4E019) & 0xFFFFFFFFFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s >> 12)
        s ^= (s << 25) & 0xFFFFFFFFFFFFFFFF
        s ^= (s >> 27)
        self.s = s
        return ((s * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF) >> 11

    def uniform(self, a=0.0, b=1.0):
        return a + (b - a) * (self.next() / float(1 << 53))

    def randint(self, a, b):
        return a + self.next() % (b - a + 1)

    def choice(self, seq):
        return seq[self.next() % len(seq)]

    def chance(self, p):
        return self.uniform() < p


class Ref:
    """A reference to an object of the tree (optionally one of its components), written as the
    object's path when the file is saved."""

    def __init__(self, obj, comp=None, template=None):
        self.obj, self.comp, self.template = obj, comp, template

    def text(self):
        if self.template:
            return "template:" + self.template
        p = self.obj.path()
        return p + ("#" + self.comp if self.comp else "")


class Obj:
    """One scene object: name, transform, components and children."""

    def __init__(self, name, parent=None, position=None, rotation=None, scale=None, active=True,
                 tag=None, layer=None, template=None):
        self.name, self.parent = name, parent
        self.position, self.rotation, self.scale = position, rotation, scale
        self.active, self.tag, self.layer, self.template = active, tag, layer, template
        self.components, self.children = [], []
        if parent is not None:
            parent.children.append(self)

    def child(self, name, **kw):
        return Obj(name, self, **kw)

    def comp(self, type_, enabled=None, **fields):
        c = {"type": type_}
        if enabled is not None:
            c["enabled"] = enabled
        if fields:
            c["fields"] = fields
        self.components.append(c)
        return self

    def path(self):
        names = []
        o = self
        while o is not None:
            names.append(o.name)
            o = o.parent
        return "/".join(reversed(names))

    def ref(self, comp=None):
        return Ref(self, comp)

    def find(self, path):
        o = self
        for part in path.split("/"):
            o = next(c for c in o.children if c.name == part)
        return o

    def to_json(self):
        d = {"name": self.name}
        if self.template:
            d["template"] = self.template
        if self.tag:
            d["tag"] = self.tag
        if self.layer:
            d["layer"] = self.layer
        if not self.active:
            d["active"] = False
        if self.position is not None:
            d["position"] = list(self.position)
        if self.rotation is not None and any(abs(a) > 1e-6 for a in self.rotation):
            d["rotation"] = list(self.rotation)
        if self.scale is not None:
            d["scale"] = list(self.scale)
        if self.components:
            d["components"] = self.components
        if self.children:
            d["children"] = [c.to_json() for c in self.children]
        return d


def template_ref(path):
    return Ref(None, template=path)


def _plain(v):
    if isinstance(v, Ref):
        return v.text()
    if isinstance(v, bool) or v is None or isinstance(v, str):
        return v
    if isinstance(v, int):
        return v
    if isinstance(v, float):
        r = round(v, 3)
        if r == int(r) and abs(r) < 1e9:
            return int(r)
        return r
    if isinstance(v, dict):
        return {k: _plain(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [_plain(x) for x in v]
    if hasattr(v, "to_json"):
        return _plain(v.to_json())
    raise TypeError("cannot write %r" % (v,))


def dumps(value, width=100):
    """JSON with nesting broken over lines only where the compact form would not fit."""
    value = _plain(value)

    def compact(v):
        return json.dumps(v, separators=(", ", ": "), ensure_ascii=False)

    def emit(v, indent):
        c = compact(v)
        if len(c) + indent <= width or not isinstance(v, (dict, list)) or not v:
            return c
        pad = " " * (indent + 1)
        if isinstance(v, dict):
            items = []
            for k, x in v.items():
                head = pad + json.dumps(k) + ": "
                inline = compact(x)
                if len(head) + len(inline) <= width or not isinstance(x, (dict, list)) or not x:
                    items.append(head + inline)
                else:
                    items.append(head + emit(x, indent + 1))
            return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
        items = [pad + emit(x, indent + 1) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"

    return emit(value, 0) + "\n"


def write_text(rel, text):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    old = None
    if os.path.exists(path):
        with open(path, "rb") as f:
            old = f.read()
    data = text.encode("utf-8") if isinstance(text, str) else text
    if old != data:
        with open(path, "wb") as f:
            f.write(data)
    return path


def write_json(rel, value):
    return write_text(rel, dumps(value))


GENERATED_MARK = "generated by tools/levelgen: change the generator, not this file"


def scene_file(objects):
    return {"generated": GENERATED_MARK, "objects": [o.to_json() for o in objects]}


# ---- rotations (degrees; Euler applied as roll z, then pitch x, then yaw y) -----------------

def quat_axis(axis, deg):
    h = math.radians(deg) * 0.5
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def quat_euler(e):
    return quat_mul(quat_mul(quat_axis((0, 1, 0), e[1]), quat_axis((1, 0, 0), e[0])),
                    quat_axis((0, 0, 1), e[2]))


def rotate(q, v):
    x, y, z, w = q
    tx = 2 * (y * v[2] - z * v[1])
    ty = 2 * (z * v[0] - x * v[2])
    tz = 2 * (x * v[1] - y * v[0])
    return (v[0] + w * tx + (y * tz - z * ty),
            v[1] + w * ty + (z * tx - x * tz),
            v[2] + w * tz + (x * ty - y * tx))


def look_euler(frm, to):
    """Euler angles of a camera at `frm` looking at `to` (no roll)."""
    d = (to[0] - frm[0], to[1] - frm[1], to[2] - frm[2])
    yaw = math.degrees(math.atan2(d[0], d[2]))
    pitch = math.degrees(math.atan2(-d[1], math.hypot(d[0], d[2])))
    return (pitch, yaw, 0.0)


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def scale(a, s):
    return tuple(x * s for x in a)
