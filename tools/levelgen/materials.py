"""Materials shared by every level and those of each theme, and the helpers that put meshes on
objects."""

from common import Obj, write_json

MESH = {k: "Meshes/" + k for k in ("Cube", "SubdividedCube", "Wedge", "Cylinder", "Sphere",
                                   "Plane", "Quad")}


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


# Box collider sizes for solid parts, in the unit mesh's space: a cube exactly, a round shape by a
# box a little inside it, so nothing invisible sticks out of the rounded sides.
SOLID_BOX = {"Cube": None, "Cylinder": [0.75, 1, 0.75], "Sphere": [0.7, 0.7, 0.7]}


def part(parent, name, mesh_name, mat, position=(0, 0, 0), scale=(1, 1, 1), rotation=None,
         shadows=True, solid=False):
    """A mesh child; `solid` gives it a static box collider, for scenery a vehicle can run into."""
    o = parent.child(name, position=position, scale=scale, rotation=rotation)
    mesh(o, mesh_name, mat, shadows)
    if solid:
        size = SOLID_BOX[mesh_name]
        o.comp("BoxCollider", **({} if size is None else {"size": size}))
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
