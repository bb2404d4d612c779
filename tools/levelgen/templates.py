"""The templates a level builds from: obstacles, theme props and effects."""

import math

from common import Obj, scene_file, write_json
from materials import mesh, obstacle_root, part
from world import slab_centre


# ---- obstacle templates -------------------------------------------------------------------------
# Every obstacle's origin is the centre of its collider; `HALF_HEIGHT` says how high that is
# above the ground when it stands.

HALF_HEIGHT = {"Crate": 0.6, "BigCrate": 1.0, "GoldCrate": 0.5, "Barrel": 0.6, "TireStack": 0.5,
               "Cone": 0.375, "Special": None}


def special_obstacle(t, m, shared):
    """The theme's own obstacle and the half height it stands on."""
    special = t["special"]
    if special == "haybale":
        o = obstacle_root("HayBale", 30, 50, "BoxCollider", size=(1.6, 1.4, 1.4))
        part(o, "Bale", "Cylinder", m["special"], rotation=(0, 0, 90), scale=(1.4, 1.6, 1.4))
        for i, x in enumerate((-0.4, 0.4)):
            part(o, "Twine%d" % i, "Cylinder", m["ring"], position=(x, 0, 0),
                 rotation=(0, 0, 90), scale=(1.42, 0.05, 1.42), shadows=False)
        half = 0.7
    elif special == "snowman":
        o = obstacle_root("Snowman", 30, 30, "BoxCollider", size=(1.2, 2.4, 1.2))
        part(o, "Bottom", "Sphere", m["special"], position=(0, -0.65, 0), scale=(1.2, 1.1, 1.2))
        part(o, "Middle", "Sphere", m["special"], position=(0, 0.25, 0), scale=(0.9, 0.85, 0.9))
        part(o, "Head", "Sphere", m["special"], position=(0, 0.9, 0), scale=(0.6, 0.6, 0.6))
        part(o, "Nose", "Cylinder", shared["carrot"], position=(0, 0.9, -0.38),
             rotation=(90, 0, 0), scale=(0.08, 0.3, 0.08), shadows=False)
        for i, x in enumerate((-0.12, 0.12)):
            part(o, "Eye%d" % i, "Sphere", shared["coal"], position=(x, 1.0, -0.27),
                 scale=(0.08, 0.08, 0.08), shadows=False)
        half = 1.2
    elif special == "barrier":
        o = obstacle_root("Barrier", 25, 120, "BoxCollider", size=(2.2, 0.9, 0.6))
        part(o, "Top", "Cube", m["special"], position=(0, 0.1, 0), scale=(2.2, 0.7, 0.35))
        part(o, "Foot", "Cube", m["special"], position=(0, -0.3, 0), scale=(2.2, 0.3, 0.6))
        half = 0.45
    elif special == "basalt":
        o = obstacle_root("Basalt", 30, 100, "BoxCollider", size=(1.5, 1.1, 1.3))
        part(o, "Rock", "Sphere", m["special"], scale=(1.7, 1.3, 1.5))
        part(o, "Chip", "Sphere", m["special"], position=(0.5, 0.3, 0.2), scale=(0.7, 0.6, 0.6))
        half = 0.55
    else:
        o = obstacle_root("Orb", 30, 20, "SphereCollider")
        o.components[1]["fields"] = {"radius": 0.6}
        part(o, "Glow", "Sphere", m["special"], scale=(1.2, 1.2, 1.2))
        half = 0.6
    return o, half


def obstacle_templates(t, m, shared):
    n = t["n"]
    folder = "Props/Theme%d/" % n
    out = {}

    def save(name, obj, half):
        write_json("templates/" + folder + name + ".json", scene_file([obj]))
        out[name] = (folder + name, half)

    o = obstacle_root("Crate", 10, 30, "BoxCollider", size=(1.2, 1.2, 1.2))
    part(o, "Box", "Cube", m["crate"], scale=(1.2, 1.2, 1.2))
    save("Crate", o, 0.6)

    o = obstacle_root("BigCrate", 25, 90, "BoxCollider", size=(2, 2, 2))
    part(o, "Box", "Cube", m["bigcrate"], scale=(2, 2, 2))
    save("BigCrate", o, 1.0)

    o = obstacle_root("GoldCrate", 100, 20, "BoxCollider", size=(1, 1, 1))
    part(o, "Box", "Cube", shared["gold"], scale=(1, 1, 1))
    part(o, "Band", "Cube", shared["white"], scale=(1.04, 0.18, 1.04), shadows=False)
    save("GoldCrate", o, 0.5)

    o = obstacle_root("Barrel", 15, 40, "BoxCollider", size=(0.9, 1.2, 0.9))
    part(o, "Body", "Cylinder", m["barrel"], scale=(0.9, 1.2, 0.9))
    for i, y in enumerate((-0.32, 0.32)):
        part(o, "Ring%d" % i, "Cylinder", m["ring"], position=(0, y, 0),
             scale=(0.94, 0.07, 0.94), shadows=False)
    part(o, "Lid", "Cylinder", m["ring"], position=(0, 0.6, 0), scale=(0.7, 0.02, 0.7),
         shadows=False)
    save("Barrel", o, 0.6)

    o = obstacle_root("TireStack", 20, 25, "BoxCollider", size=(1.2, 1.0, 1.2))
    for i, y in enumerate((-0.33, 0.0, 0.33)):
        part(o, "Tyre%d" % i, "Cylinder", m["tire"], position=(0, y, 0),
             scale=(1.2, 0.31, 1.2))
    part(o, "Hub", "Cylinder", m["hub"], scale=(0.5, 1.02, 0.5), shadows=False)
    save("TireStack", o, 0.5)

    o = obstacle_root("Cone", 5, 4, "BoxCollider", size=(0.55, 0.75, 0.55))
    part(o, "Base", "Cube", m["cone"], position=(0, -0.35, 0), scale=(0.62, 0.05, 0.62))
    for i, (s, y) in enumerate(((0.46, -0.22), (0.34, 0.02), (0.22, 0.26))):
        part(o, "Step%d" % i, "Cylinder", shared["white"] if i == 1 else m["cone"],
             position=(0, y, 0), scale=(s, 0.25, s))
    save("Cone", o, 0.375)

    o, half = special_obstacle(t, m, shared)
    save("Special", o, half)

    # A wall of fragments: each brick stays put until something other than a brick hits it. The
    # wall's points marker is switched off so its layer step leaves the bricks on "Fragment".
    o = Obj("Wall", tag="Obstacle")
    o.comp("C_Obstable", enabled=False, obstacleName="Wall", points=40, isSleeping=False)
    bw, bh, bd = 1.2, 0.6, 0.6
    for row in range(4):
        offset = 0.3 if row % 2 else -0.3
        for col in range(5):
            x = (col - 2) * bw + offset
            b = o.child("Brick%d_%d" % (row, col), position=(x, bh * (row + 0.5) + 0.005 * row, 0),
                        scale=(bw - 0.02, bh - 0.01, bd), layer="Fragment")
            mesh(b, "Cube", m["brick"])
            b.comp("BoxCollider")
            b.comp("Rigidbody", mass=8, isKinematic=True)
            b.comp("C_Fragments")
    write_json("templates/" + folder + "Wall.json", scene_file([o]))
    out["Wall"] = (folder + "Wall", 0.0)

    # A gantry with hanging pieces that break off when the vehicle's body parts pass through.
    o = Obj("Gantry")
    for i, x in enumerate((-6.8, 6.8)):
        p = part(o, "Post%d" % i, "Cube", m["gantry"], position=(x, 3.6, 0), scale=(0.5, 7.2, 0.5))
        p.comp("BoxCollider")
    part(o, "Beam", "Cube", m["gantry"], position=(0, 7.2, 0), scale=(14.1, 0.6, 0.6))
    for i, x in enumerate((-2.7, -0.9, 0.9, 2.7)):
        piece = o.child("Piece%d" % i, position=(x, 3.9, 0), scale=(1.6, 5.6, 0.16),
                        tag="Breakable")
        mesh(piece, "Cube", m["sign"])
        piece.comp("BoxCollider", isTrigger=True)
        piece.comp("Rigidbody", mass=12, isKinematic=True)
        piece.comp("BreakObjects")
    write_json("templates/" + folder + "Gantry.json", scene_file([o]))
    out["Gantry"] = (folder + "Gantry", 0.0)

    # A small jump ramp on the field (static ground).
    o = Obj("JumpRamp", layer="Ground", tag="Ground")
    ang, length = 16.0, 7.0
    c = slab_centre((0, 0, 0), ang, length, 0.5)
    r = part(o, "Slope", "Cube", m["ramp"], position=c, rotation=(-ang, 0, 0),
             scale=(4.5, 0.5, length))
    r.comp("BoxCollider")
    r.layer = "Ground"
    top = length * math.sin(math.radians(ang))
    part(o, "Back", "Cube", m["pillar"], position=(0, top / 2, length * math.cos(math.radians(ang))),
         scale=(4.5, top, 0.4))
    write_json("templates/" + folder + "JumpRamp.json", scene_file([o]))
    out["JumpRamp"] = (folder + "JumpRamp", 0.0)
    return out


# ---- scenery templates --------------------------------------------------------------------------

def prop_templates(t, m, shared):
    n = t["n"]
    folder = "Props/Theme%d/" % n
    out = {}

    def save(name, obj):
        write_json("templates/" + folder + name + ".json", scene_file([obj]))
        out[name] = folder + name

    if n == 1:
        o = Obj("Cactus")
        part(o, "Trunk", "Cylinder", m["cactus"], position=(0, 2, 0), scale=(0.7, 4, 0.7),
             solid=True)
        part(o, "ArmL", "Cylinder", m["cactus"], position=(-0.7, 2.4, 0), scale=(0.45, 1.6, 0.45))
        part(o, "ArmLBase", "Cylinder", m["cactus"], position=(-0.4, 1.7, 0), rotation=(0, 0, 90),
             scale=(0.4, 0.7, 0.4))
        part(o, "ArmR", "Cylinder", m["cactus"], position=(0.7, 2.9, 0), scale=(0.45, 1.4, 0.45))
        part(o, "ArmRBase", "Cylinder", m["cactus"], position=(0.4, 2.3, 0), rotation=(0, 0, 90),
             scale=(0.4, 0.7, 0.4))
        save("Cactus", o)
        o = Obj("Rock")
        part(o, "A", "Sphere", m["rock"], position=(0, 0.6, 0), scale=(3, 1.8, 2.4), solid=True)
        part(o, "B", "Sphere", m["rock"], position=(1.4, 0.4, 0.6), scale=(1.6, 1.2, 1.4),
             solid=True)
        save("Rock", o)
        o = Obj("Mesa")
        part(o, "Body", "Cube", m["mesa"], position=(0, 14, 0), scale=(40, 28, 36), solid=True)
        part(o, "Cap", "Cube", m["mesatop"], position=(0, 28.5, 0), scale=(41, 1.5, 37))
        part(o, "Step", "Cube", m["mesa"], position=(12, 6, 14), scale=(22, 12, 16), solid=True)
        save("Mesa", o)
    elif n == 2:
        o = Obj("Pine")
        part(o, "Trunk", "Cylinder", m["trunk"], position=(0, 1, 0), scale=(0.5, 2, 0.5),
             solid=True)
        for i, (s, y) in enumerate(((3.2, 2.6), (2.5, 4.2), (1.7, 5.6), (0.9, 6.7))):
            part(o, "Tier%d" % i, "Sphere", m["pine"], position=(0, y, 0), scale=(s, s * 0.75, s))
        part(o, "Snow", "Sphere", m["snowcap"], position=(0, 7.05, 0), scale=(0.7, 0.45, 0.7))
        save("Pine", o)
        o = Obj("Peak")
        part(o, "Ridge", "Cube", m["peak"], rotation=(0, 0, 45), scale=(40, 40, 70), solid=True)
        part(o, "Cap", "Cube", m["snowcap"], position=(0, 20.5, 0), rotation=(0, 0, 45),
             scale=(12.5, 12.5, 71))
        save("Peak", o)
        o = Obj("SnowRock")
        part(o, "Rock", "Sphere", m["rock"], position=(0, 0.7, 0), scale=(3, 2, 2.6), solid=True)
        part(o, "Snow", "Sphere", m["snowcap"], position=(0, 1.4, 0), scale=(2.4, 0.8, 2.1))
        save("SnowRock", o)
    elif n == 3:
        for name, (w, h, d), mat in (("Tower", (16, 46, 16), "building"),
                                     ("Block", (22, 24, 18), "building2"),
                                     ("Slab", (14, 32, 26), "building")):
            o = Obj(name)
            part(o, "Body", "Cube", m[mat], position=(0, h / 2, 0), scale=(w, h, d), solid=True)
            part(o, "Roof", "Cube", m["pole"], position=(0, h + 0.5, 0), scale=(w + 0.6, 1, d + 0.6))
            save(name, o)
        o = Obj("Lamp")
        part(o, "Pole", "Cylinder", m["pole"], position=(0, 3.5, 0), scale=(0.2, 7, 0.2),
             solid=True)
        part(o, "Arm", "Cube", m["pole"], position=(-0.9, 6.9, 0), scale=(1.8, 0.15, 0.2))
        part(o, "Head", "Cube", shared["lamp"], position=(-1.7, 6.75, 0), scale=(0.7, 0.15, 0.4),
             shadows=False)
        save("Lamp", o)
        o = Obj("Containers")
        part(o, "A", "Cube", m["container"], position=(0, 1.3, 0), scale=(2.4, 2.6, 6), solid=True)
        part(o, "B", "Cube", m["container2"], position=(2.5, 1.3, 0.4), scale=(2.4, 2.6, 6),
             solid=True)
        part(o, "C", "Cube", m["container"], position=(1.2, 3.9, 0.2), rotation=(0, 8, 0),
             scale=(2.4, 2.6, 6), solid=True)
        save("Containers", o)
    elif n == 4:
        o = Obj("Spike")
        part(o, "A", "Cube", m["spike"], position=(0, 3, 0), rotation=(8, 20, 45), scale=(3, 3, 3),
             solid=True)
        part(o, "B", "Cube", m["spike"], position=(1.5, 1.5, 1), rotation=(20, 60, 30),
             scale=(2, 4, 2), solid=True)
        save("Spike", o)
        o = Obj("LavaPool")
        part(o, "Lava", "Cylinder", m["lava"], position=(0, 0.03, 0), scale=(9, 0.06, 6),
             shadows=False)
        part(o, "Rim", "Cylinder", m["spike"], position=(0, 0.02, 0), scale=(10, 0.04, 7),
             shadows=False)
        save("LavaPool", o)
        o = Obj("Volcano")
        part(o, "Cone", "Cube", m["volcano"], rotation=(0, 0, 45), scale=(60, 60, 90), solid=True)
        part(o, "Crater", "Cube", m["lava"], position=(0, 41.5, 0), rotation=(0, 0, 45),
             scale=(4, 4, 40), shadows=False)
        save("Volcano", o)
    else:
        o = Obj("Pylon")
        part(o, "Mast", "Cube", m["pylon"], position=(0, 6, 0), scale=(0.6, 12, 0.6), solid=True)
        for i, y in enumerate((3, 6.5, 10)):
            part(o, "Ring%d" % i, "Cylinder", m["neon%d" % (1 + i % 3)], position=(0, y, 0),
                 scale=(1.6, 0.15, 1.6), shadows=False)
        save("Pylon", o)
        o = Obj("Arch")
        part(o, "L", "Cube", m["neon2"], position=(-8, 6, 0), scale=(0.5, 12, 0.5), shadows=False,
             solid=True)
        part(o, "R", "Cube", m["neon2"], position=(8, 6, 0), scale=(0.5, 12, 0.5), shadows=False,
             solid=True)
        part(o, "Top", "Cube", m["neon1"], position=(0, 12, 0), scale=(16.5, 0.5, 0.5),
             shadows=False)
        save("Arch", o)
        o = Obj("FloatCube")
        part(o, "Cube", "Cube", m["neon3"], position=(0, 6, 0), rotation=(35, 45, 0),
             scale=(3, 3, 3), shadows=False)
        save("FloatCube", o)
    return out


# ---- effect templates ---------------------------------------------------------------------------

def effect_templates(shared):
    def ps(name, **fields):
        o = Obj(name)
        o.comp("ParticleSystem", **fields)
        return o

    blast = ps("BlastEffect", looping=False, duration=1.0, startLifetime=[0.5, 1.1],
               startSpeed=[6, 14], startSize=[1.2, 2.6], startColor="#FFFFFF",
               gravityModifier=-0.1, drag=2.5, maxParticles=90, simulationSpace=1,
               rateOverTime=0, bursts=[{"time": 0, "count": 70}], shape=1, shapeRadius=0.8,
               material=shared["fire"], destroyOnFinish=True,
               colorOverLifetime=[{"time": 0, "color": "#FFF2B0FF"},
                                  {"time": 0.3, "color": "#FF8A20E0"},
                                  {"time": 1, "color": "#50201000"}],
               sizeOverLifetime=[{"time": 0, "value": 0.6}, {"time": 1, "value": 1.8}])
    blast.position = (0, 1, 0)
    smoke = blast.child("Smoke")
    smoke.comp("ParticleSystem", looping=False, duration=1.5, startLifetime=[1.5, 2.5],
               startSpeed=[2, 5], startSize=[2, 3.5], startColor="#3A3634", gravityModifier=-0.15,
               drag=1.2, maxParticles=40, simulationSpace=1, rateOverTime=0,
               bursts=[{"time": 0.05, "count": 30}], shape=1, shapeRadius=1.0,
               material=shared["smoke"], destroyOnFinish=True,
               colorOverLifetime=[{"time": 0, "color": "#FFFFFFC0"},
                                  {"time": 1, "color": "#FFFFFF00"}],
               sizeOverLifetime=[{"time": 0, "value": 0.5}, {"time": 1, "value": 2.2}])
    write_json("templates/Effects/Blast.json", scene_file([blast]))

    fire = ps("FireEffect", looping=True, startLifetime=[0.5, 0.9], startSpeed=[1.5, 3],
              startSize=[0.6, 1.2], startColor="#FFFFFF", gravityModifier=-0.4,
              maxParticles=80, simulationSpace=1, rateOverTime=60, shape=0, shapeAngle=15,
              shapeRadius=0.5, material=shared["fire"],
              colorOverLifetime=[{"time": 0, "color": "#FFE08AFF"},
                                 {"time": 0.5, "color": "#FF6A10C0"},
                                 {"time": 1, "color": "#40100000"}],
              sizeOverLifetime=[{"time": 0, "value": 1}, {"time": 1, "value": 0.3}])
    fire.position = (0, 1.2, 0)
    fire.rotation = (-90, 0, 0)
    fs = fire.child("Smoke")
    fs.comp("ParticleSystem", looping=True, startLifetime=[1.5, 2.5], startSpeed=[1.5, 2.5],
            startSize=[1.0, 1.8], startColor="#2A2624", gravityModifier=-0.1, maxParticles=60,
            simulationSpace=1, rateOverTime=18, shape=0, shapeAngle=12, shapeRadius=0.4,
            material=shared["smoke"],
            colorOverLifetime=[{"time": 0, "color": "#FFFFFF00"}, {"time": 0.2, "color": "#FFFFFFA0"},
                               {"time": 1, "color": "#FFFFFF00"}],
            sizeOverLifetime=[{"time": 0, "value": 0.6}, {"time": 1, "value": 2.5}])
    fs.position = (0, 0, 0.8)
    write_json("templates/Effects/Fire.json", scene_file([fire]))
    return "Effects/Blast", "Effects/Fire"


def confetti(parent, name, position, shared, burst, active):
    """Celebration paper: three colours of confetti bursting in front of the camera."""
    o = parent.child(name, position=position, active=active, rotation=(-60, 0, 0))
    colors = ["#FF3B6B", "#FFD54A", "#2EE6FF", "#7ED321"]
    for i, col in enumerate(colors):
        c = o.child("Paper%d" % i, rotation=(0, i * 12 - 18, 0))
        c.comp("ParticleSystem", looping=not burst, duration=2.0, startLifetime=[2.2, 3.2],
               startSpeed=[7, 12], startSize=[0.18, 0.3], startColor=col, gravityModifier=0.35,
               drag=1.2, maxParticles=90, simulationSpace=1,
               rateOverTime=0 if burst else 12,
               bursts=[{"time": 0, "count": 60}], shape=0, shapeAngle=35, shapeRadius=0.6,
               material=shared["confetti"], randomSeed=11 + i,
               colorOverLifetime=[{"time": 0, "color": "#FFFFFFFF"},
                                  {"time": 0.8, "color": "#FFFFFFFF"},
                                  {"time": 1, "color": "#FFFFFF00"}])
    return o


def wreck_dust(parent, name, position, shared, ground, active):
    """The dust a wreck kicks up as it settles: slow puffs in the colour of the ground and a few
    chips falling through them, low in the view so the wreck stays in sight."""
    o = parent.child(name, position=position, active=active, rotation=(-80, 0, 0))
    puffs = o.child("Dust")
    puffs.comp("ParticleSystem", looping=True, duration=2.0, startLifetime=[1.6, 2.6],
               startSpeed=[0.6, 1.6], startSize=[1.2, 2.4], startColor=ground + "70",
               gravityModifier=-0.02, drag=0.8, maxParticles=40, simulationSpace=1,
               rateOverTime=14, shape=1, shapeRadius=3.5, material=shared["smoke"], randomSeed=21,
               colorOverLifetime=[{"time": 0, "color": "#FFFFFF00"},
                                  {"time": 0.25, "color": "#FFFFFFFF"},
                                  {"time": 1, "color": "#FFFFFF00"}],
               sizeOverLifetime=[{"time": 0, "value": 0.6}, {"time": 1, "value": 1.6}])
    chips = o.child("Chips")
    chips.comp("ParticleSystem", looping=True, duration=2.0, startLifetime=[0.8, 1.4],
               startSpeed=[2, 4], startSize=[0.06, 0.14], startColor=ground,
               gravityModifier=0.8, drag=0.3, maxParticles=40, simulationSpace=1,
               rateOverTime=10, shape=1, shapeRadius=3.0, material=shared["smoke"], randomSeed=23)
    return o


def weather(parent, kind, shared):
    if not kind:
        return None
    o = parent.child("Weather", position=(0, 6, 18), rotation=(90, 0, 0))
    if kind == "snow":
        o.comp("ParticleSystem", startLifetime=[5, 7], startSpeed=[1.0, 2.0], startSize=[0.1, 0.22],
               startColor="#FFFFFFE0", gravityModifier=0.03, maxParticles=500, simulationSpace=1,
               rateOverTime=80, shape=1, shapeRadius=26, material=shared["snow"], randomSeed=7)
    elif kind == "embers":
        o.rotation = (-90, 0, 0)
        o.position = (0, -4, 18)
        o.comp("ParticleSystem", startLifetime=[3, 5], startSpeed=[1, 2.5], startSize=[0.08, 0.2],
               startColor="#FF8A2A", gravityModifier=-0.05, maxParticles=300, simulationSpace=1,
               rateOverTime=50, shape=1, shapeRadius=22, material=shared["ember"], randomSeed=9,
               colorOverLifetime=[{"time": 0, "color": "#FFFFFF00"},
                                  {"time": 0.2, "color": "#FFFFFFFF"},
                                  {"time": 1, "color": "#FFFFFF00"}])
    else:
        o.comp("ParticleSystem", startLifetime=[3, 5], startSpeed=[0.3, 0.8], startSize=[0.1, 0.25],
               startColor="#7FF6FF", gravityModifier=-0.02, maxParticles=250, simulationSpace=1,
               rateOverTime=40, shape=1, shapeRadius=24, material=shared["ember"], randomSeed=13,
               colorOverLifetime=[{"time": 0, "color": "#FFFFFF00"},
                                  {"time": 0.5, "color": "#FFFFFFFF"},
                                  {"time": 1, "color": "#FFFFFF00"}])
    return o
