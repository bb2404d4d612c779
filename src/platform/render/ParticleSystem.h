// Particle systems: world-space billboards simulated on the CPU from a pool allocated once
// (maxParticles), so emitting and dying allocate nothing.
//
// The emitter's shape points along its object's forward (+z) axis. Simulation runs in the render
// system's late step (headless too), on game time unless unscaledTime is set. In a run nobody
// watches only systems that destroy themselves run (their particles only age, to find when the
// last one dies); the others neither emit nor simulate, as nothing reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Material.h"

namespace wf::render {

enum class ParticleShape : int {
    Cone = 0,    // from a disc of shapeRadius, directions within shapeAngle of forward
    Sphere = 1,  // from inside a ball of shapeRadius, directions outward
    Point = 2,   // from the origin, every direction
};
enum class SimulationSpace : int { Local = 0, World = 1 };
enum class ParticleRenderMode : int {
    Billboard = 0,  // camera-facing squares
    Stretched = 1,  // stretched along the velocity (speed streaks, sparks)
};

struct ColorKey {
    float time = 0;  // 0..1 of the particle's life
    Color color;
    void visitFields(FieldVisitor& v) {
        v.field("time", time);
        v.field("color", color);
    }
};
struct FloatKey {
    float time = 0;
    float value = 1;
    void visitFields(FieldVisitor& v) {
        v.field("time", time);
        v.field("value", value);
    }
};
struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;
    void visitFields(FieldVisitor& v) {
        v.field("time", time);
        v.field("count", count);
    }
};

struct Particle {
    Vec3 position;  // in the simulation space
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    float size = 1;
    Color startColor;
    Color color;
};

class ParticleSystem : public wf::Component {
    WF_COMPONENT(ParticleSystem)
public:
    // Main.
    bool looping = true;
    float duration = 5.0f;
    bool playOnAwake = true;
    Vec2 startLifetime{1, 1};  // random between x and y
    Vec2 startSpeed{5, 5};
    Vec2 startSize{1, 1};
    Color startColor = Color::white();
    float gravityModifier = 0.0f;  // times 9.81 m/s^2 downwards
    float drag = 0.0f;             // share of speed lost per second
    int maxParticles = 1000;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    bool unscaledTime = false;
    // Emission.
    bool emissionEnabled = true;
    float rateOverTime = 10.0f;
    float rateOverDistance = 0.0f;      // per metre the emitter moves (world space)
    std::vector<ParticleBurst> bursts;  // by time within the cycle
    // Shape.
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25.0f;
    float shapeRadius = 1.0f;
    // Over the lifetime; empty lists keep the start values. Keys are sorted by time.
    std::vector<ColorKey> colorOverLifetime;  // multiplies the start colour
    std::vector<FloatKey> sizeOverLifetime;   // multiplies the start size
    // Drawing.
    std::shared_ptr<Material> material;  // null: soft white alpha-blended puffs
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    float lengthScale = 0.1f;  // stretched: extra length per m/s of speed
    // 0 picks a seed from the game's random generator at creation.
    int randomSeed = 0;
    // Destroys the object once it has stopped and its last particle died (one-shot effects).
    bool destroyOnFinish = false;

    // Share 0..1 of the authored emission (rate, distance and bursts) that every system spawns;
    // the render quality level sets it, 1 by default. Explicit emit() calls are not scaled.
    static void setEmissionShare(float share);
    static float emissionShare();

    void play();
    // Stops emitting; existing particles live out their life unless `clearParticles`.
    void stop(bool clearParticles = false);
    void clear();
    // Emits n particles now (limited by maxParticles), playing or not.
    void emit(int n);
    // Emitting, or a finished non-looping cycle whose particles still live.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isAlive() const { return playing_ || count_ > 0; }
    int particleCount() const { return count_; }
    const Particle* particles() const { return pool_.data(); }
    float time() const { return time_; }

    // Advances the simulation by dt seconds (the render system calls it every frame).
    void simulate(float dt);
    // Restarts the random sequence (tests, replays).
    void setSeed(uint32_t seed);

    void visitFields(FieldVisitor& v) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    bool simulated() const;
    void ensurePool();
    void spawn(int n);
    float random01();
    float randomRange(Vec2 r) { return r.x + (r.y - r.x) * random01(); }
    Vec3 randomInSphere();

    std::vector<Particle> pool_;
    int count_ = 0;
    float time_ = 0;
    float shareDebt_ = 0;  // fractional particles the emission share still owes
    float emitDebt_ = 0;
    float distanceDebt_ = 0;
    Vec3 lastPosition_;
    bool hasLastPosition_ = false;
    bool playing_ = false;
    bool emitting_ = false;
    bool played_ = false;
    bool destroyQueued_ = false;
    uint64_t rng_ = 0x9e3779b97f4a7c15ull;
    bool seeded_ = false;
};

}  // namespace wf::render
