/*
 * Drives particle systems frame by frame and checks what they emit, how particles age and move,
 * and when a system stops or is destroyed. The fixture's make configures an inactive object and
 * activates it last; the harness then steps at 60 frames per second and the tests read the
 * particles back. Long default lives and a zero rate keep unrelated births and deaths out of the
 * counts. Burst particles appear in the first frame at age 0, so ages trail the frame count by
 * one.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/core/Time.h"
#include "platform/render/ParticleSystem.h"

using namespace wf;
using namespace wf::render;

namespace {

class Particles : public test::RenderFixture {
protected:
    // A quiet emitter: no rate, long life, fixed seed; `configure` adjusts it before it starts.
    ParticleSystem* make(const std::function<void(ParticleSystem&)>& configure) {
        GameObject* go = makeInactive("fx");
        auto* ps = go->addComponent<ParticleSystem>();
        ps->rateOverTime = 0;
        ps->startLifetime = {100, 100};
        ps->randomSeed = 7;
        configure(*ps);
        // Activation starts the system when playOnAwake is set, so whatever it reads at the start
        // must be set by then.
        go->setActive(true);
        return ps;
    }
};

}  // namespace

TEST_F(Particles, RateOverTimeEmitsOnScheduleAndBurstsFireOncePerCycle) {
    auto* ps = make([](ParticleSystem& p) {
        p.rateOverTime = 30;
        p.duration = 1.0f;
        p.bursts = {{0.0f, 5}, {0.4f, 7}};
    });
    h.frames(30);  // 0.5 s: 15 from the rate, both bursts
    // The long lifetime means nothing dies, so the count is the total emitted; the tolerance of 1
    // allows for an emission falling on either side of a frame edge.
    EXPECT_NEAR(ps->particleCount(), 15 + 5 + 7, 1);
    h.frames(36);  // 1.1 s: the second cycle began with its t=0 burst; its 0.4 s one is due later
    EXPECT_NEAR(ps->particleCount(), 33 + 5 + 7 + 5, 1);
}

TEST_F(Particles, ParticlesDieAtTheEndOfTheirLifetime) {
    auto* ps = make([](ParticleSystem& p) {
        p.startLifetime = {0.5f, 0.5f};
        p.bursts = {{0.0f, 20}};
        p.looping = false;
        p.duration = 2.0f;
    });
    h.frames(1);
    EXPECT_EQ(ps->particleCount(), 20);
    // The particles are now about 0.45 s old, just short of their 0.5 s life; the next 0.1 s takes
    // them past it.
    h.seconds(0.45);
    EXPECT_EQ(ps->particleCount(), 20);
    h.seconds(0.1);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, ThePoolNeverGrowsPastMaxParticles) {
    auto* ps = make([](ParticleSystem& p) {
        p.maxParticles = 5;
        p.bursts = {{0.0f, 50}};
        p.rateOverTime = 100;
    });
    h.frames(10);
    EXPECT_EQ(ps->particleCount(), 5);
    ps->emit(10);
    EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(Particles, OneShotStopsEmittingThenFinishesAndDestroysItself) {
    auto* ps = make([](ParticleSystem& p) {
        p.looping = false;
        p.duration = 0.2f;
        p.rateOverTime = 50;
        p.startLifetime = {0.3f, 0.3f};
        p.destroyOnFinish = true;
    });
    // ps must not be used once the system has destroyed itself; the Ref turns false then and
    // tells.
    Ref<ParticleSystem> ref(ps);
    h.seconds(0.25);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());  // its last particles still live
    // Emission ended at 0.2 s, and with lives of 0.3 s the deaths run from about 0.3 to 0.5 s. At
    // 0.25 s all are alive, at 0.35 s the oldest are gone, and at 0.65 s none is left.
    int left = ps->particleCount();
    EXPECT_GT(left, 0);
    h.seconds(0.1);
    EXPECT_LT(ps->particleCount(), left);  // no new ones
    h.seconds(0.3);
    EXPECT_FALSE(ref);  // finished and destroyed
}

TEST_F(Particles, TheSameSeedRepeatsTheSameParticles) {
    auto config = [](int seed) {
        return [seed](ParticleSystem& p) {
            p.randomSeed = seed;
            p.shape = ParticleShape::Sphere;
            p.startSpeed = {1, 5};
            p.startSize = {0.5f, 2};
            p.bursts = {{0.0f, 30}};
        };
    };
    auto* a = make(config(7));
    auto* b = make(config(7));
    auto* c = make(config(8));
    h.frames(10);
    ASSERT_EQ(a->particleCount(), 30);
    ASSERT_EQ(b->particleCount(), 30);
    bool anyDifferent = false;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(a->particles()[i].position, b->particles()[i].position);
        EXPECT_EQ(a->particles()[i].size, b->particles()[i].size);
        anyDifferent |= !(a->particles()[i].position == c->particles()[i].position);
    }
    EXPECT_TRUE(anyDifferent);
}

TEST_F(Particles, ColourAndSizeFollowTheirLifetimeCurves) {
    auto* ps = make([](ParticleSystem& p) {
        p.startLifetime = {1, 1};
        p.startSize = {2, 2};
        p.startColor = Color(1, 1, 1, 1);
        p.colorOverLifetime = {{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 0, 0, 0)}};
        p.sizeOverLifetime = {{0.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}};
        p.bursts = {{0.0f, 1}};
    });
    h.frames(1);
    ASSERT_EQ(ps->particleCount(), 1);
    h.seconds(0.25);  // age 0.25 + the first frame's age 0
    const Particle& p = ps->particles()[0];
    // Taken from the particle's own age, so frame rounding does not disturb the tight checks
    // below. At 0.25, green and alpha are 0.75 and the size is 2 x 0.75 = 1.5.
    float life = p.age / p.lifetime;
    EXPECT_NEAR(life, 0.25f, 0.02f);
    EXPECT_NEAR(p.color.g, 1 - life, 1e-3f);
    EXPECT_NEAR(p.color.a, 1 - life, 1e-3f);
    EXPECT_NEAR(p.color.r, 1.0f, 1e-5f);
    EXPECT_NEAR(p.size, 2 * (1 - life), 1e-3f);  // the first segment: 1 -> 0.5 over 0..0.5
}

TEST_F(Particles, GravityPullsAndTheConeShootsAlongTheEmittersForward) {
    auto* falling = make([](ParticleSystem& p) {
        p.simulationSpace = SimulationSpace::World;
        p.shape = ParticleShape::Point;
        p.startSpeed = {0, 0};
        p.gravityModifier = 1;
        p.bursts = {{0.0f, 1}};
    });
    auto* jet = make([](ParticleSystem& p) {
        p.simulationSpace = SimulationSpace::World;
        p.shape = ParticleShape::Cone;
        p.shapeAngle = 0;
        p.shapeRadius = 0;
        p.startSpeed = {10, 10};
        p.bursts = {{0.0f, 3}};
    });
    // Moved after activation but before the first frame, which is when the burst spawns, so the
    // particles start from here.
    jet->transform().setPosition({0, 2, 0});
    jet->transform().setEulerAngles({0, 90, 0});  // forward is now +x
    // One frame to spawn and 30 to age, so about 0.5 s: the falling particle reaches roughly -4.9
    // in y velocity and the jet has gone about 5 along x.
    h.frames(31);
    float t = falling->particles()[0].age;
    EXPECT_NEAR(falling->particles()[0].velocity.y, -9.81f * t, 1e-3f);
    EXPECT_LT(falling->particles()[0].position.y, 0.0f);
    ASSERT_EQ(jet->particleCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const Particle& p = jet->particles()[i];
        EXPECT_NEAR(p.velocity.x, 10, 1e-3f);
        EXPECT_NEAR(p.velocity.z, 0, 1e-3f);
        EXPECT_NEAR(p.position.y, 2, 1e-3f);
        EXPECT_NEAR(p.position.x, 10 * p.age, 1e-2f);
    }
    // World-space particles stay where they are when the emitter moves away.
    Vec3 before = jet->particles()[0].position;
    // Particles tied to the emitter would jump with it; these may move only by 10 units per second
    // for one frame, about 0.17.
    jet->transform().setPosition({50, 2, 0});
    h.frames(1);
    EXPECT_NEAR(jet->particles()[0].position.x - before.x, 10 * time::deltaTime(), 1e-2f);
}

TEST_F(Particles, StopClearAndEmitByHand) {
    auto* ps = make([](ParticleSystem& p) {
        p.rateOverTime = 60;
        p.playOnAwake = false;
    });
    h.frames(10);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    ps->emit(4);
    EXPECT_EQ(ps->particleCount(), 4);  // emit works while stopped
    ps->play();
    h.frames(10);
    int n = ps->particleCount();
    // Four by hand and about 10 from 60 per second over ten frames; 13 leaves one for the frame
    // edge.
    EXPECT_GE(n, 13);
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    h.frames(10);
    EXPECT_EQ(ps->particleCount(), n);  // no more, the old ones live on
    ps->stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, PausedGameTimeFreezesUnlessUnscaled) {
    auto* scaled = make([](ParticleSystem& p) { p.rateOverTime = 60; });
    auto* unscaled = make([](ParticleSystem& p) {
        p.rateOverTime = 60;
        p.unscaledTime = true;
    });
    time::setTimeScale(0);
    h.frames(30);
    time::setTimeScale(1);
    EXPECT_EQ(scaled->particleCount(), 0);
    EXPECT_NEAR(unscaled->particleCount(), 30, 1);
}

TEST_F(Particles, AnInactiveEmitterDoesNotRunAndRestartsWhenShownAgain) {
    auto* ps = make([](ParticleSystem& p) { p.rateOverTime = 60; });
    h.frames(30);
    int n = ps->particleCount();
    EXPECT_GT(n, 0);
    ps->gameObject().setActive(false);
    h.frames(30);
    EXPECT_EQ(ps->particleCount(), n);
    ps->gameObject().setActive(true);  // plays on awake again, from a clean slate
    // Checked without a frame in between: showing the object again clears the old particles at
    // once.
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
}

// Unwatched, a self-destroying effect must still go at the frame it would on screen (the scene
// changes then), while emitters nobody reads do no work at all.
TEST(UnwatchedParticles, ASelfDestroyingEffectGoesAtTheSameFrameAndOthersStayIdle) {
    struct Seen {
        int destroyedAt = -1;
        int idleCount = -1;
    };
    auto play = [](bool unwatched) {
        test::HarnessOptions o;
        o.unwatched = unwatched;
        test::Harness h(o);
        RenderSystem render;
        h.engine().addSystem(&render);
        GameObject* fx = h.make("blast");
        fx->setActive(false);
        auto* blast = fx->addComponent<ParticleSystem>();
        blast->looping = false;
        blast->duration = 0.2f;
        blast->rateOverTime = 40;
        blast->startLifetime = {0.2f, 0.6f};  // random lives: the last death rides on the draws
        blast->randomSeed = 11;
        blast->destroyOnFinish = true;
        fx->setActive(true);
        GameObject* idleGo = h.make("smoke");
        auto* idle = idleGo->addComponent<ParticleSystem>();
        idle->rateOverTime = 30;
        idle->emit(5);
        Ref<ParticleSystem> ref(blast);
        Seen seen;
        // A blast particle is born by about 0.2 s and lives at most 0.6 s, so the end comes by
        // about frame 48; the cap of 120 leaves destroyedAt at -1 if it never comes.
        for (int f = 1; f <= 120 && seen.destroyedAt < 0; ++f) {
            h.frames(1);
            if (!ref) seen.destroyedAt = f;
        }
        seen.idleCount = idle->particleCount();
        // render is declared after h and so is destroyed first; it has to leave the engine before
        // that.
        h.engine().removeSystem(&render);
        return seen;
    };
    const Seen watched = play(false);
    const Seen unwatched = play(true);
    ASSERT_GT(watched.destroyedAt, 0);
    EXPECT_EQ(unwatched.destroyedAt, watched.destroyedAt);
    EXPECT_GT(watched.idleCount, 5);
    // Even the 5 emitted by hand are absent when nobody watches.
    EXPECT_EQ(unwatched.idleCount, 0);
}
