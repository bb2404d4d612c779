"""One level scene: the world of its theme, the session manager with every panel of the game,
the sound manager and the input and video relays."""

import json
import math
import os

import anim
import feedback
import materials
import props
import retention
import templates
import world
from common import PROJECT_ASSETS, Obj, add, look_euler, template_ref, write_json
from screens import Screens, theme_picture


def catalogue():
    path = os.path.join(PROJECT_ASSETS, "resources", "ScriptableObjects", "C_PlayerVehicles.json")
    with open(path) as f:
        data = json.load(f)
    out = []
    for v in data["fields"]["vehicles"]:
        name = v["carController"].split("/")[-1]
        out.append((name, int(v.get("price", 0))))
    return out


class Level(Screens):
    def __init__(self, t, themes, shared, effects):
        self.t, self.themes, self.shared = t, themes, shared
        self.blast, self.fire = effects
        self.m = materials.theme_materials(t)
        self.obstacles = templates.obstacle_templates(t, self.m, shared)
        self.props = templates.prop_templates(t, self.m, shared)
        props.spinner_materials(t, self.m)
        self.spinners = props.spinner_templates(t, self.m, shared)
        self.traffic = props.traffic_templates(props.traffic_materials())
        self.track = world.Track(t)
        self.vehicles = catalogue()
        self.gm_fields = {}
        self.lists = {k: [] for k in ("cashText", "speedText", "scoreText", "launchspeedText",
                                      "distanceText", "maxDistanceText", "destructionText",
                                      "bonusText")}
        self.obstacle_count = 0

    # ---- world ---------------------------------------------------------------------------------

    def environment(self):
        t = self.t
        o = Obj("Environment")
        o.comp("RenderEnvironment", ambientSkyColor=t["ambient"], skyZenithColor=t["zenith"],
               fogEnabled=True, fogColor=t["fog"], fogStart=t["fog_range"][0],
               fogEnd=t["fog_range"][1])
        return o

    def lights(self):
        t = self.t
        s = self.track.spawn
        root = Obj("Lights")
        level = root.child("LevelLights")
        level.child("Sun", rotation=t["sun"]["rotation"]).comp(
            "Light", type=0, color=t["sun"]["color"], intensity=t["sun"]["intensity"], shadows=True)
        level.child("Fill", rotation=t["fill"]["rotation"]).comp(
            "Light", type=0, color=t["fill"]["color"], intensity=t["fill"]["intensity"],
            shadows=False)
        garage = root.child("GarageLights", active=False)
        garage.child("Key", rotation=(50, 150, 0)).comp("Light", type=0, color="#FFF6EC",
                                                        intensity=1.15, shadows=True)
        garage.child("Warm", position=add(s, (3.5, 3.2, 3.0))).comp(
            "Light", type=1, color="#FFC078", intensity=2.4, range=12, shadows=False)
        garage.child("Cool", position=add(s, (-3.5, 2.6, -2.5))).comp(
            "Light", type=1, color="#7FB8FF", intensity=2.0, range=11, shadows=False)
        root.comp("Lightcontroller", Nomrallights=level.ref(), Upgradelights=garage.ref())
        return root

    def camera(self):
        t = self.t
        s = self.track.spawn
        rig_pos = add(s, (0, 5.77, -8.54))
        rig = Obj("CameraRig", position=rig_pos)
        car = add(s, (0, 0.9, 0.1))

        def pose(offset, aim_shift, up=0.0):
            p = add(s, offset)
            e = look_euler(p, car)
            yaw = math.radians(e[1])
            right = (math.cos(yaw), 0, -math.sin(yaw))
            target = add(car, (-right[0] * aim_shift, up, -right[2] * aim_shift))
            e = look_euler(p, target)
            local = tuple(p[i] - rig_pos[i] for i in range(3))
            return local, e

        menu = pose((5.2, 2.3, 8.2), 2.4, -0.2)
        garage = pose((-4.6, 1.9, 6.4), 0.0, -0.55)
        write_json("resources/Animations/Theme%d/Camera.json" % t["n"], anim.camera(menu, garage))
        pivot = rig.child("Flight")  # flies the view from the menu into the run
        cam = pivot.child("Camera", tag="MainCamera", position=menu[0], rotation=menu[1])
        feedback.camera_flight(pivot, cam)
        cam.comp("Camera", fieldOfView=50, nearClipPlane=0.3, farClipPlane=1400,
                 backgroundColor=t["sky"])
        cam.comp("Animator", controller="Animations/Theme%d/Camera" % t["n"])
        cam.comp("AudioListener")
        rig.comp("C_Camera", distance=10, height=2.5, rotation=[20, 0, 0], minFOV=50, maxFov=80,
                 Cameraanimator=cam.ref("Animator"))
        self.gm_fields["playerCamera"] = rig.ref("C_Camera")
        # Dust as the wreck settles; the confetti is kept for the result screen.
        self.paper = templates.wreck_dust(cam, "Paperblast", (0, -3.5, 9), self.shared,
                                      t["ground"][1], False)
        self.paper2 = templates.confetti(cam, "Paperblast2", (0, -4, 10), self.shared, True, False)
        templates.weather(cam, t["weather"], self.shared)
        return rig

    def flag(self):
        o = Obj("Flag", active=False)
        o.comp("Animator", controller="Animations/FlagWave")
        materials.part(o, "Pole", "Cylinder", self.shared["flagpole"], position=(0, 2.5, 0),
                   scale=(0.12, 5, 0.12))
        materials.part(o, "Cloth", "Cube", self.shared["flag"], position=(1.15, 4.3, 0),
                   scale=(2.2, 1.4, 0.04))
        materials.part(o, "Knob", "Sphere", self.shared["gold"], position=(0, 5.05, 0),
                   scale=(0.25, 0.25, 0.25))
        return o

    def world_objects(self):
        tr = self.track
        spawn = Obj("SpawnPoint", position=tr.spawn)
        self.gm_fields["spawnPoint"] = spawn.ref()
        field, self.obstacle_count = world.field(self.t, tr, self.obstacles)
        movers = [props.traffic(self.t, tr, self.traffic, self.m),
                  props.spinning_scenery(self.t, tr, self.spinners), props.steering_zone(tr)]
        if self.t.get("rival"):
            movers.append(props.rival_car(self.t, tr))
        return [spawn, tr.build(self.m, self.shared), tr.ground(self.m),
                tr.finish_line(self.m, self.shared), field,
                world.scenery(self.t, tr, self.props), world.markers(tr, self.m)] + movers

    def sound_manager(self):
        o = Obj("SoundManager")
        srcs = {}
        for name, clip, loop, vol in (("Music", "music_menu", True, 0.45),
                                      ("LevelWon", "level_won", False, 0.9),
                                      ("LevelFailed", "level_failed", False, 0.9),
                                      ("Click", "button_click", False, 0.8),
                                      ("Explosion", "explosion", False, 1.0)):
            c = o.child(name)
            c.comp("AudioSource", clip="Audio/" + clip, playOnAwake=False, loop=loop, volume=vol,
                   spatialBlend=0, minDistance=0, maxDistance=0, ignoreListenerPause=True)
            srcs[name] = c.ref("AudioSource")
        o.comp("SoundManager", BgSource=srcs["Music"], LvlWinSource=srcs["LevelWon"],
               LvlFailSource=srcs["LevelFailed"], ButtonSource=srcs["Click"],
               ExplosionSource=srcs["Explosion"])
        return o

    def build(self):
        t = self.t
        gm = Obj("GameManager", tag="GameController")
        roots = [self.environment(), self.lights(), self.camera()]
        roots += self.world_objects()
        flag = self.flag()
        roots.append(flag)

        self.canvas = Obj("Canvas")
        self.canvas.comp("Canvas", sortOrder=0, referenceResolution=[1920, 1080],
                         matchWidthOrHeight=0.5)
        menu = self.main_menu(gm)
        garage = self.garage(gm)
        themes = self.themes_panel(gm)
        hud = self.hud(gm)
        result = self.result(gm)
        locked = self.locked_notice(gm)
        settings = self.settings(gm)
        self.pause()
        loading = self.loading()

        f = self.gm_fields
        f.update(mainMenu=menu.ref(), vehicleSelectMenu=garage.ref(), sceneSelectMenu=themes.ref(),
                 lockedSceneMenu=locked.ref(), gameMenu=hud.ref(), finishMenu=result.ref(),
                 Flagobj=flag.ref(), Settingspage=settings.ref(),
                 _loadingpage=loading.ref("LoadingPage"),
                 Alllevelimgs=[theme_picture(th["n"]) for th in self.themes],
                 BlastEffect=template_ref(self.blast), FireEffect=template_ref(self.fire),
                 sceneUnlockedAsDefault=True, Paperblast=self.paper.ref(),
                 Paperblast2=self.paper2.ref(), speedNeedleMinAngle=0, speedNeedleMaxAngle=-275)
        for k, v in self.lists.items():
            f[k] = [x.ref() for x in v]
        gm.comp("C_GameManager", **f)
        inp = Obj("InputManager")
        inp.comp("C_InputManager", gas=self.gas.ref("C_UIController"))
        video = Obj("VideoCallback")
        video.comp("Watchvideocallback")
        roots += [gm, inp, video, self.sound_manager(), self.canvas, *retention.canvas(),
                  feedback.result_badges(result, self.themes)]
        return roots
