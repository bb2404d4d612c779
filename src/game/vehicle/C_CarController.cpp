/*
 * Carries the vehicle from setup through the run-up, launch and flight to the wreck. update reads
 * the motor input and measures each wheel's slip; fixedUpdate turns that input into torque and
 * lays skidmarks from that slip, so a physics step works with the values of the latest frame. The
 * trigger and collision callbacks advance the shared flags Islaunched, Isonground and isCrashed.
 * Together with isControllable these decide how the rotation is steered: held straight while
 * driven, pitched by the booster while boosting, eased slowly in free flight, and no longer eased
 * after touching down.
 */
#include "game/vehicle/C_CarController.h"

#include <cmath>

#include "game/data/C_Settings.h"
#include "game/data/PrefKeys.h"
#include "game/vehicle/C_Camera.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/C_Obstable.h"
#include "game/vehicle/C_Skidmarks.h"
#include "game/vehicle/HierarchyWalk.h"
#include "game/vehicle/SessionPort.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/ParticleSystem.h"
#include "presentation/C_AudioSource.h"

namespace wf {

using render::ParticleSystem;

void C_CarController::Wheel::visitFields(FieldVisitor& v) {
    v.field("wheelCollider", wheelCollider);
    v.field("wheelModel", wheelModel);
    v.field("canSteering", canSteering);
    v.field("canTorque", canTorque);
    v.field("canBrake", canBrake);
    v.field("wheelRotation", wheelRotation);
    v.field("slip", slip);
    v.field("lastSkidmark", lastSkidmark);
    v.field("particles", particles);
    v.field("emission", emission);
}

void C_CarController::DetachableJoint::visitFields(FieldVisitor& v) {
    v.field("joint", joint);
    v.field("jointMotionAngularX", jointMotionAngularX);
    v.field("jointMotionAngularY", jointMotionAngularY);
    v.field("jointMotionAngularZ", jointMotionAngularZ);
    v.field("jointMotionX", jointMotionX);
    v.field("jointMotionY", jointMotionY);
    v.field("jointMotionZ", jointMotionZ);
    v.field("strength", strength);
}

void C_CarController::visitFields(FieldVisitor& v) {
    v.field("rigid", rigid);
    v.field("COM", COM);
    v.field("isControllable", isControllable);
    v.field("isCrashed", isCrashed);
    v.field("skidmarks", skidmarks);
    v.field("wheels", wheels);
    v.field("motorTorque", motorTorque);
    v.field("boostTorque", boostTorque);
    v.field("brakeTorque", brakeTorque);
    v.field("motorInput", motorInput);
    v.field("boostTime", boostTime);
    v.field("speed", speed);
    v.field("crashScore", crashScore);
    v.field("totalSlip", totalSlip);
    v.field("boostParticles", boostParticles);
    v.field("contactParticles", contactParticles);
    v.field("wheelParticles", wheelParticles);
    v.field("speedingParticles", speedingParticles);
    v.field("Smokeparticles", Smokeparticles);
    v.field("detachableParts", detachableParts);
    v.field("detachableFixedJoints", detachableFixedJoints);
    v.field("detachableJoints", detachableJoints);
    v.field("engineSource", engineSource);
    v.field("engineClip", engineClip);
    v.field("crashClipSource", crashClipSource);
    v.field("crashClip", crashClip);
    v.field("windClipSource", windClipSource);
    v.field("windClip", windClip);
    v.field("engineStartSource", engineStartSource);
    v.field("engineStartClip", engineStartClip);
    v.field("nosClipSource", nosClipSource);
    v.field("nosClip", nosClip);
    v.field("skidSource", skidSource);
    v.field("skidClip", skidClip);
    v.field("minEngineSoundPitch", minEngineSoundPitch);
    v.field("maxEngineSoundPitch", maxEngineSoundPitch);
    v.field("deformableMeshFilters", deformableMeshFilters);
    v.field("randomizeVertices", randomizeVertices);
    v.field("damageRadius", damageRadius);
    v.field("damageMultiplier", damageMultiplier);
    v.field("localVector", localVector);
    v.field("originalMeshData", originalMeshData);
    v.field("maximumPriceForEngineUpgrade", maximumPriceForEngineUpgrade);
    v.field("maximumPriceForBoostUpgrade", maximumPriceForBoostUpgrade);
    v.field("maximumPriceForBonusUpgrade", maximumPriceForBonusUpgrade);
    v.field("progressIcon", progressIcon);
    v.field("total", total);
    v.field("rot2", rot2);
    v.field("flipcount", flipcount);
    v.field("prevAngle", prevAngle);
    v.field("Dragvalue", Dragvalue);
    v.field("Isonground", Isonground);
    v.field("Islaunched", Islaunched);
    v.field("Isboosterapplied", Isboosterapplied);
}

// ---- upgrades ---------------------------------------------------------------------------------

int C_CarController::currentEngineLevel() const {
    // The levels are read from the preferences at each call and not cached, so a stored upgrade
    // counts from the next price or physics step on; a key not yet stored reads as level 0.
    return prefs::getInt(PrefKeys::EngineLevel, 0);
}
int C_CarController::currentBoostLevel() const {
    return prefs::getInt(PrefKeys::BoostLevel, 0);
}
int C_CarController::currentBonusLevel() const {
    return prefs::getInt(PrefKeys::BonusLevel, 0);
}

namespace {

// The colour of the chips a hit knocks off `hit`: sparks off metal, pale shards off glass, and
// splinters or chips in the colour of anything else (wood, stone, the ground).
Color debrisColor(GameObject* hit) {
    const render::MeshRenderer* r = nullptr;
    if (hit) {
        // A renderer on the object itself wins over one in its children.
        r = hit->getComponent<render::MeshRenderer>();
        if (!r) r = hit->getComponentInChildren<render::MeshRenderer>();
    }
    const render::Material* m = r ? r->material.get() : nullptr;
    // With nothing hit, no renderer or no material, the chips fall back to a spark colour.
    if (!m) return Color(1.0f, 0.78f, 0.35f);
    // Tested before the specular value, so shiny glass gives shards and not the sparks of metal.
    if (m->transparent()) return Color(0.8f, 0.93f, 1.0f, 0.9f);
    if (m->specular >= 0.6f) return Color(1.0f, 0.8f, 0.3f);
    // A little lighter than the surface, so chips read against it in the chase view.
    return lerp(m->color.withAlpha(1.0f), Color::white(), 0.2f);
}

int nextPrice(int maximum, int level) {
    // The price climbs from a tenth of the maximum at level 0 to all of it at level 100: a maximum
    // of 10000 asks about 1000 at level 0 and about 5500 at level 50. The cast drops any fraction.
    return static_cast<int>(static_cast<float>(maximum) *
                            lerp(0.1f, 1.0f, static_cast<float>(level) / 100.0f));
}

void setEmission(const Ref<ParticleSystem>& ps, bool on) {
    // An empty slot is skipped, so the particle lists may hold gaps.
    if (ps) ps->emissionEnabled = on;
}
}  // namespace

int C_CarController::nextPriceForEngineUpgrade() const {
    return nextPrice(maximumPriceForEngineUpgrade, currentEngineLevel());
}
int C_CarController::nextPriceForBoostUpgrade() const {
    return nextPrice(maximumPriceForBoostUpgrade, currentBoostLevel());
}
int C_CarController::nextPriceForBonusUpgrade() const {
    return nextPrice(maximumPriceForBonusUpgrade, currentBonusLevel());
}

// ---- creation ---------------------------------------------------------------------------------

void C_CarController::awake() {
    rigid = getComponent<Rigidbody>();
    // The body takes its centre of mass in local space, so the marker's world position is
    // converted. update repeats this, so the marker may move during the run.
    if (rigid && COM)
        rigid->setCenterOfMass(transform().inverseTransformPoint(COM->transform().position()));

    // Runs before the wheel particles below are made, so its walk over the hierarchy does not put
    // those clones on the player's layer.
    setupLayersAndTag();

    std::vector<WheelCollider*> wheelColliders;
    gameObject().getComponentsInChildren(wheelColliders, true);
    for (WheelCollider* wc : wheelColliders) {
        wc->configureVehicleSubsteps(10.0f, 5, 5);
        wc->mass = 100.0f;
    }

    auto loopSource = [this](const std::shared_ptr<AudioClip>& clip, const std::string& name) {
        return C_AudioSource::NewAudioSource(&gameObject(), name, 5.0f, 50.0f, 0.0f, clip, true,
                                             true, false);
    };
    // A source is made only for a clip that is set, so the null tests on the sources in update
    // also cover a vehicle authored without that sound.
    if (engineClip) engineSource = loopSource(engineClip, engineClip->name());
    if (windClip) windClipSource = loopSource(windClip, windClip->name());
    if (nosClip) nosClipSource = loopSource(nosClip, nosClip->name());
    if (skidClip) skidSource = loopSource(skidClip, "Skid Sound AudioSource");

    for (Wheel& w : wheels) {
        // Without a template no wheel can get particles, hence the break; a wheel without a
        // collider is only passed over.
        if (!wheelParticles) break;
        if (!w.wheelCollider) continue;
        Transform& wct = w.wheelCollider->transform();
        GameObject* clone =
            GameObject::instantiate(wheelParticles->gameObject(), wct.position(), wct.rotation());
        if (!clone) continue;
        w.particles = clone->getComponent<ParticleSystem>();
        w.emission = w.particles;
        // Stays off until update sees this wheel slip by more than 0.5.
        setEmission(w.particles, false);
        // As a child of the collider the emitter travels with the wheel; clearing its local pose
        // afterwards centres it there.
        clone->transform().setParent(&wct, true);
        clone->transform().setLocalPosition(Vec3::zero());
        clone->transform().setLocalRotation(Quat::identity());
    }

    CreateParts();

    // A skidmark manager already in the scene is shared; one is made from the settings only when
    // none is found. With neither, skidmarks stays null and fixedUpdate leaves out the skid step,
    // and the drag score with it.
    skidmarks = findObjectOfType<C_Skidmarks>();
    if (!skidmarks) {
        C_Settings* settings = C_Settings::Instance();
        if (settings && settings->SkidmarksManager) {
            GameObject* made = GameObject::instantiate(*settings->SkidmarksManager, Vec3::zero(),
                                                       Quat::identity());
            if (made) skidmarks = made->getComponent<C_Skidmarks>();
            if (!skidmarks)
                log::error(
                    "C_CarController: the settings' SkidmarksManager carries no "
                    "C_Skidmarks; no skidmarks are laid.");
        }
    }

    // The smoke comes back on in update for as long as Islaunched is false; the boost particles
    // wait for Applyboostertovehicle.
    for (auto& ps : boostParticles) setEmission(ps, false);
    for (auto& ps : Smokeparticles) setEmission(ps, false);
}

// Checks from the general to the particular and stops at the first failure. Missing settings or an
// empty name change nothing; an unknown player layer puts the whole vehicle on layer 0 and leaves
// the tag alone; an unknown wheel layer puts only the wheel colliders on layer 0, with the
// player's layer and tag already in place.
void C_CarController::setupLayersAndTag() {
    C_Settings* settings = C_Settings::Instance();
    if (!settings) {
        log::error(
            "C_CarController: the settings asset is missing; layers and tag left as "
            "authored.");
        return;
    }
    if (settings->playerLayer.empty()) {
        log::error(
            "Player Layer is missing in Settings. Go to Wreckfield --> Edit Settings, and "
            "set the layer of Player.");
        return;
    }
    if (settings->playerTag.empty()) {
        log::error(
            "Player Tag is missing in Settings. Go to Wreckfield --> Edit Settings, and set "
            "the tag of Player.");
        return;
    }
    const int playerLayer = layers::nameToLayer(settings->playerLayer);
    if (playerLayer < 0 || playerLayer > 31) {
        log::error(
            "Player Layer selected in Settings doesn't exist on your Tags & Layers. Go to "
            "Edit --> Project Settings --> Tags & Layers, and create a new layer named ''" +
            settings->playerLayer + "''.");
        vehicle::detail::forEachInHierarchy(gameObject(), [](GameObject& o) { o.setLayer(0); });
        return;
    }
    vehicle::detail::forEachInHierarchy(gameObject(),
                                        [playerLayer](GameObject& o) { o.setLayer(playerLayer); });
    gameObject().setTag(settings->playerTag);

    std::vector<WheelCollider*> wheelColliders;
    gameObject().getComponentsInChildren(wheelColliders, true);
    const int wheelLayer = layers::nameToLayer(settings->wheelColliderLayer);
    if (wheelLayer < 0 || wheelLayer > 31) {
        log::error(
            "WheelCollider Layer selected in Settings doesn't exist on your Tags & Layers. "
            "Go to Edit --> Project Settings --> Tags & Layers, and create a new layer "
            "named ''" +
            settings->wheelColliderLayer + "''.");
        for (WheelCollider* wc : wheelColliders) wc->gameObject().setLayer(0);
        return;
    }
    // Has to follow the walk over the whole hierarchy above, which put the wheels on the player's
    // layer too.
    for (WheelCollider* wc : wheelColliders) wc->gameObject().setLayer(wheelLayer);
}

// ---- every frame ------------------------------------------------------------------------------

void C_CarController::update() {
    const float dt = time::deltaTime();
    if (rigid && COM)
        rigid->setCenterOfMass(transform().inverseTransformPoint(COM->transform().position()));

    const float input = Port<SessionPort>::get().motorInput();
    // Losing control does more than cut the motor: fixedUpdate brakes by what is left of 1 after
    // the motor input, so an input of 0 means full brake torque on the braking wheels.
    motorInput = isControllable ? clamp01(input) : 0.0f;

    if (engineSource) {
        engineSource->volume = lerp(engineSource->volume, isControllable ? 1.0f : 0.0f, dt);
        // At 75 km/h the pitch is halfway between its two limits, and at 150 it reaches the upper
        // one.
        engineSource->pitch = lerp(minEngineSoundPitch, maxEngineSoundPitch, speed / 150.0f);
    }
    if (windClipSource) windClipSource->volume = lerp(0.0f, 1.0f, speed / 150.0f);
    // This is still the previous frame's slip; updateWheels refreshes it just below.
    if (skidSource) skidSource->volume = totalSlip;

    updateWheels();

    // Needs the slip updateWheels has just measured. The threshold is twice that of the skidmarks
    // (0.25), so a light skid leaves marks without particles.
    for (Wheel& w : wheels) setEmission(w.particles, w.slip > 0.5f);
    if (speedingParticles) speedingParticles->rateOverTime = lerp(0.0f, 50.0f, speed / 200.0f);
    // Launch switches the smoke off once; without this test the next frame would switch it on
    // again.
    if (!Islaunched) {
        for (auto& ps : Smokeparticles) {
            if (!ps) continue;
            ps->emissionEnabled = true;
            ps->rateOverTime = lerp(0.0f, 5.0f, speed / 50.0f);
        }
    }
}

void C_CarController::updateWheels() {
    const float dt = time::deltaTime();
    // Wheel models only show: a run nobody watches leaves them where they are.
    const Engine* engine = Engine::instance();
    // Only the placing of models is skipped in an unwatched run. Rotation and slip are still
    // worked out, as the slip feeds the skidmarks and the drag score.
    const bool placeModels = !(engine && engine->unwatched());
    float slipSum = 0.0f;
    for (Wheel& w : wheels) {
        if (!w.wheelCollider) {
            // Clears an old reading, which would otherwise keep the particles and skidmarks of a
            // lost wheel going.
            w.slip = 0.0f;
            continue;
        }
        WheelCollider& wc = *w.wheelCollider;
        WheelHit ground;
        const bool grounded = wc.getGroundHit(ground);

        // One turn a minute is 360 / 60 = 6 degrees a second, so 100 rpm over a frame of 0.02
        // seconds adds 12 degrees.
        w.wheelRotation += wc.rpm() * 6.0f * dt;
        if (w.wheelModel && placeModels) {
            // The suspension's own ground hit places the model: a second ray would find the
            // same ground.
            Vec3 pose;
            Quat unused;
            wc.getWorldPose(pose, unused);
            Transform& model = w.wheelModel->transform();
            model.setPosition(pose);
            const Quat wr = wc.transform().rotation();
            // Spin about the axle, then steer; the collider's world rotation already carries
            // the vehicle's roll, so nothing more turns about the wheel's forward axis.
            model.setRotation(wr * Quat::euler(w.wheelRotation, wc.steerAngle, 0.0f));
        }

        // Both directions count by size, whatever their sign: a forward slip of 0.3 and a sideways
        // slip of -0.4 make 0.7. A wheel in the air has no slip.
        w.slip = grounded ? clamp01(std::fabs(ground.forwardSlip) + std::fabs(ground.sidewaysSlip))
                          : 0.0f;
        slipSum += w.slip;
    }
    // The average runs over the whole list, wheels without a collider included: two of four wheels
    // at full slip give 0.5. An empty list is caught first, as it would divide by zero.
    totalSlip = wheels.empty() ? 0.0f : clamp01(slipSum / static_cast<float>(wheels.size()));
}

// ---- every physics step -----------------------------------------------------------------------

void C_CarController::fixedUpdate() {
    if (!rigid) return;
    const float dt = time::fixedDeltaTime();
    // Converts metres per second to km/h: 20 m/s reads as 72. The sound, particle and camera
    // scales that use speed expect this unit.
    speed = rigid->velocity().length() * 3.6f;

    const float engineFactor = upgradeFactor(currentEngineLevel());
    for (Wheel& w : wheels) {
        if (!w.wheelCollider) continue;
        // Written at every step, zeros included, because a wheel collider keeps the torque it was
        // last given. Motor and brake work against each other: an input of 0.25 gives a quarter of
        // the drive and three quarters of the brake.
        w.wheelCollider->motorTorque = w.canTorque ? motorTorque * motorInput * engineFactor : 0.0f;
        w.wheelCollider->brakeTorque =
            w.canBrake ? brakeTorque * lerp(1.0f, 0.0f, motorInput) : 0.0f;
    }

    if (skidmarks) skidStep(dt);

    if (isControllable) {
        // While driven the vehicle keeps only its pitch, so it can follow a ramp but neither turn
        // off the world z axis nor roll over.
        rigid->setRotation(Quat::euler(rigid->rotation().eulerAngles().x, 0.0f, 0.0f));
    }
    // Free flight only: the booster sets a rotation of its own, which this would pull against, and
    // after a touchdown the wreck must be free to tumble. With a step of 0.02 seconds the pitch
    // closes about 2 percent of the gap to -5 degrees each time.
    if (Islaunched && !isControllable && !Isonground && !Isboosterapplied) {
        rigid->setRotation(lerp(rigid->rotation(), Quat::euler(-5.0f, 0.0f, 0.0f), dt));
    }
}

void C_CarController::skidStep(float dt) {
    const Vec3 velocity = rigid->velocity();
    for (Wheel& w : wheels) {
        WheelHit hit;
        // A wheel without a collider counts as off the ground, so SkidWheel ends its trail and
        // does not read the empty hit.
        const bool grounded = w.wheelCollider && w.wheelCollider->getGroundHit(hit);
        SkidWheel(w, grounded, hit, velocity, dt);
    }
}

void C_CarController::SkidWheel(Wheel& w, bool grounded, const WheelHit& hit, Vec3 velocity,
                                float dt) {
    // A wheel that left the ground since its slip was measured has no contact to mark.
    if (w.slip <= 0.25f || velocity.length() <= 1.0f || !grounded || !skidmarks) {
        // Ends the trail: with -1 the next mark starts afresh and is not joined to the last one
        // across the gap.
        w.lastSkidmark = -1;
        return;
    }
    // The mark is laid two steps ahead along the velocity: at 20 m/s with a step of 0.02 seconds
    // that is 0.8 metres. The returned index links the next mark to this one.
    w.lastSkidmark = skidmarks->AddSkidMark(hit.point + velocity * (2.0f * dt), hit.normal, w.slip,
                                            w.lastSkidmark);
    // From here on only a vehicle out of the player's control counts: its sliding earns the drag
    // score.
    if (isControllable) return;
    // Each skidding wheel adds its share at each step, so four of them add 0.8 and pass 50 after
    // about 63 steps. What is reported is the running total, not the gain since the last report.
    Dragvalue += 0.2f;
    if (Dragvalue > 50.0f) Port<SessionPort>::get().dragScored(roundToInt(Dragvalue));
    // The first skid counts as touching down. The flag lets this run once, ends the easing in
    // fixedUpdate, and the freed constraints let the body roll and turn.
    if (!Isonground) {
        log::info("Drag now... on ground");
        Isonground = true;
        if (rigid) rigid->setConstraints(RigidbodyConstraints::None);
    }
}

// ---- launch and boost -------------------------------------------------------------------------

void C_CarController::onTriggerEnter(Collider& other) {
    // The launcher component must be on the object of the collider itself; other triggers are
    // ignored.
    if (!other.gameObject().getComponent<C_Launcher>()) return;
    Launch();
}

void C_CarController::Launch() {
    Port<SessionPort>::get().launch();
    // Set before the event is raised, so that subscribers already find the vehicle launched.
    Islaunched = true;
    // Gravity belongs to the whole physics world, so this changes how other bodies fall as well.
    Physics::setGravity(Vec3(0.0f, -9.81f, 0.0f));
    for (auto& ps : Smokeparticles) setEmission(ps, false);
    if (isvehiclelaunchedevent.hasSubscribers()) isvehiclelaunchedevent.raise();
}

void C_CarController::Applyboostertovehicle() {
    // Before the launch a boost does nothing, not even show its particles.
    if (!Islaunched || !rigid) return;
    // The pitch below is scaled for one fixed step, so this is meant to be called once per physics
    // step while the boost lasts.
    const float dt = time::fixedDeltaTime();
    // The push scales with boostTime, so it weakens as that value falls and is gone at 0.
    const float k = boostTorque * boostTime * upgradeFactor(currentBoostLevel());
    rigid->addRelativeForce(transform().forward() * (2.0f * k));
    rigid->addRelativeForce(transform().up() * (2.0f * k));
    for (auto& ps : boostParticles) setEmission(ps, true);
    // Stays set until Disableboostereffect clears it, and keeps the free-flight easing in
    // fixedUpdate away meanwhile.
    Isboosterapplied = true;

    const Quat q = transform().localRotation();
    // q.x is a component of the quaternion, between -1 and 1, and not an angle, so the target
    // pitch stays between -51 and -49 degrees. A step of 0.02 seconds covers 4 percent of the way.
    const Quat local = lerp(q, Quat::euler(q.x - 50.0f, 0.0f, 0.0f), 2.0f * dt);
    const Transform* parent = transform().parent();
    // The body takes a world rotation, so the local one is put back under the parent's when there
    // is a parent.
    rigid->setRotation(parent ? parent->rotation() * local : local);
}

void C_CarController::Disableboostereffect() {
    for (auto& ps : boostParticles) setEmission(ps, false);
    // If the vehicle is still in the air, fixedUpdate takes up its easing again at the next step.
    Isboosterapplied = false;
}

// ---- contacts ---------------------------------------------------------------------------------

void C_CarController::onCollisionEnter(const Collision& collision) {
    if (!crashClip.empty()) {
        const int count = static_cast<int>(crashClip.size());
        // The last clip of a longer list is never picked.
        const int i = random::range(0, count - 1);
        const auto& clip = crashClip[static_cast<size_t>(i)];
        C_AudioSource::NewAudioSource(&gameObject(), clip ? clip->name() : std::string("Crash"),
                                      5.0f, 50.0f, 1.0f, clip, false, true, true);
    }

    const Color debris = debrisColor(collision.gameObject);
    for (auto& ps : contactParticles) {
        if (!ps) continue;
        // Set before emitting, so the ten chips of this hit get its colour. A collision without
        // contact points leaves the emitter where it was.
        ps->startColor = debris;
        if (collision.contactCount() > 0)
            ps->transform().setPosition(collision.getContact(0).point);
        ps->emit(10);
    }

    if (rigid) {
        Vec3 v = rigid->velocity();
        // A hit may leave at most 1 m/s of sideways speed: 6 becomes 1 and -4 becomes -1, while
        // height and forward speed are kept.
        if (v.x >= 1.0f || v.x <= -1.0f) {
            v.x = v.x >= 1.0f ? 1.0f : -1.0f;
            rigid->setVelocity(v);
        }
    }

    // Only a contact after the launch is a crash: a parked vehicle is not controllable either,
    // and a crash flag raised before the run would end it as soon as it started.
    if (!isControllable && Islaunched) isCrashed = true;

    if (collision.gameObject) {
        // The search goes up through the parents, so hitting any piece of an obstacle counts for
        // the whole. Its own flag then makes it pay its points once, however many contacts follow.
        if (auto* obstacle = collision.gameObject->getComponentInParent<C_Obstable>()) {
            if (!obstacle->isCrashed) {
                crashScore += obstacle->points;
                obstacle->isCrashed = true;
            }
        }
    }

    // The flag is not cleared here, so later contacts of a crashed vehicle react again.
    if (isCrashed) CrashReaction();
    if (!isControllable && Islaunched && C_Camera::active)
        C_Camera::active->Impact(collision.relativeVelocity.length());

    CheckDeformation(collision);

    // Touching the launcher is no landing. Without this exception a brush with the ramp just after
    // the launch would end the flight easing and free the constraints too early.
    const bool launcher = collision.gameObject && collision.gameObject->compareTag("Launcher");
    if (!launcher && !isControllable && Islaunched) {
        Isonground = true;
        if (rigid) rigid->setConstraints(RigidbodyConstraints::None);
    }
}

// ---- authoring --------------------------------------------------------------------------------

void C_CarController::FirstTimeSetup() {
    log::info("First time setup for " + gameObject().name());
    C_Settings* settings = C_Settings::Instance();

    GameObject* com = nullptr;
    // A child named COM is preferred, then an object of that name anywhere in the scene; only when
    // both fail is one made at the vehicle's origin.
    if (Transform* found = transform().find("COM")) com = &found->gameObject();
    if (!com) com = GameObject::find("COM");
    if (!com) {
        com = GameObject::create("COM", &transform());
        com->transform().setLocalPosition(Vec3::zero());
        com->transform().setLocalRotation(Quat::identity());
        com->transform().setLocalScale(Vec3::one());
    }
    COM = com;

    auto childClone = [this](const Ref<GameObject>& tmpl) -> ParticleSystem* {
        // Gives null for a missing template, a failed clone or a clone without a particle system;
        // the callers then leave that effect out.
        if (!tmpl) return nullptr;
        GameObject* c = GameObject::instantiate(*tmpl, transform().position(),
                                                transform().rotation(), &transform());
        return c ? c->getComponent<ParticleSystem>() : nullptr;
    };
    if (settings) {
        boostParticles.clear();
        for (int i = 0; i < 2; ++i) {
            ParticleSystem* ps = childClone(settings->boostParticles);
            if (!ps) continue;
            Transform& t = ps->transform();
            // The turn has to come before the move: facing backwards, the emitter's own forward
            // leads 3 units behind the vehicle.
            t.setRotation(transform().rotation() * Quat::euler(0.0f, 180.0f, 0.0f));
            t.setPosition(t.position() + t.forward() * 3.0f);
            boostParticles.push_back(ps);
        }
        contactParticles.clear();
        for (int i = 0; i < 2; ++i)
            if (ParticleSystem* ps = childClone(settings->collisionParticles))
                contactParticles.push_back(ps);
        if (ParticleSystem* ps = childClone(settings->speedingParticles)) {
            ps->transform().setRotation(transform().rotation() * Quat::euler(0.0f, 180.0f, 0.0f));
            speedingParticles = ps;
        }
        // This keeps the template itself and not a clone; awake makes one copy of it per wheel.
        if (settings->wheelParticles)
            wheelParticles = settings->wheelParticles->getComponent<ParticleSystem>();
        engineClip = settings->engineClip;
        engineStartClip = settings->engineStartClip;
        nosClip = settings->boostClip;
        skidClip = settings->wheelSkidClip;
        windClip = settings->windClip;
        crashClip = settings->crashClip;
    }
    rigid = getComponent<Rigidbody>();
    // A body that is already there keeps its authored values; the mass, drag and interpolation
    // below apply only to one added here.
    if (!rigid) {
        Rigidbody* body = gameObject().addComponent<Rigidbody>();
        body->setInterpolation(RigidbodyInterpolation::Interpolate);
        body->setMass(1500.0f);
        body->setDrag(0.0f);
        body->setAngularDrag(0.0f);
        rigid = body;
    }
}

}  // namespace wf
