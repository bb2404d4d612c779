// The player's vehicle: drive from the gas input, upright hold on the ramp, launch, boost, speed,
// wheel slip and skidmarks, sounds and particles, and the contact handler that marks the crash,
// collects obstacle points and applies the damage (loose parts, grip loss, dents).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/vehicle/C_Skidmarks.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Texture.h"

namespace wf {

struct Collision;

class C_CarController : public Component {
    WF_COMPONENT(C_CarController)
public:
    struct Wheel {
        Ref<WheelCollider> wheelCollider;
        Ref<GameObject> wheelModel;
        bool canSteering = false;
        bool canTorque = false;
        bool canBrake = false;
        float wheelRotation = 0.0f;  // accumulated spin, degrees
        float slip = 0.0f;           // 0..1
        int lastSkidmark = -1;
        Ref<render::ParticleSystem> particles;
        // The emission settings live on the particle system; this names the system they belong to.
        Ref<render::ParticleSystem> emission;
        void visitFields(FieldVisitor& v);
    };
    struct DetachableParts {
        Ref<GameObject> part;
        void visitFields(FieldVisitor& v) { v.field("part", part); }
    };
    struct DetachableJoints {
        Ref<FixedJoint> joint;
        void visitFields(FieldVisitor& v) { v.field("joint", joint); }
    };
    struct DetachableJoint {
        Ref<ConfigurableJoint> joint;
        ConfigurableJointMotion jointMotionAngularX = ConfigurableJointMotion::Locked;
        ConfigurableJointMotion jointMotionAngularY = ConfigurableJointMotion::Locked;
        ConfigurableJointMotion jointMotionAngularZ = ConfigurableJointMotion::Locked;
        ConfigurableJointMotion jointMotionX = ConfigurableJointMotion::Locked;
        ConfigurableJointMotion jointMotionY = ConfigurableJointMotion::Locked;
        ConfigurableJointMotion jointMotionZ = ConfigurableJointMotion::Locked;
        int strength = 0;
        void visitFields(FieldVisitor& v);
    };
    struct originalMeshVerts {
        std::vector<Vec3> meshVerts;
        void visitFields(FieldVisitor& v) { v.field("meshVerts", meshVerts); }
    };

    Ref<Rigidbody> rigid;
    Ref<GameObject> COM;
    bool isControllable = true;
    bool isCrashed = false;
    Ref<C_Skidmarks> skidmarks;
    std::vector<Wheel> wheels;
    float motorTorque = 1000.0f;
    float boostTorque = 1000.0f;
    float brakeTorque = 1000.0f;
    float motorInput = 0.0f;
    float boostTime = 3.0f;
    float speed = 0.0f;  // km/h
    int crashScore = 0;
    float totalSlip = 0.0f;
    std::vector<Ref<render::ParticleSystem>> boostParticles;
    std::vector<Ref<render::ParticleSystem>> contactParticles;
    Ref<render::ParticleSystem> wheelParticles;
    Ref<render::ParticleSystem> speedingParticles;
    std::vector<Ref<render::ParticleSystem>> Smokeparticles;
    std::vector<DetachableParts> detachableParts;
    std::vector<DetachableJoints> detachableFixedJoints;
    std::vector<DetachableJoint> detachableJoints;
    Ref<AudioSource> engineSource;
    std::shared_ptr<AudioClip> engineClip;
    Ref<AudioSource> crashClipSource;
    std::vector<std::shared_ptr<AudioClip>> crashClip;
    Ref<AudioSource> windClipSource;
    std::shared_ptr<AudioClip> windClip;
    Ref<AudioSource> engineStartSource;
    std::shared_ptr<AudioClip> engineStartClip;
    Ref<AudioSource> nosClipSource;
    std::shared_ptr<AudioClip> nosClip;
    Ref<AudioSource> skidSource;
    std::shared_ptr<AudioClip> skidClip;
    float minEngineSoundPitch = 0.25f;
    float maxEngineSoundPitch = 1.25f;
    std::vector<Ref<render::MeshRenderer>> deformableMeshFilters;
    float randomizeVertices = 1.0f;
    float damageRadius = 0.5f;
    float damageMultiplier = 1.0f;
    Vec3 localVector;
    std::vector<originalMeshVerts> originalMeshData;
    int maximumPriceForEngineUpgrade = 10000;
    int maximumPriceForBoostUpgrade = 10000;
    int maximumPriceForBonusUpgrade = 10000;
    // The vehicle's marker on the run's progress bar; none keeps the bar's own picture.
    std::shared_ptr<render::Texture> progressIcon;
    // Raised at every launch; shared by all vehicles.
    static inline Event<> isvehiclelaunchedevent;
    float total = 0.0f;
    Vec3 rot2;
    float flipcount = 0.0f;
    float prevAngle = 0.0f;
    float Dragvalue = 0.0f;
    bool Isonground = false;
    bool Islaunched = false;
    bool Isboosterapplied = false;

    // Upgrade levels (shared by all vehicles) and the price of the next level.
    int currentEngineLevel() const;
    int currentBoostLevel() const;
    int currentBonusLevel() const;
    int nextPriceForEngineUpgrade() const;
    int nextPriceForBoostUpgrade() const;
    int nextPriceForBonusUpgrade() const;

    // One physics step of boost; the session manager lowers boostTime first.
    void Applyboostertovehicle();
    void Disableboostereffect();

    // Damage steps.
    void CreateParts();
    void DamageParts();
    void CrashReaction();
    void CheckDeformation(const Collision& collision);
    void DeformMesh(render::MeshRenderer& holder, const std::vector<Vec3>& originalVerts,
                    const Collision& collision, float factor, const Transform& meshTransform,
                    Quat rotation);

    // The skidmark and drag step of one wheel in a physics step, from its ground contact.
    void SkidWheel(Wheel& wheel, bool grounded, const WheelHit& hit, Vec3 bodyVelocity, float dt);

    // Authoring set-up from the settings' templates and clips (tools; never during play).
    void FirstTimeSetup();

    void visitFields(FieldVisitor& v) override;
    void awake() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onCollisionEnter(const Collision& collision) override;

private:
    void setupLayersAndTag();
    void Launch();
    void updateWheels();
    void skidStep(float dt);
};

}  // namespace wf
