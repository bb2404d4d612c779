"""What moves in a level without scoring: looping traffic on a side road and a cross road
behind the start, spinning scenery (windmills, turbines, fans, signs), the rival car that sets
off down the field when the player launches, and the steering zone past the launch where the
aircraft takes the joystick.

Traffic loops by the movers' rules: a Left or Right car restarts at x = 10 - limit or
-10 - limit, a Forward or Reverse car at z = its restart value."""

import math

from common import Obj, Rng, write_json, scene_file
from materials import material, mesh, part

# Movecar directions and the rotating scenery's senses, as the components number them.
LEFT, RIGHT, FORWARD, REVERSE = 0, 1, 2, 3
CLOCKWISE, ANTICLOCKWISE = 0, 1

TRAFFIC_COLORS = {"Red": "#E23A2E", "Blue": "#2F6FE0", "Yellow": "#F2C230", "White": "#ECEFF3",
                  "Green": "#2FA860", "Orange": "#F07A1E"}
# Kinds of traffic and how long each is, metres.
TRAFFIC = {"Sedan": 4.2, "Van": 4.8, "Bus": 10.0}

ROAD_X = 14.0        # centre of the side road, right of the track
CROSS_Z = -46.0      # centre of the cross road behind the start pad
ROAD_START = -160.0  # where the side road begins


def traffic_materials():
    return {name: material("Materials/World/Traffic%s" % name, col, specular=0.6, rim=0.35)
            for name, col in TRAFFIC_COLORS.items()}


def traffic_templates(mats):
    """One template per kind and colour: the model and its mover (fields set per car)."""
    out = {}
    for kind in TRAFFIC:
        for colour, mat in mats.items():
            name = kind + colour
            o = Obj(name)
            o.comp("Movecar", Speed=12)
            mesh(o.child("Model", position=(0, 0, 0)), "Vehicles/Traffic/" + kind, mat)
            write_json("templates/Props/Traffic/%s.json" % name, scene_file([o]))
            out[name] = "Props/Traffic/" + name
    return out


def road_strip(root, name, position, size, m):
    part(root, name, "Cube", m["platform"], position=position, scale=size, shadows=False)


def traffic(t, track, tmpl, m):
    """The side road with cars both ways and the cross road behind the pad."""
    rng = Rng(t["seed"] * 13 + 5)
    root = Obj("Traffic")
    end = track.valley_start - 8.0  # the road stays on the flat before the valley
    road_strip(root, "SideRoad", (ROAD_X, 0.01, (ROAD_START + end) / 2), (6.5, 0.02,
                                                                          end - ROAD_START), m)
    road_strip(root, "CrossRoad", (0, 0.012, CROSS_Z), (160, 0.02, 6.5), m)
    for k, z in enumerate(range(int(ROAD_START) + 6, int(end), 12)):
        part(root, "Dash%02d" % k, "Cube", m["lane"], position=(ROAD_X, 0.025, z),
             scale=(0.15, 0.02, 4), shadows=False)
    kinds = sorted(tmpl)
    n = 0

    def car(direction, position, yaw, limit, reset, speed):
        nonlocal n
        kind = rng.choice(kinds)
        if t.get("neon") and "Bus" in kind:
            kind = kind.replace("Bus", "Sedan")
        o = root.child("Car%02d" % n, template=tmpl[kind], position=position, rotation=(0, yaw, 0))
        o.comp("Movecar", Currentdirection=direction, Limitvalue=limit, Resetpos=reset,
               Speed=speed)
        n += 1

    length = end - ROAD_START
    for i in range(4):
        z = ROAD_START + length * (i + rng.uniform(0.1, 0.6)) / 4
        car(FORWARD, (ROAD_X - 1.6, 0, z), 0, end, ROAD_START, rng.uniform(11, 16))
        z = ROAD_START + length * (i + rng.uniform(0.3, 0.9)) / 4
        car(REVERSE, (ROAD_X + 1.6, 0, z), 180, ROAD_START, end, rng.uniform(11, 16))
    # Cross traffic: a Right car with limit 60 restarts at x = -70, a Left one with limit -60
    # at x = 70.
    for i in range(3):
        car(RIGHT, (-70 + 130 * (i + rng.uniform(0, 0.5)) / 3, 0, CROSS_Z - 1.6), 90, 60.0, 0.5,
            rng.uniform(9, 14))
        car(LEFT, (70 - 130 * (i + rng.uniform(0.2, 0.7)) / 3, 0, CROSS_Z + 1.6), -90, -60.0, 0.5,
            rng.uniform(9, 14))
    if t.get("neon"):
        # Hover cars cross high over the pad.
        for i, y in enumerate((16.0, 22.0)):
            car(RIGHT if i % 2 == 0 else LEFT, (0, y, -20 - 12 * i), 90 if i % 2 == 0 else -90,
                60.0 if i % 2 == 0 else -60.0, 0.5, 18.0)
    return root


# ---- spinning scenery ---------------------------------------------------------------------------

def spinner(parent, name, speed, sense, position=(0, 0, 0), rotation=None):
    o = parent.child(name, position=position, rotation=rotation)
    o.comp("Rotateobject", speed=speed, direction=sense)
    return o


def windmill(m, shared):
    """A farm windpump: a lattice tower and a many-bladed wheel facing the track."""
    o = Obj("Windmill")
    for i, (x, z) in enumerate(((-1.2, -1.2), (1.2, -1.2), (-1.2, 1.2), (1.2, 1.2))):
        part(o, "Leg%d" % i, "Cube", m["mill"], position=(x * 0.6, 4.5, z * 0.6),
             rotation=(z * 6, 0, -x * 6), scale=(0.18, 9.2, 0.18), solid=True)
    part(o, "Deck", "Cube", m["mill"], position=(0, 9.1, 0), scale=(1.4, 0.15, 1.4))
    part(o, "Vane", "Cube", m["millvane"], position=(0, 9.9, 2.2), scale=(0.06, 1.2, 2.4))
    rotor = spinner(o, "Rotor", 60, CLOCKWISE, position=(0, 9.9, -0.9))
    part(rotor, "Hub", "Cylinder", shared["steel"], rotation=(90, 0, 0), scale=(0.5, 0.3, 0.5))
    for i in range(12):
        a = math.radians(i * 30)
        part(rotor, "Blade%02d" % i, "Cube", m["millblade"],
             position=(-math.sin(a) * 1.7, math.cos(a) * 1.7, 0), rotation=(0, 12, i * 30),
             scale=(0.5, 3.0, 0.05))
    return o


def turbine(m, shared):
    """A wind turbine: tall tower, nacelle and three long blades."""
    o = Obj("Turbine")
    part(o, "Tower", "Cylinder", shared["white"], position=(0, 14, 0), scale=(1.2, 28, 1.2),
         solid=True)
    part(o, "Nacelle", "Cube", shared["white"], position=(0, 28.4, 0.6), scale=(1.4, 1.4, 3.2))
    rotor = spinner(o, "Rotor", 40, ANTICLOCKWISE, position=(0, 28.4, -1.3))
    part(rotor, "Hub", "Sphere", shared["white"], scale=(1.3, 1.3, 1.3))
    for i in range(3):
        a = math.radians(i * 120)
        part(rotor, "Blade%d" % i, "Cube", m["bladetip"] if i == 0 else shared["white"],
             position=(-math.sin(a) * 6.5, math.cos(a) * 6.5, 0), rotation=(0, 8, i * 120),
             scale=(0.9, 12, 0.15))
    return o


def fan(m, shared, name="Fan", size=5.0):
    """A big ventilation fan in a frame, its blades turning about the axis facing the track."""
    o = Obj(name)
    h = size * 0.5
    for i, (x, y, sx, sy) in enumerate(((-h, h, 0.3, size), (h, h, 0.3, size),
                                        (0, 0.15, size, 0.3), (0, size, size, 0.3))):
        part(o, "Frame%d" % i, "Cube", m["fanframe"], position=(x, y + 0.2, 0),
             scale=(sx, sy, 0.6), solid=True)
    rotor = spinner(o, "Rotor", 220, CLOCKWISE, position=(0, h + 0.2, -0.1))
    part(rotor, "Hub", "Cylinder", shared["steel"], rotation=(90, 0, 0), scale=(0.7, 0.4, 0.7))
    for i in range(5):
        a = math.radians(i * 72)
        part(rotor, "Blade%d" % i, "Cube", m["fanblade"],
             position=(-math.sin(a) * h * 0.45, math.cos(a) * h * 0.45, 0),
             rotation=(0, 20, i * 72), scale=(size * 0.22, size * 0.42, 0.06))
    return o


def sign(m, shared, name="Sign", width=6.0, height=3.0, pole=8.0, speed=45, sense=CLOCKWISE):
    """A sign spinning about its pole: the rotor lies so that its own z axis points up."""
    o = Obj(name)
    part(o, "Pole", "Cylinder", shared["steel"], position=(0, pole / 2, 0), scale=(0.35, pole, 0.35),
         solid=True)
    rotor = spinner(o, "Rotor", speed, sense, position=(0, pole + height / 2, 0),
                    rotation=(-90, 0, 0))
    # Standing the panel back up inside the lying rotor.
    part(rotor, "Panel", "Cube", m["signface"], rotation=(90, 0, 0), scale=(width, height, 0.2))
    part(rotor, "Edge", "Cube", m["signedge"], rotation=(90, 0, 0),
         scale=(width + 0.3, height + 0.3, 0.12))
    return o


def ring(m, name="Ring", radius=5.0, speed=30, sense=CLOCKWISE):
    """A glowing ring of segments, turning about its axis along the track."""
    o = Obj(name)
    part(o, "Mast", "Cube", m["pylon"], position=(0, radius * 0.5, 0), scale=(0.5, radius, 0.5),
         solid=True)
    rotor = spinner(o, "Rotor", speed, sense, position=(0, radius * 1.6, 0))
    for i in range(12):
        a = math.radians(i * 30)
        part(rotor, "Seg%02d" % i, "Cube", m["neon%d" % (1 + i % 3)],
             position=(-math.sin(a) * radius, math.cos(a) * radius, 0), rotation=(0, 0, i * 30),
             scale=(radius * 0.5, 0.35, 0.35), shadows=False)
    return o


def spinner_materials(t, m):
    base = "Materials/Theme%d/" % t["n"]
    neon = t.get("neon", False)
    extra = {
        "mill": material(base + "Mill", "#6A5A4E", specular=0.3),
        "millblade": material(base + "MillBlade", "#E8E2D6", double_sided=True),
        "millvane": material(base + "MillVane", "#C8452F", double_sided=True),
        "bladetip": material(base + "BladeTip", "#E8453C"),
        "fanframe": material(base + "FanFrame", t["gantry"], specular=0.4),
        "fanblade": material(base + "FanBlade", "#C8CDD4", specular=0.6, double_sided=True),
        "signface": material(base + "SignFace", t["sign"], texture="Textures/World/stripes",
                             emission=t["sign"] if neon else None, double_sided=True),
        "signedge": material(base + "SignEdge", t["rail"], emission=t["rail"] if neon else None),
        "lane": material(base + "Lane", "#F2F2F2", emission="#F2F2F2" if neon else None),
    }
    m.update(extra)
    return m


def spinner_templates(t, m, shared):
    """The theme's spinning scenery: what kinds, saved as templates."""
    n = t["n"]
    folder = "Props/Theme%d/" % n
    kinds = {
        1: lambda: [("Windmill", windmill(m, shared)), ("Sign", sign(m, shared, speed=35))],
        2: lambda: [("Turbine", turbine(m, shared)), ("Windmill", windmill(m, shared))],
        3: lambda: [("Fan", fan(m, shared)),
                    ("Sign", sign(m, shared, width=8, height=3.5, pole=10)),
                    ("RoofFan", fan(m, shared, "RoofFan", 3.0))],
        4: lambda: [("Fan", fan(m, shared, size=7.0)),
                    ("Sign", sign(m, shared, width=5, height=2.5, pole=6, speed=90,
                                  sense=ANTICLOCKWISE))],
        5: lambda: [("Ring", ring(m)),
                    ("Sign", sign(m, shared, width=7, height=3, pole=9, speed=60)),
                    ("SmallRing", ring(m, "SmallRing", 2.5, 70, ANTICLOCKWISE))],
    }[n]()
    out = {}
    for name, o in kinds:
        write_json("templates/" + folder + name + ".json", scene_file([o]))
        out[name] = folder + name
    return out


def spinning_scenery(t, track, tmpl):
    """Spinning scenery along both sides of the track and near the start, facing the track."""
    rng = Rng(t["seed"] * 17 + 3)
    root = Obj("SpinningScenery")
    names = sorted(tmpl)
    i = 0
    # Near the pad, so the menu and garage show something turning.
    for x, z in ((-18.0, -22.0), (24.0, -30.0)):
        kind = names[i % len(names)]
        root.child("%s%02d" % (kind, i), template=tmpl[kind],
                   position=(x, 0, z), rotation=(0, 0, 0))
        i += 1
    z = 40.0
    while z < track.finish_z + 150:
        side = -1 if i % 2 else 1
        kind = rng.choice(names)
        x = side * rng.uniform(24, 60)
        if kind == "Turbine":
            x = side * rng.uniform(60, 110)
        root.child("%s%02d" % (kind, i), template=tmpl[kind], position=(x, track.height(z), z),
                   rotation=(0, rng.uniform(-20, 20), 0))
        i += 1
        z += rng.uniform(45, 80)
    return root


# ---- the rival car and the steering zone --------------------------------------------------------

def rival_car(t, track):
    """A rival in a clear lane left of the field: it waits for the launch, then drives down the
    slope towards the finish, and stops for good on hitting an obstacle or the player."""
    z0 = track.lip[2] + 30.0
    o = Obj("RivalCar", position=(-9.5, track.height(z0) + 0.05, z0),
            rotation=(track.slope, 0, 0))
    o.comp("Rigidbody", mass=1200, drag=0.05, angularDrag=0.5, constraints=112)
    o.comp("BoxCollider", center=[0, 0.75, 0], size=[1.8, 1.3, 4.3])
    o.comp("AIcarontrack", Currentdirection=0, Limitvalue=track.finish_z + 40.0, Speed=16,
           rigidbodyobj=o.ref("Rigidbody"))
    mesh(o.child("Model", position=(0, 0, 0)), "Vehicles/Rival/Body", "Materials/Vehicles/Paint")
    return o


def steering_zone(track):
    """Past the launch trigger, high and wide enough for any flight off the lip. Only a vehicle
    whose own collider is on its tagged root (the aircraft) switches to steering here."""
    lip = track.lip
    o = Obj("SteeringZone", position=(0, lip[1] + 14.0, lip[2] + 20.0), layer="Trigger")
    o.comp("BoxCollider", isTrigger=True, size=[40, 44, 16])
    o.comp("SteeringManager")
    return o
