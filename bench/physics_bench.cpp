// The physics layer's step against a bare Bullet world holding the same bodies, stepped in the
// same run, step for step: a vehicle (body + 4 wheels) driving along a static ground past N
// boxes, nine in ten asleep from the start and the rest dropped to settle. 10 s of game time.
// Both sides do the same Bullet and wheel work: the bare world has the same Bullet settings, the
// same skip of sleeping bodies in the motion prediction pass and in the walk over the contact
// pairs, casts its wheel rays through the same exact box walk, and runs each wheel through the
// same suspension and tyre solve (friction curves, slip, sub-steps) straight on its btRigidBody.
// What the bare side does not do is our layer: components, handles and transforms (syncing them
// in, reading the wheels' poses, writing the bodies' poses back), and contact events. The ratio
// shows what that costs on top.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/internal/BoxRay.h"
#include "platform/physics/internal/WheelSolve.h"

using namespace wf;

namespace {

constexpr int kSteps = 500;  // 10 s at 0.02 s
constexpr float kStep = 0.02f;
const Vec3 kWheelSpots[4] = {
    {-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};

int awakeBoxes(int boxes) {
    return boxes / 10;
}

Vec3 boxPosition(int i, int boxes) {
    // A field beside the vehicle's lane; the awake ones start half a metre up.
    float y = i < awakeBoxes(boxes) ? 1.0f : 0.5f;
    return {6.0f + static_cast<float>(i % 40) * 1.5f, y,
            -20.0f + static_cast<float>(i / 40) * 3.0f};
}

// ---- our layer -----------------------------------------------------------------------------

struct OurScene {
    Engine engine;
    PhysicsSystem physics{engine};
    Rigidbody* car = nullptr;

    explicit OurScene(int boxes) {
        GameObject* ground = GameObject::create("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->setSize({800, 1, 800});
        for (int i = 0; i < boxes; ++i) {
            GameObject* o = GameObject::create("Box");
            o->transform().setPosition(boxPosition(i, boxes));
            o->addComponent<BoxCollider>();
            auto* rb = o->addComponent<Rigidbody>();
            rb->setMass(20);
            if (i >= awakeBoxes(boxes)) rb->sleep();
        }
        GameObject* v = GameObject::create("Car");
        v->transform().setPosition({0, 0.8f, -30});
        car = v->addComponent<Rigidbody>();
        car->setMass(1500);
        car->setMaxAngularVelocity(10);
        car->setConstraints(RigidbodyConstraints::FreezePositionX |
                            RigidbodyConstraints::FreezeRotationY |
                            RigidbodyConstraints::FreezeRotationZ);
        auto* chassis = v->addComponent<BoxCollider>();
        chassis->setSize({1.8f, 0.6f, 4.0f});
        chassis->setCenter({0, 0.3f, 0});
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::create("Wheel", &v->transform());
            w->transform().setLocalPosition(kWheelSpots[i]);
            auto* wc = w->addComponent<WheelCollider>();
            wc->radius = 0.4f;
            wc->suspensionDistance = 0.3f;
            wc->mass = 100;
            wc->motorTorque = i >= 2 ? 1000.0f : 0.0f;
            wc->configureVehicleSubsteps(10, 5, 5);
        }
    }
};

// ---- bare Bullet ---------------------------------------------------------------------------

// Our world leaves sleeping bodies out of the damping and motion prediction pass; the bare one
// must do the same or it pays for work ours never does.
class BareWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

// Ours also walks the contact pairs itself and hands Bullet's near callback only those with an
// awake side; the bare one walks them the same way.
class BareDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                   btDispatcher*) override {
        physics_detail::dispatchAwakePairs(cache->getOverlappingPairArray(), *this, info);
    }
};

struct BareScene {
    btDefaultCollisionConfiguration config;
    BareDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    BareWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape{btVector3(400, 0.5f, 400)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape chassisShape{btVector3(0.9f, 0.3f, 2.0f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* car = nullptr;

    btRigidBody* add(btCollisionShape* shape, float mass, const btVector3& pos) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(pos);
        info.m_friction = 0.7746f;
        info.m_linearSleepingThreshold = 0.2f;
        info.m_angularSleepingThreshold = 0.2f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    explicit BareScene(int boxes) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        add(&groundShape, 0, btVector3(0, -0.5f, 0));
        for (int i = 0; i < boxes; ++i) {
            Vec3 p = boxPosition(i, boxes);
            btRigidBody* b = add(&boxShape, 20, btVector3(p.x, p.y, p.z));
            if (i >= awakeBoxes(boxes)) b->setActivationState(ISLAND_SLEEPING);
        }
        car = add(&chassisShape, 1500, btVector3(0, 1.1f, -30));
        car->setLinearFactor(btVector3(0, 1, 1));
        car->setAngularFactor(btVector3(1, 0, 0));
        car->setDamping(0, 0.0488f);
        setUpWheels();
    }

    // The same wheels as ours, on the bare body: each casts its ray through the same box walk
    // (the chassis left out, as ours leaves out the wheel's own body) and runs the same
    // suspension and tyre solve, sub-steps and all.
    struct SkipCar : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* car;
        SkipCar(const btVector3& from, const btVector3& to, const btCollisionObject* c)
            : ClosestRayResultCallback(from, to), car(c) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return proxy->m_clientObject != car && ClosestRayResultCallback::needsCollision(proxy);
        }
    };
    struct Wheel {
        physics_detail::WheelSettings settings;
        float omega = 0.0f;
        bool grounded = false;
    };
    JointSpring spring;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    Wheel tyres[4];

    void setUpWheels() {
        for (int i = 0; i < 4; ++i) {
            physics_detail::WheelSettings& s = tyres[i].settings;
            s.radius = 0.4f;
            s.suspensionDistance = 0.3f;
            s.mass = 100;
            s.motorTorque = i >= 2 ? 1000.0f : 0.0f;
            s.spring = &spring;
            s.forwardFriction = &forwardFriction;
            s.sidewaysFriction = &sidewaysFriction;
            s.substepThreshold = 10;
            s.stepsBelow = 5;
            s.stepsAbove = 5;
        }
    }

    void wheels() {
        // A resting car wakes when a driven wheel stands on the ground.
        if (car->getActivationState() == ISLAND_SLEEPING)
            for (const Wheel& w : tyres)
                if (w.grounded && w.settings.motorTorque != 0.0f) car->activate(true);
        const btTransform& t = car->getWorldTransform();
        const btVector3 up = t.getBasis().getColumn(1), fwd = t.getBasis().getColumn(2);
        for (int i = 0; i < 4; ++i) {
            Wheel& w = tyres[i];
            if (car->getActivationState() == ISLAND_SLEEPING) {
                w.omega = 0.0f;
                continue;
            }
            const physics_detail::WheelSize size = physics_detail::wheelSize(w.settings, 1.0f);
            const float reach = size.suspension + size.radius;
            btVector3 from =
                t * btVector3(kWheelSpots[i].x, kWheelSpots[i].y - 0.3f, kWheelSpots[i].z);
            btVector3 to = from - up * reach;
            SkipCar ray(from, to, car);
            physics_detail::BoxFirstRay walk(from, to, ray);
            world.getBroadphase()->rayTest(from, to, walk);
            physics_detail::WheelPlace at;
            at.dt = kStep;
            at.up = {up.x(), up.y(), up.z()};
            at.forward = {fwd.x(), fwd.y(), fwd.z()};
            at.gravity = {0, -9.81f, 0};
            at.bodyMass = 1500;
            at.wheelsOnBody = 4;
            at.hit = ray.hasHit();
            if (at.hit) {
                const btVector3& p = ray.m_hitPointWorld;
                const btVector3 n = ray.m_hitNormalWorld.normalized();
                at.distance = reach * ray.m_closestHitFraction;
                at.point = {p.x(), p.y(), p.z()};
                at.normal = {n.x(), n.y(), n.z()};
            }
            physics_detail::WheelResult r;
            physics_detail::solveWheel(w.settings, size, at, *car, w.omega, r);
            w.grounded = r.grounded;
            if (r.grounded && r.push)
                car->applyForce(btVector3(r.force.x, r.force.y, r.force.z), r.arm);
        }
    }

    // Out of line, so a profile shows the bare side's step as one entry beside our World::step.
    [[gnu::noinline]] void step() {
        wheels();
        world.stepSimulation(kStep, 0, kStep);
    }

    ~BareScene() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

void BM_PhysicsStepVsBareBullet(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    double ours = 0, bare = 0;
    int64_t steps = 0;
    int awakeOurs = 0;
    float droveOurs = 0, droveBare = 0;  // metres the car went, to show both wheel sets drive alike
    PhysicsSystem::Stats::Stages stages;  // ours, summed over the measured steps
    for (auto _ : state) {
        auto oursScene = std::make_unique<OurScene>(boxes);
        auto bareScene = std::make_unique<BareScene>(boxes);
        oursScene->engine.frame(0.0);  // lifecycle settles; no step
        // A query builds the Bullet bodies now, untimed, as the bare scene's constructor does.
        benchmark::DoNotOptimize(oursScene->car->velocity());
        double before = oursScene->physics.stats().totalStepSeconds;
        const PhysicsSystem::Stats::Stages stagesBefore = oursScene->physics.stats().stageSeconds;
        double bareTotal = 0;
        for (int i = 0; i < kSteps; ++i) {
            oursScene->engine.frame(kStep);
            auto t0 = std::chrono::steady_clock::now();
            bareScene->step();
            bareTotal +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        double ourTotal = oursScene->physics.stats().totalStepSeconds - before;
        const PhysicsSystem::Stats::Stages& stagesAfter = oursScene->physics.stats().stageSeconds;
        stages.syncIn += stagesAfter.syncIn - stagesBefore.syncIn;
        stages.wheels += stagesAfter.wheels - stagesBefore.wheels;
        stages.bullet += stagesAfter.bullet - stagesBefore.bullet;
        stages.writeBack += stagesAfter.writeBack - stagesBefore.writeBack;
        stages.events += stagesAfter.events - stagesBefore.events;
        ours += ourTotal;
        bare += bareTotal;
        steps += kSteps;
        awakeOurs = oursScene->physics.stats().awakeBodies;
        droveOurs = oursScene->car->position().z + 30.0f;
        droveBare = bareScene->car->getCenterOfMassPosition().z() + 30.0f;
        state.SetIterationTime(ourTotal);
        benchmark::DoNotOptimize(oursScene->car->position());
    }
    state.counters["our_step_us"] = ours / static_cast<double>(steps) * 1e6;
    state.counters["bare_step_us"] = bare / static_cast<double>(steps) * 1e6;
    state.counters["ratio"] = ours / bare;
    state.counters["awake_at_end"] = awakeOurs;
    state.counters["drove_ours_m"] = droveOurs;
    state.counters["drove_bare_m"] = droveBare;
    // Where our step goes: the layer's own stages around Bullet's step.
    auto perStep = [&](double seconds) { return seconds / static_cast<double>(steps) * 1e6; };
    state.counters["sync_in_us"] = perStep(stages.syncIn);
    state.counters["wheels_us"] = perStep(stages.wheels);
    state.counters["bullet_us"] = perStep(stages.bullet);
    state.counters["write_back_us"] = perStep(stages.writeBack);
    state.counters["events_us"] = perStep(stages.events);
}
BENCHMARK(BM_PhysicsStepVsBareBullet)
    ->ArgName("boxes")
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(4000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
