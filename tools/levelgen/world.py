"""The 3D world of a level scene: materials, obstacle and prop templates, the ramp with its launch
trigger, the obstacle field, scenery, the finish, lights, camera and effects."""

import math

from common import Obj, Rng, quat_euler, rotate, write_json, scene_file

MESH = {k: "Meshes/" + k for k in ("Cube", "SubdividedCube", "Wedge", "Cylinder", "Sphere",
                                   "Plane", "Quad")}
LIP_HEIGHT = 3.0          # height of the kicker's lip above the ground
SLAB_WIDTH = 12.0
CROSS_ROAD_Z = -46.0     # the cross road behind the start pad (traffic)
BEND_OVERLAP = 3.0        # metres a slab's collider reaches back under the one before an upward bend
# Slopes of the 4 m slabs between the ramp and the lip, 2 degrees apart: a tighter bend makes a
# fast car bottom out on its skid plate and shakes loose parts off before the launch.
EASE_OUT = list(range(-18, 1, 2)) + [0]        # the ramp eases out into a short flat...
EASE_IN = [-4, -8, -12, -16]                   # from the flat start pad into the slope


# ---- materials ----------------------------------------------------------------------------------

def material(path, color, texture=None, tiling=None, emission=None, unlit=False, blend=0,
             specular=0.25, rim=0.3, double_sided=False):
    f = {"color": color}
    if texture:
        f["texture"] = texture
    if tiling:
        f["tiling"] = list(tiling)
    if emission:
        f["emission"] = emission
    if unlit:
        f["unlit"] = True
    if blend:
        f["blend"] = blend
    if specular != 0.25:
        f["specular"] = specular
    if rim != 0.3:
        f["rim"] = rim
    if double_sided:
        f["doubleSided"] = True
    write_json("resources/" + path + ".json", {"type": "Material", "fields": f})
    return path


def shared_materials():
    m = {}
    base = "Materials/World/"
    m["black"] = material(base + "Rubber", "#1C1C20", specular=0.1)
    m["white"] = material(base + "White", "#F2F2F2")
    m["steel"] = material(base + "Steel", "#9AA3AD", texture="Textures/World/metal",
                          specular=0.6, rim=0.4)
    m["checker"] = material(base + "Checker", "#FFFFFF", texture="Textures/World/checker",
                            tiling=(6, 1), double_sided=True)
    m["stripes"] = material(base + "Hazard", "#FFFFFF", texture="Textures/World/stripes",
                            tiling=(3, 1))
    m["gold"] = material(base + "Gold", "#FFC928", emission="#3A2A00", specular=0.9, rim=0.6)
    m["lamp"] = material(base + "LampGlow", "#FFF2C4", emission="#FFE3A0", unlit=True)
    m["carrot"] = material(base + "Carrot", "#FF7A1A")
    m["coal"] = material(base + "Coal", "#151515", specular=0.05)
    m["flagpole"] = material(base + "FlagPole", "#D8DCE0", specular=0.7)
    m["flag"] = material(base + "FlagCloth", "#FFFFFF", texture="Textures/World/checker",
                         tiling=(3, 2), double_sided=True)
    fx = "Materials/FX/"
    m["confetti"] = material(fx + "Confetti", "#FFFFFF", texture="Textures/FX/confetti",
                             unlit=True, blend=1)
    m["fire"] = material(fx + "Fire", "#FFFFFF", texture="Textures/FX/softdot", unlit=True, blend=2)
    m["smoke"] = material(fx + "Smoke", "#FFFFFF", texture="Textures/FX/softdot", unlit=True,
                          blend=1)
    m["snow"] = material(fx + "Snowflake", "#FFFFFF", texture="Textures/FX/softdot", unlit=True,
                         blend=1)
    m["ember"] = material(fx + "Ember", "#FFFFFF", texture="Textures/FX/softdot", unlit=True,
                          blend=2)
    return m


def theme_materials(t):
    n = t["n"]
    base = "Materials/Theme%d/" % n
    neon = t.get("neon", False)
    m = {}
    gtex, gcol = t["ground"]
    m["ground"] = material(base + "Ground", gcol, texture="Textures/World/" + gtex,
                           tiling=(60, 260), specular=0.1, rim=0.1,
                           unlit=neon)
    m["ramp"] = material(base + "Ramp", t["ramp"], texture="Textures/World/ramp", tiling=(1, 3),
                         specular=0.2)
    m["rail"] = material(base + "Rail", t["rail"], specular=0.5,
                         emission=t["rail"] if neon else None)
    m["pillar"] = material(base + "Pillar", t["pillar"], texture="Textures/World/metal",
                           tiling=(1, 4))
    m["platform"] = material(base + "Platform", t["platform"], texture="Textures/World/asphalt",
                             tiling=(3, 4), specular=0.3)
    m["crate"] = material(base + "Crate", t["crate"], texture="Textures/World/crate",
                          emission="#0A3A40" if neon else None)
    m["bigcrate"] = material(base + "BigCrate", t["bigcrate"], texture="Textures/World/crate",
                             emission="#3A0A30" if neon else None)
    m["barrel"] = material(base + "Barrel", t["barrel"], texture="Textures/World/metal",
                           specular=0.5, emission="#1A3A00" if neon else None)
    m["ring"] = material(base + "BarrelRing", t["barrel_ring"], specular=0.6)
    m["tire"] = material(base + "Tire", t["tire"], specular=0.1)
    m["hub"] = material(base + "Hub", "#B8BEC6", specular=0.7)
    m["cone"] = material(base + "Cone", t["cone"], emission=t["cone"] if neon else None)
    m["brick"] = material(base + "Brick", t["brick"], texture="Textures/World/brick",
                          tiling=(0.5, 0.5), emission="#1A0A50" if neon else None)
    m["gantry"] = material(base + "Gantry", t["gantry"], specular=0.4)
    m["sign"] = material(base + "Sign", t["sign"], emission=t["sign"] if neon else None,
                         double_sided=True)
    m["finish"] = material(base + "FinishPost", t["finish_color"],
                           emission=t["finish_color"] if neon else None)
    props = {
        1: dict(cactus="#4E8A3E", rock="#9A6A4A", mesa="#B5583A", mesatop="#D08A5A",
                special="#E6C35A"),
        2: dict(pine="#2F5D46", rock="#7A8694", peak="#6E85A0", snowcap="#F4F8FC",
                special="#F8FBFF", trunk="#5A3E2A"),
        3: dict(building="#8C8F9C", building2="#6A6E80", container="#2F78C8",
                container2="#C8452F", pole="#4A4E58", special="#E8E8E8"),
        4: dict(spike="#2A201E", lava="#FF6A13", volcano="#3A2A26", special="#3A302E"),
        5: dict(pylon="#1A1A2E", neon1="#2EF3FF", neon2="#FF3EC8", neon3="#B6FF3E",
                special="#FF3EC8"),
    }[n]
    for k, col in props.items():
        emissive = neon and k.startswith("neon")
        if n == 4 and k == "lava":
            m[k] = material(base + "Lava", col, emission="#FF5A00", unlit=True)
        elif n == 3 and k.startswith("building"):
            m[k] = material(base + k.capitalize(), col, texture="Textures/World/windows",
                            tiling=(3, 6), specular=0.3)
        elif n == 4 and k == "special":
            m[k] = material(base + "Basalt", col, texture="Textures/World/rock",
                            emission="#401000", specular=0.15)
        elif n == 1 and k == "special":
            m[k] = material(base + "Hay", col, texture="Textures/World/sand", tiling=(2, 2),
                            specular=0.05)
        elif n == 3 and k == "special":
            m[k] = material(base + "Barrier", "#FFFFFF", texture="Textures/World/stripes",
                            tiling=(2, 1))
        elif n == 5 and k == "special":
            m[k] = material(base + "Orb", col, emission="#C02A96", specular=0.9)
        else:
            m[k] = material(base + k.capitalize(), col, emission=col if emissive else None,
                            unlit=emissive, specular=0.15)
    return m


# ---- object helpers -----------------------------------------------------------------------------

def mesh(o, mesh_name, mat, shadows=True):
    f = {"mesh": MESH.get(mesh_name, "Meshes/" + mesh_name), "material": mat}
    if not shadows:
        f["castShadows"] = False
    return o.comp("MeshRenderer", **f)


def part(parent, name, mesh_name, mat, position=(0, 0, 0), scale=(1, 1, 1), rotation=None,
         shadows=True):
    o = parent.child(name, position=position, scale=scale, rotation=rotation)
    mesh(o, mesh_name, mat, shadows)
    return o


def obstacle_root(name, points, mass, collider, size=None, center=None):
    o = Obj(name, tag="Obstacle")
    f = {}
    if size is not None:
        f["size"] = list(size)
    if center is not None:
        f["center"] = list(center)
    o.comp("Rigidbody", mass=mass)
    o.comp(collider, **f)
    o.comp("C_Obstable", obstacleName=name, points=points, isSleeping=True)
    return o


# ---- obstacle templates -------------------------------------------------------------------------
# Every obstacle's origin is the centre of its collider; `HALF_HEIGHT` says how high that is
# above the ground when it stands.

HALF_HEIGHT = {"Crate": 0.6, "BigCrate": 1.0, "GoldCrate": 0.5, "Barrel": 0.6, "TireStack": 0.5,
               "Cone": 0.375, "Special": None}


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


def slab_centre(frm, slope, length, thickness=1.0):
    q = quat_euler((-slope, 0, 0))
    d = rotate(q, (0, 0, 1))
    nrm = rotate(q, (0, 1, 0))
    return tuple(frm[i] + d[i] * length * 0.5 - nrm[i] * thickness * 0.5 for i in range(3))


def slab_end(frm, slope, length):
    q = quat_euler((-slope, 0, 0))
    d = rotate(q, (0, 0, 1))
    return tuple(frm[i] + d[i] * length for i in range(3))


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
        part(o, "Trunk", "Cylinder", m["cactus"], position=(0, 2, 0), scale=(0.7, 4, 0.7))
        part(o, "ArmL", "Cylinder", m["cactus"], position=(-0.7, 2.4, 0), scale=(0.45, 1.6, 0.45))
        part(o, "ArmLBase", "Cylinder", m["cactus"], position=(-0.4, 1.7, 0), rotation=(0, 0, 90),
             scale=(0.4, 0.7, 0.4))
        part(o, "ArmR", "Cylinder", m["cactus"], position=(0.7, 2.9, 0), scale=(0.45, 1.4, 0.45))
        part(o, "ArmRBase", "Cylinder", m["cactus"], position=(0.4, 2.3, 0), rotation=(0, 0, 90),
             scale=(0.4, 0.7, 0.4))
        save("Cactus", o)
        o = Obj("Rock")
        part(o, "A", "Sphere", m["rock"], position=(0, 0.6, 0), scale=(3, 1.8, 2.4))
        part(o, "B", "Sphere", m["rock"], position=(1.4, 0.4, 0.6), scale=(1.6, 1.2, 1.4))
        save("Rock", o)
        o = Obj("Mesa")
        part(o, "Body", "Cube", m["mesa"], position=(0, 14, 0), scale=(40, 28, 36))
        part(o, "Cap", "Cube", m["mesatop"], position=(0, 28.5, 0), scale=(41, 1.5, 37))
        part(o, "Step", "Cube", m["mesa"], position=(12, 6, 14), scale=(22, 12, 16))
        save("Mesa", o)
    elif n == 2:
        o = Obj("Pine")
        part(o, "Trunk", "Cylinder", m["trunk"], position=(0, 1, 0), scale=(0.5, 2, 0.5))
        for i, (s, y) in enumerate(((3.2, 2.6), (2.5, 4.2), (1.7, 5.6), (0.9, 6.7))):
            part(o, "Tier%d" % i, "Sphere", m["pine"], position=(0, y, 0), scale=(s, s * 0.75, s))
        part(o, "Snow", "Sphere", m["snowcap"], position=(0, 7.05, 0), scale=(0.7, 0.45, 0.7))
        save("Pine", o)
        o = Obj("Peak")
        part(o, "Ridge", "Cube", m["peak"], rotation=(0, 0, 45), scale=(40, 40, 70))
        part(o, "Cap", "Cube", m["snowcap"], position=(0, 20.5, 0), rotation=(0, 0, 45),
             scale=(12.5, 12.5, 71))
        save("Peak", o)
        o = Obj("SnowRock")
        part(o, "Rock", "Sphere", m["rock"], position=(0, 0.7, 0), scale=(3, 2, 2.6))
        part(o, "Snow", "Sphere", m["snowcap"], position=(0, 1.4, 0), scale=(2.4, 0.8, 2.1))
        save("SnowRock", o)
    elif n == 3:
        for name, (w, h, d), mat in (("Tower", (16, 46, 16), "building"),
                                     ("Block", (22, 24, 18), "building2"),
                                     ("Slab", (14, 32, 26), "building")):
            o = Obj(name)
            part(o, "Body", "Cube", m[mat], position=(0, h / 2, 0), scale=(w, h, d))
            part(o, "Roof", "Cube", m["pole"], position=(0, h + 0.5, 0), scale=(w + 0.6, 1, d + 0.6))
            save(name, o)
        o = Obj("Lamp")
        part(o, "Pole", "Cylinder", m["pole"], position=(0, 3.5, 0), scale=(0.2, 7, 0.2))
        part(o, "Arm", "Cube", m["pole"], position=(-0.9, 6.9, 0), scale=(1.8, 0.15, 0.2))
        part(o, "Head", "Cube", shared["lamp"], position=(-1.7, 6.75, 0), scale=(0.7, 0.15, 0.4),
             shadows=False)
        save("Lamp", o)
        o = Obj("Containers")
        part(o, "A", "Cube", m["container"], position=(0, 1.3, 0), scale=(2.4, 2.6, 6))
        part(o, "B", "Cube", m["container2"], position=(2.5, 1.3, 0.4), scale=(2.4, 2.6, 6))
        part(o, "C", "Cube", m["container"], position=(1.2, 3.9, 0.2), rotation=(0, 8, 0),
             scale=(2.4, 2.6, 6))
        save("Containers", o)
    elif n == 4:
        o = Obj("Spike")
        part(o, "A", "Cube", m["spike"], position=(0, 3, 0), rotation=(8, 20, 45), scale=(3, 3, 3))
        part(o, "B", "Cube", m["spike"], position=(1.5, 1.5, 1), rotation=(20, 60, 30),
             scale=(2, 4, 2))
        save("Spike", o)
        o = Obj("LavaPool")
        part(o, "Lava", "Cylinder", m["lava"], position=(0, 0.03, 0), scale=(9, 0.06, 6),
             shadows=False)
        part(o, "Rim", "Cylinder", m["spike"], position=(0, 0.02, 0), scale=(10, 0.04, 7),
             shadows=False)
        save("LavaPool", o)
        o = Obj("Volcano")
        part(o, "Cone", "Cube", m["volcano"], rotation=(0, 0, 45), scale=(60, 60, 90))
        part(o, "Crater", "Cube", m["lava"], position=(0, 41.5, 0), rotation=(0, 0, 45),
             scale=(4, 4, 40), shadows=False)
        save("Volcano", o)
    else:
        o = Obj("Pylon")
        part(o, "Mast", "Cube", m["pylon"], position=(0, 6, 0), scale=(0.6, 12, 0.6))
        for i, y in enumerate((3, 6.5, 10)):
            part(o, "Ring%d" % i, "Cylinder", m["neon%d" % (1 + i % 3)], position=(0, y, 0),
                 scale=(1.6, 0.15, 1.6), shadows=False)
        save("Pylon", o)
        o = Obj("Arch")
        part(o, "L", "Cube", m["neon2"], position=(-8, 6, 0), scale=(0.5, 12, 0.5), shadows=False)
        part(o, "R", "Cube", m["neon2"], position=(8, 6, 0), scale=(0.5, 12, 0.5), shadows=False)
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
