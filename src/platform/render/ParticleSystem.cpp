/*
 * Simulates and emits particles on the CPU in a pool whose first count_ slots are the living ones.
 * Each simulate() call ages and moves those, works out how many to add from time, distance and
 * bursts, and passes that number to spawn(), which fills the next free slots. Fractions of a
 * particle are carried from step to step in the debt fields. playing_ outlasts emitting_ until the
 * last particle of a finished cycle has died, and only then can the object destroy itself.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/detail/Live.h"

namespace wf::render {
namespace {
constexpr int kMaxPool = 100000;
constexpr float kGravity = 9.81f;

// Piecewise linear lookup that holds the end values outside the keys; the keys must be sorted by
// time. Keys (0, 1) and (1, 0) give 0.75 at t = 0.25. Two keys at the same time make a step: the
// earlier one applies at that time, the later one just after it.
template <typename Key, typename V, typename Get>
V evaluate(const std::vector<Key>& keys, float t, V fallback, Get get) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            // Keys almost at the same time would divide by nearly zero, so the later key is taken
            // as it is.
            float u = span > kEpsilon ? (t - keys[i - 1].time) / span : 1.0f;
            return lerp(get(keys[i - 1]), get(keys[i]), u);
        }
    }
    return get(keys.back());
}
}  // namespace

// Covers the authored settings only; running state such as the pool, the clock and the random
// state is left out.
void ParticleSystem::visitFields(FieldVisitor& v) {
    v.field("looping", looping);
    v.field("duration", duration);
    v.field("playOnAwake", playOnAwake);
    v.field("startLifetime", startLifetime);
    v.field("startSpeed", startSpeed);
    v.field("startSize", startSize);
    v.field("startColor", startColor);
    v.field("gravityModifier", gravityModifier);
    v.field("drag", drag);
    v.field("maxParticles", maxParticles);
    v.field("simulationSpace", simulationSpace);
    v.field("unscaledTime", unscaledTime);
    v.field("emissionEnabled", emissionEnabled);
    v.field("rateOverTime", rateOverTime);
    v.field("rateOverDistance", rateOverDistance);
    v.field("bursts", bursts);
    v.field("shape", shape);
    v.field("shapeAngle", shapeAngle);
    v.field("shapeRadius", shapeRadius);
    v.field("colorOverLifetime", colorOverLifetime);
    v.field("sizeOverLifetime", sizeOverLifetime);
    v.field("material", material);
    v.field("renderMode", renderMode);
    v.field("lengthScale", lengthScale);
    v.field("randomSeed", randomSeed);
    v.field("destroyOnFinish", destroyOnFinish);
}

void ParticleSystem::setSeed(uint32_t seed) {
    // splitmix64 of the seed, so neighbouring seeds give unrelated sequences.
    uint64_t z = seed + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    // The lowest bit is forced on because a xorshift state of zero would produce nothing but
    // zeros.
    rng_ = (z ^ (z >> 31)) | 1;
    seeded_ = true;
}

float ParticleSystem::random01() {
    // xorshift64*
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    uint64_t r = rng_ * 2685821657736338717ull;
    // The top 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
    return static_cast<float>(r >> 40) / static_cast<float>(1u << 24);
}

// Draws points in the cube until one lies in the unit ball, which about 52% do. Normalising such a
// point gives a direction with no bias towards the cube's corners. The zero returned after 16
// misses is handled by the callers.
Vec3 ParticleSystem::randomInSphere() {
    for (int i = 0; i < 16; ++i) {
        Vec3 p{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
        if (p.sqrLength() <= 1.0f) return p;
    }
    return Vec3::zero();
}

void ParticleSystem::awake() {
    // A seed set before awake() is kept, ahead of the randomSeed field.
    if (!seeded_)
        setSeed(randomSeed != 0 ? static_cast<uint32_t>(randomSeed)
                                : static_cast<uint32_t>(random::range(1, 0x7fffffff)));
    ensurePool();
}

void ParticleSystem::onEnable() {
    detail::liveParticles().add(this);
    // Forgets the old position, so a move made while disabled is not paid out as distance
    // emission.
    hasLastPosition_ = false;
    if (playOnAwake) {
        clear();
        play();
    }
}

void ParticleSystem::onDisable() {
    detail::liveParticles().remove(this);
}

// Follows changes to maxParticles. Shrinking drops the particles in the highest slots, and a
// resize can move the array that particles() points to.
void ParticleSystem::ensurePool() {
    int want = std::clamp(maxParticles, 0, kMaxPool);
    if (static_cast<int>(pool_.size()) != want) {
        pool_.resize(static_cast<size_t>(want));
        count_ = std::min(count_, want);
    }
}

namespace {
float g_emissionShare = 1.0f;
}

void ParticleSystem::setEmissionShare(float share) {
    g_emissionShare = std::clamp(share, 0.0f, 1.0f);
}
float ParticleSystem::emissionShare() {
    return g_emissionShare;
}

void ParticleSystem::play() {
    // Repeated calls do not restart a running cycle. Once a non-looping cycle has stopped
    // emitting, play() starts a new one even while old particles live.
    if (playing_ && emitting_) return;
    playing_ = true;
    emitting_ = true;
    played_ = true;
    time_ = 0;
    emitDebt_ = 0;
    distanceDebt_ = 0;
}

void ParticleSystem::stop(bool clearParticles) {
    // simulate() moves and ages particles whatever this flag says, so those left alive still
    // finish.
    playing_ = false;
    emitting_ = false;
    if (clearParticles) clear();
}

void ParticleSystem::clear() {
    count_ = 0;
}

bool ParticleSystem::simulated() const {
    const Engine* engine = Engine::instance();
    return !(engine && engine->unwatched()) || destroyOnFinish;
}

void ParticleSystem::emit(int n) {
    if (!simulated()) return;
    ensurePool();
    spawn(n);
}

void ParticleSystem::spawn(int n) {
    const int cap = static_cast<int>(pool_.size());
    // Particles beyond the free slots are discarded, not owed: with 990 of 1000 slots in use, a
    // request for 25 gives 10.
    n = std::min(n, cap - count_);
    if (n <= 0) return;
    const bool world = simulationSpace == SimulationSpace::World;
    const Transform& tr = transform();
    const Quat rot = tr.rotation();
    const Vec3 origin = tr.position();
    const Vec3 scl = tr.lossyScale();
    const float halfAngle = clampf(shapeAngle, 0.0f, 90.0f) * kDeg2Rad;
    for (int i = 0; i < n; ++i) {
        Vec3 pos, dir;
        switch (shape) {
            case ParticleShape::Cone: {
                // The square root spreads points evenly over the disc; a plain random radius would
                // crowd them at the centre.
                float a = random01() * 2 * kPi, r = std::sqrt(random01()) * shapeRadius;
                pos = {std::cos(a) * r, std::sin(a) * r, 0};
                // Directions spread over the cap of the cone, uniformly in solid angle.
                float cosT = 1.0f - random01() * (1.0f - std::cos(halfAngle));
                // Rounding could push the difference just below zero, and the square root would
                // then be NaN.
                float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
                float b = random01() * 2 * kPi;
                dir = {std::cos(b) * sinT, std::sin(b) * sinT, cosT};
                break;
            }
            case ParticleShape::Sphere: {
                Vec3 p = randomInSphere();
                pos = p * shapeRadius;
                // A point too close to the centre has no usable direction, so up is taken.
                dir = p.sqrLength() > 1e-8f ? p.normalized() : Vec3::up();
                break;
            }
            case ParticleShape::Point: {
                Vec3 p = randomInSphere();
                dir = p.sqrLength() > 1e-8f ? p.normalized() : Vec3::up();
                break;
            }
        }
        Particle& q = pool_[static_cast<size_t>(count_++)];
        float speed = randomRange(startSpeed);
        if (world) {
            // The object's scale stretches the emitting shape but not the velocity, so startSpeed
            // means the same at every scale.
            q.position = origin + rot * scale(pos, scl);
            q.velocity = rot * dir * speed;
        } else {
            q.position = pos;
            q.velocity = dir * speed;
        }
        q.age = 0;
        // The lower bound keeps age / lifetime in simulate() from dividing by zero.
        q.lifetime = std::max(0.01f, randomRange(startLifetime));
        q.startSize = std::max(0.0f, randomRange(startSize));
        // Size and colour are set for age 0 here because simulate() spawns after its ageing loop,
        // which reaches the new particle only in the next step.
        q.size = q.startSize *
                 evaluate(sizeOverLifetime, 0.0f, 1.0f, [](const FloatKey& k) { return k.value; });
        q.startColor = startColor;
        q.color = startColor * evaluate(colorOverLifetime, 0.0f, Color::white(),
                                        [](const ColorKey& k) { return k.color; });
    }
}

void ParticleSystem::simulate(float dt) {
    if (!simulated()) return;
    ensurePool();
    if (dt < 0 || !std::isfinite(dt)) dt = 0;

    // Ageing and motion.
    const bool world = simulationSpace == SimulationSpace::World;
    Vec3 g{0, -kGravity * gravityModifier, 0};
    // Local particles live in the object's rotated frame, so world gravity is turned into that
    // frame to keep pointing down.
    if (!world) g = transform().rotation().inverse() * g;
    // Clamped so strong drag stops a particle instead of reversing it: drag 20 with dt 0.1 would
    // give -1.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    // Unwatched, particles only age: when the last one dies is all anything reads.
    const Engine* engine = Engine::instance();
    const bool looks = !(engine && engine->unwatched());
    for (int i = 0; i < count_;) {
        Particle& p = pool_[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // i stays put, because the particle moved in from the end has not been aged in this
            // step yet. The order of the particles is not kept.
            p = pool_[static_cast<size_t>(--count_)];  // the last one takes its slot
            continue;
        }
        if (!looks) {
            ++i;
            continue;
        }
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        float life = p.age / p.lifetime;
        p.size = p.startSize *
                 evaluate(sizeOverLifetime, life, 1.0f, [](const FloatKey& k) { return k.value; });
        p.color = p.startColor * evaluate(colorOverLifetime, life, Color::white(),
                                          [](const ColorKey& k) { return k.color; });
        ++i;
    }

    // Emission.
    Vec3 here = transform().position();
    // Tracked even while nothing is emitted, so movement during a pause does not come out at once
    // on the next play().
    float moved = hasLastPosition_ ? distance(here, lastPosition_) : 0.0f;
    lastPosition_ = here;
    hasLastPosition_ = true;
    if (playing_ && emitting_) {
        float cycle = std::max(duration, 0.01f);
        float prev = time_;
        time_ += dt;
        int n = 0;
        // Bursts whose time falls in (from, to]; `from` itself counts at the start of a cycle.
        auto bursting = [&](float from, float to, bool atStart) {
            int c = 0;
            for (const ParticleBurst& b : bursts)
                if ((b.time > from || (atStart && b.time >= from)) && b.time <= to)
                    c += std::max(0, b.count);
            return c;
        };
        if (emissionEnabled) {
            emitDebt_ += std::max(0.0f, rateOverTime) * dt;
            distanceDebt_ += std::max(0.0f, rateOverDistance) * moved;
            // Whole particles are taken and the fraction stays. At 10 per second and dt 0.25 each
            // step adds 2.5, so steps give 2 and 3 in turn.
            int fromRate = static_cast<int>(emitDebt_);
            int fromDist = static_cast<int>(distanceDebt_);
            emitDebt_ -= fromRate;
            distanceDebt_ -= fromDist;
            n += fromRate + fromDist + bursting(prev, std::min(time_, cycle), prev == 0.0f);
        }
        if (time_ >= cycle) {
            if (looping) {
                // With a duration of 5, a step from 4.9 to 5.2 has counted bursts up to 5 above;
                // the clock wraps to 0.2 and bursts from 0 to 0.2 are added.
                time_ = std::fmod(time_, cycle);
                if (emissionEnabled) n += bursting(0.0f, time_, true);
            } else {
                // playing_ stays set, and what this last step emits is still spawned below.
                emitting_ = false;
            }
        }
        if (g_emissionShare < 1.0f) {
            // The remainder carries over, so small counts are not lost to rounding: 3 particles
            // per step at a share of 0.5 give 1, then 2.
            shareDebt_ += static_cast<float>(n) * g_emissionShare;
            n = static_cast<int>(shareDebt_);
            shareDebt_ -= static_cast<float>(n);
        }
        spawn(n);
    }
    if (playing_ && !emitting_ && count_ == 0) playing_ = false;
    // played_ spares a system that has not started yet, and destroyQueued_ keeps a further step
    // from asking again.
    if (destroyOnFinish && played_ && !playing_ && count_ == 0 && !destroyQueued_) {
        destroyQueued_ = true;
        GameObject::destroy(&gameObject());
    }
}

}  // namespace wf::render
