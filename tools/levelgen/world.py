"""The 3D world of a level scene: the ramp with its launch trigger, the obstacle field, scenery and
the finish markers."""

import math

from common import Obj, Rng, quat_euler, rotate
from materials import mesh, part

LIP_HEIGHT = 3.0          # height of the kicker's lip above the ground
SLAB_WIDTH = 12.0
CROSS_ROAD_Z = -46.0     # the cross road behind the start pad (traffic)
BEND_OVERLAP = 3.0        # metres a slab's collider reaches back under the one before an upward bend
# Slopes of the 4 m slabs between the ramp and the lip, 2 degrees apart: a tighter bend makes a
# fast car bottom out on its skid plate and shakes loose parts off before the launch.
EASE_OUT = list(range(-18, 1, 2)) + [0]        # the ramp eases out into a short flat...
EASE_IN = [-4, -8, -12, -16]                   # from the flat start pad into the slope


def slab_centre(frm, slope, length, thickness=1.0):
    q = quat_euler((-slope, 0, 0))
    d = rotate(q, (0, 0, 1))
    nrm = rotate(q, (0, 1, 0))
    return tuple(frm[i] + d[i] * length * 0.5 - nrm[i] * thickness * 0.5 for i in range(3))


def slab_end(frm, slope, length):
    q = quat_euler((-slope, 0, 0))
    d = rotate(q, (0, 0, 1))
    return tuple(frm[i] + d[i] * length for i in range(3))


# ---- the track ----------------------------------------------------------------------------------

class Track:
    """The start pad, the ramp with its kicker, the launch trigger and the numbers the rest of
    the scene needs (spawn point, lip, finish)."""

    def __init__(self, t):
        self.t = t
        slabs = [(0.0, 20.0)]  # the flat start pad: 20 m
        slabs += [(a, 4.0) for a in EASE_IN]
        slabs += [(-20.0, float(t["ramp_length"]))]
        # ...and kicks up to the lip, steeper in later themes.
        slabs += [(a, 4.0) for a in EASE_OUT]
        slabs += [(float(a), 4.0) for a in range(2, t["kick"] + 1, 2)]
        p = (0.0, 0.0, -14.0)
        pieces = []
        for a, length in slabs:
            pieces.append((p, a, length))
            p = slab_end(p, a, length)
        shift = LIP_HEIGHT - p[1]
        self.pieces = [((q[0], q[1] + shift, q[2]), a, length) for q, a, length in pieces]
        self.lip = (p[0], p[1] + shift, p[2])
        self.top = self.pieces[0][0][1]
        # The vehicles stand on the pad; their origin is a little above its surface.
        self.spawn = (0.0, self.top + 0.15, 0.0)
        self.finish_z = float(t["finish"])
        self.finish = (0.0, self.spawn[1], self.finish_z)
        # Past the lip the landing field runs gently downhill, so a good jump keeps rolling.
        self.slope = float(t.get("valley", 3.0))
        self.valley_start = self.lip[2] + 5.0
        self.valley_end = self.finish_z + 220.0

    def height(self, z):
        """Ground height at z along the track."""
        if z <= self.valley_start:
            return 0.0
        return -(min(z, self.valley_end) - self.valley_start) * math.tan(math.radians(self.slope))

    def on_slope(self, name, z0):
        """A root whose local frame lies on the downhill field: local z runs along the slope
        from z0, local y is the slope's normal."""
        c = math.cos(math.radians(self.slope))
        return Obj(name, position=(0, self.height(z0), z0), rotation=(self.slope, 0, 0)), c

    def build(self, m, shared):
        t = self.t
        root = Obj("Track")
        for i, (frm, a, length) in enumerate(self.pieces):
            name = "Pad" if i == 0 else "Ramp%02d" % i
            c = slab_centre(frm, a, length + 0.4)
            thick = 1.0
            s = root.child(name, position=c, rotation=(-a, 0, 0),
                           scale=(SLAB_WIDTH if i else 16.0, thick, length + 0.4),
                           layer="Ground", tag="Ground")
            mesh(s, "Cube", m["platform"] if i == 0 else m["ramp"])
            # Where the ramp bends upwards, the slab's collider reaches back under the one
            # before it. Otherwise its front face stands at the joint, and a fast car whose skid
            # plate sinks into the ramp in the bend hits that face head-on and stops dead.
            back = BEND_OVERLAP if i and a > self.pieces[i - 1][1] else 0.0
            if back:
                full = length + 0.4
                s.comp("BoxCollider", center=[0, 0, -back / 2 / full], size=[1, 1, 1 + back / full])
            else:
                s.comp("BoxCollider")
            if i:
                for side in (-1, 1):
                    rc = (side * (SLAB_WIDTH / 2 + 0.15), c[1] + 0.55, c[2])
                    r = root.child("%sRail%s" % (name, "L" if side < 0 else "R"), position=rc,
                                   rotation=(-a, 0, 0), scale=(0.3, 0.5, length + 0.4))
                    mesh(r, "Cube", m["rail"])
        # Supports under the pad and the ramp.
        frm, a, length = self.pieces[0]
        for ix, x in enumerate((-6.5, 6.5)):
            for iz, z in enumerate((frm[2] + 2, frm[2] + length - 2)):
                h = self.top - 1.0
                p = root.child("PadLeg%d%d" % (ix, iz), position=(x, h / 2, z), scale=(1.4, h, 1.4))
                mesh(p, "Cube", m["pillar"])
        k = 0
        for frm, a, length in self.pieces[1:]:
            steps = int(length // 10)
            for j in range(steps):
                z = frm[2] + (j + 0.5) * length / max(steps, 1) * math.cos(math.radians(a))
                y = frm[1] + (z - frm[2]) * math.tan(math.radians(a)) - 1.0
                if y < 1.0:
                    continue
                for side in (-1, 1):
                    p = root.child("Leg%03d" % k, position=(side * 4.8, y / 2, z),
                                   scale=(0.8, y, 0.8))
                    mesh(p, "Cube", m["pillar"])
                    k += 1
        # The launch trigger stands just past the lip, where the whole vehicle has left the kicker:
        # any contact after the launch is the crash, so a car still scraping the ramp must not be
        # launched yet. It reaches down to the ground for a car that rolls off the lip slowly.
        lt = root.child("LaunchTrigger", position=(self.lip[0], self.lip[1] + 1, self.lip[2] + 5.0),
                        scale=(12, 6, 1), tag="Launcher", layer="Trigger")
        lt.comp("BoxCollider", isTrigger=True)
        lt.comp("C_Launcher")
        # Start gate over the top of the ramp.
        gate_z = 14.0
        gy = self.pieces[1][0][1] - 1.2
        for side in (-1, 1):
            g = root.child("GatePost%s" % ("L" if side < 0 else "R"),
                           position=(side * 7.4, gy + 4.0, gate_z), scale=(0.6, 8, 0.6))
            mesh(g, "Cube", m["finish"])
        b = root.child("GateBanner", position=(0, gy + 7.6, gate_z), scale=(15.4, 1.2, 0.2))
        mesh(b, "Cube", shared["checker"])
        return root

    def ground(self, m):
        root = Obj("Ground")
        zs, ze = self.valley_start, self.valley_end
        flat = root.child("Flat", position=(0, -0.5, (zs - 400) / 2), scale=(600, 1, zs + 400),
                          layer="Ground", tag="Ground")
        mesh(flat, "Cube", m["ground"], shadows=False)
        flat.comp("BoxCollider")
        length = (ze - zs) / math.cos(math.radians(self.slope))
        c = slab_centre((0, 0, zs), -self.slope, length + 1.0)
        v = root.child("Valley", position=c, rotation=(self.slope, 0, 0), scale=(600, 1, length + 1.0),
                       layer="Ground", tag="Ground")
        mesh(v, "Cube", m["ground"], shadows=False)
        v.comp("BoxCollider")
        y = self.height(ze)
        f = root.child("Floor", position=(0, y - 0.5, ze + 400), scale=(600, 1, 800),
                       layer="Ground", tag="Ground")
        mesh(f, "Cube", m["ground"], shadows=False)
        f.comp("BoxCollider")
        return root

    def finish_line(self, m, shared):
        root = Obj("Finish", position=self.finish, layer="Trigger")
        root.comp("BoxCollider", isTrigger=True, size=[140, 260, 4])
        root.comp("C_Finisher")
        y0 = self.height(self.finish_z) - self.finish[1]
        for side in (-1, 1):
            p = root.child("Post%s" % ("L" if side < 0 else "R"), position=(side * 9, y0 + 5, 0),
                           scale=(0.9, 10, 0.9))
            mesh(p, "Cube", m["finish"])
        part(root, "Banner", "Cube", shared["checker"], position=(0, y0 + 9.2, 0),
             scale=(18.9, 1.6, 0.3))
        part(root, "Strip", "Cube", shared["checker"], position=(0, y0 + 0.02, 0),
             scale=(18, 0.04, 2), shadows=False)
        return root


# ---- the obstacle field -------------------------------------------------------------------------

def field(t, track, tmpl):
    """Obstacle groups from just past the lip to beyond the finish, denser theme by theme.
    Returns the root and the number of scoring obstacles."""
    rng = Rng(t["seed"])
    z0 = track.valley_start
    root, cos_a = track.on_slope("Obstacles", z0)
    count = 0
    z = track.lip[2] + 16.0
    end = track.finish_z + 40.0
    target = t["obstacles"]
    placed = []

    def put(kind, x, zz, y=None, yaw=0.0):
        nonlocal count
        path, half = tmpl[kind]
        y = half if y is None else y
        o = root.child("%s%03d" % (kind, len(placed)), template=path,
                       position=(x, y, (zz - z0) / cos_a), rotation=(0, yaw, 0) if yaw else None)
        placed.append(o)
        if kind not in ("Wall", "Gantry", "JumpRamp"):
            count += 1
        return o

    slot = 0
    while z < end:
        remaining = max(target - count, 0)
        left = max(end - z, 1.0)
        # Enough groups to reach the target: about 5.5 obstacles per group.
        want = remaining / 5.5
        spacing = left / want if want > 0 else t["slot"][1]
        spacing = max(t["slot"][0], min(t["slot"][1] * 1.6, spacing))
        # A theme may keep the stretch before its finish free of walls (a wall stops a car dead)
        # and set closer: there a run slows down gradually, so how far it flew decides.
        reach, density = t.get("approach", (0.0, 1.0))
        approach = track.finish_z - reach < z <= track.finish_z
        if approach:
            spacing *= density
        roll = rng.uniform()
        slot += 1
        if slot % 9 == 0:
            put("Gantry", 0.0, z)
        elif slot % 7 == 0 and not approach:
            put("Wall", rng.uniform(-0.6, 0.6), z)
        elif slot % 11 == 5:
            put("JumpRamp", 0.0, z - 3.5)
            z += 8.0
            for i, x in enumerate((-1.3, 0.0, 1.3)):
                put("Crate", x, z)
            put("Crate", -0.65, z, y=1.8)
            put("Crate", 0.65, z, y=1.8)
            put("GoldCrate", 0.0, z, y=2.9)
        elif roll < 0.2:
            # A pyramid of crates.
            rows = 3 if rng.chance(0.6) else 4
            x0 = rng.uniform(-1.0, 1.0)
            for r in range(rows):
                n = rows - r
                for i in range(n):
                    put("Crate", x0 + (i - (n - 1) / 2) * 1.25, z, y=0.6 + r * 1.21)
        elif roll < 0.36:
            # A row of barrels across the lane, some on their own a step behind.
            n = rng.randint(4, 6)
            for i in range(n):
                put("Barrel", (i - (n - 1) / 2) * 1.1 + rng.uniform(-0.1, 0.1),
                    z + (0.9 if i % 2 else 0.0))
        elif roll < 0.5:
            # Tyre stacks in a zig-zag.
            for i in range(rng.randint(3, 5)):
                put("TireStack", (-1.6 if i % 2 else 1.6) + rng.uniform(-0.3, 0.3), z + i * 1.5)
        elif roll < 0.62:
            # A slalom of cones.
            n = rng.randint(6, 9)
            for i in range(n):
                put("Cone", math.sin(i * 0.9) * 2.2, z + i * 0.9)
        elif roll < 0.76:
            # Big crates with a small one on top.
            x0 = rng.uniform(-1.2, 1.2)
            put("BigCrate", x0 - 1.05, z)
            put("BigCrate", x0 + 1.05, z)
            put("Crate", x0 + rng.uniform(-0.4, 0.4), z, y=2.61)
            if rng.chance(0.5):
                put("Cone", x0 + 3.5, z + 1.0)
                put("Cone", x0 - 3.5, z + 1.0)
        elif roll < 0.9:
            # The theme's own obstacles.
            n = rng.randint(3, 4)
            for i in range(n):
                put("Special", (i - (n - 1) / 2) * 2.2 + rng.uniform(-0.2, 0.2),
                    z + rng.uniform(-0.5, 0.5), yaw=rng.uniform(-20, 20))
        else:
            # A crate line with a gold crate in the middle: worth aiming for.
            for i, x in enumerate((-2.6, -1.3, 1.3, 2.6)):
                put("Crate", x, z, yaw=rng.uniform(-10, 10))
            put("GoldCrate", 0.0, z)
        z += spacing
    return root, count


def scenery(t, track, props):
    """Static scenery off the lane: theme props along both sides and big shapes far out."""
    rng = Rng(t["seed"] * 7 + 1)
    root = Obj("Scenery")
    n = t["n"]
    names = list(props)
    big = {1: "Mesa", 2: "Peak", 3: "Tower", 4: "Volcano", 5: "Arch"}[n]
    small = [k for k in names if k != big]
    z = -120.0
    end = track.finish_z + 300
    i = 0
    while z < end:
        for side in (-1, 1):
            if rng.chance(0.75):
                kind = rng.choice(small)
                x = side * rng.uniform(19, 50)  # clear of the side road and its traffic
                if abs(z - CROSS_ROAD_Z) < 8:
                    continue
                root.child("%s%03d" % (kind, i), template=props[kind],
                           position=(x, track.height(z), z),
                           rotation=(0, rng.uniform(0, 360), 0))
                i += 1
        z += rng.uniform(14, 26)
    z = -60.0
    while z < end + 200:
        for side in (-1, 1):
            x = side * rng.uniform(90, 160)
            root.child("%s%03d" % (big, i), template=props[big],
                       position=(x, track.height(z), z), rotation=(0, rng.uniform(-25, 25), 0))
            i += 1
        z += rng.uniform(70, 120)
    # A backdrop behind the start pad, seen from the menu and the garage.
    for k in range(7):
        a = math.radians(-75 + k * 25 + rng.uniform(-6, 6))
        r = rng.uniform(170, 260)
        root.child("%s%03d" % (big, i), template=props[big],
                   position=(r * math.sin(a), 0, -r * math.cos(a)),
                   rotation=(0, rng.uniform(0, 360), 0))
        i += 1
    return root


def markers(track, m):
    root = Obj("Markers")
    for k, d in enumerate(range(100, int(track.finish_z), 100)):
        for side in (-1, 1):
            p = root.child("Marker%d%s" % (d, "L" if side < 0 else "R"),
                           position=(side * 11, track.height(d), d))
            part(p, "Post", "Cube", m["rail"], position=(0, 1.5, 0), scale=(0.3, 3, 0.3))
            part(p, "Sign", "Cube", m["finish"], position=(0, 3.2, 0), scale=(1.6, 0.9, 0.15))
    return root
