"""The aircraft of the catalogue, a stunt plane: it drives down the ramp on its landing gear
like the cars, and once launched flies through the steering zone, where its bank follows the
on-screen joystick. Its models come from the game ("Meshes/Vehicles/Stuntplane/...")."""

from common import Obj, write_json, scene_file
from ui import ICON

PAINT = "Materials/Vehicles/Paint"
CLIPS = dict(engineClip="Audio/engine_loop", windClip="Audio/wind_loop",
             engineStartClip="Audio/engine_start", nosClip="Audio/boost_loop",
             skidClip="Audio/wheel_skid",
             crashClip=["Audio/crash_%d" % i for i in range(1, 5)])


def friction(stiffness, extremum=0.4, asymptote=0.8):
    return {"extremumSlip": extremum, "extremumValue": 1.0, "asymptoteSlip": asymptote,
            "asymptoteValue": 0.85 if extremum > 0.3 else 0.75, "stiffness": stiffness}


def model(o, mesh, material=PAINT):
    return o.comp("MeshRenderer", mesh="Meshes/Vehicles/" + mesh, material=material)


def stuntplane():
    root = Obj("Stuntplane", tag="Player")
    # Four-wheel drive and grip as the rocket car's, whose engine upgrades keep paying off.
    root.comp("Rigidbody", mass=1300, drag=0.01, angularDrag=1, maxAngularVelocity=10)
    # The fuselage's collider sits on the root: it is the one the steering zone sees (and
    # switches off), while the wings and tail still hit what the plane flies into.
    root.comp("BoxCollider", center=[0, 1.5, 0.25], size=[0.95, 1.0, 3.9])
    com = root.child("COM", position=(0, 0.3, 0))
    root.child("SkidPlate", position=(0, 0.19, 0.075)).comp("BoxCollider", size=[1.5, 0.1, 3.45])
    shell = root.child("Shell", position=(0, 0, 0))
    model(shell, "Stuntplane/Shell")
    root.child("Wings", position=(0, 1.22, 0.45)).comp("BoxCollider", size=[7.0, 0.14, 1.3])
    root.child("Fin", position=(0, 2.35, -2.55)).comp("BoxCollider", size=[0.1, 1.0, 0.85])
    prop = root.child("Propeller", position=(0, 1.5, 2.47))
    model(prop, "Stuntplane/Propeller")

    wheels = []
    spots = (("FL", (-0.85, 0.52, 1.6), True), ("FR", (0.85, 0.52, 1.6), True),
             ("RL", (-0.85, 0.52, -1.45), False), ("RR", (0.85, 0.52, -1.45), False))
    for key, pos, steer in spots:
        col = root.child("Wheel%s_Collider" % key, position=pos)
        col.comp("WheelCollider", radius=0.38, suspensionDistance=0.28,
                 suspensionSpring={"spring": 70000, "damper": 7000, "targetPosition": 0.5},
                 wheelDampingRate=0.25, forwardFriction=friction(0.78),
                 sidewaysFriction=friction(1.25, 0.2, 0.5))
        m = root.child("Wheel%s_Model" % key, position=pos)
        model(m.child("Wheel", position=(0, 0, 0)), "Stuntplane/Wheel")
        wheels.append({"wheelCollider": col.ref(), "wheelModel": m.ref(), "canSteering": steer,
                       "canTorque": True, "canBrake": True})

    smoke = root.child("ExhaustSmoke", template="Effects/Smoke", position=(0.5, 1.05, 1.25),
                       rotation=(0, 180, 0))
    streaks = root.child("SpeedStreaks", template="Effects/SpeedingParticles",
                         position=(0, 1.5, -3.0), rotation=(0, 180, 0))
    flames = [root.child("BoostFlame%d" % (i + 1), template="Effects/BoostParticles",
                         position=(x, 1.05, 1.25), rotation=(0, 180, 0))
              for i, x in enumerate((-0.5, 0.5))]
    bursts = [root.child("ContactBurst%d" % (i + 1), template="Effects/CollisionParticles",
                         position=(0, 1.2, 0)) for i in range(2)]

    # Loose parts: the tailplane is held by a fixed joint and falls away after the crash; the
    # rudder swings on its hinge until it breaks off.
    stab = root.child("Stabiliser", position=(0, 1.75, -2.55))
    model(stab, "Stuntplane/Stabiliser")
    stab.comp("BoxCollider", enabled=False, size=[2.5, 0.1, 0.75])
    stab.comp("Rigidbody", mass=25, isKinematic=True)
    stab.comp("FixedJoint", enabled=False, connectedBody=root.ref())
    rudder = root.child("Rudder", position=(0, 2.3, -3.05))
    rudder.comp("Rigidbody", mass=8, angularDrag=0.5)
    rudder.comp("ConfigurableJoint", connectedBody=root.ref(), anchor=[0, 0, 0.2], xMotion=0,
                yMotion=0, zMotion=0, angularXMotion=0, angularYMotion=1, angularZMotion=0,
                lowAngularXLimit=-10, highAngularXLimit=10, angularYLimit=40, angularZLimit=10)
    rudder.comp("BoxCollider", size=[0.08, 0.7, 0.45])
    model(rudder.child("Panel", position=(0, 0, 0)), "Stuntplane/Rudder")

    root.comp("C_CarController", COM=com.ref(), wheels=wheels, motorTorque=290, boostTorque=420,
              brakeTorque=315, boostParticles=[f.ref() for f in flames],
              contactParticles=[b.ref() for b in bursts],
              wheelParticles="template:Effects/WheelParticles", speedingParticles=streaks.ref(),
              Smokeparticles=[smoke.ref()],
              detachableParts=[{"part": stab.ref()}, {"part": rudder.ref()}],
              detachableFixedJoints=[{"joint": stab.ref()}],
              detachableJoints=[{"joint": rudder.ref(), "strength": 2500}],
              minEngineSoundPitch=0.35, maxEngineSoundPitch=1.45,
              deformableMeshFilters=[shell.ref()], randomizeVertices=1, damageRadius=0.5,
              damageMultiplier=1, maximumPriceForEngineUpgrade=24000,
              maximumPriceForBoostUpgrade=24000, maximumPriceForBonusUpgrade=22000,
              progressIcon=ICON + "plane", **CLIPS)
    root.comp("Checkrotation")
    root.comp("AeroWings", Wings=[prop.ref()])
    root.comp("VehicleTrun", enabled=False)
    return root


def templates():
    write_json("templates/Vehicles/Stuntplane.json", scene_file([stuntplane()]))
