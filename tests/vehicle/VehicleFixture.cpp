/*
 * Builds the world that each vehicle test runs in and takes it down again. The constructor
 * registers component and asset types first, then clears the shared settings and event hooks, and
 * starts physics on the harness engine last. After that a test calls the builders for static boxes
 * and a drivable car, and can hand-make collision records to call contact handlers without
 * simulating a hit.
 */
#include "VehicleFixture.h"

#include "game/data/C_Settings.h"
#include "game/data/GameData.h"
#include "game/props/PropComponents.h"
#include "game/vehicle/SessionPort.h"
#include "game/vehicle/VehicleComponents.h"
#include "platform/audio/AudioClip.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderTypes.h"
#include "presentation/GameSounds.h"

namespace wf::test {

namespace {
// These events are static, so handlers added in one test would still be called in the next.
// Clearing them both before and after a test keeps the tests independent of their order.
void resetHooks() {
    RunEvents::gameStarted.clear();
    RunEvents::gameFinished.clear();
    C_CarController::isvehiclelaunchedevent.clear();
}
}  // namespace

VehicleTest::VehicleTest(HarnessOptions options) : h(options) {
    forEachPhysicsComponentType(
        [](const char* name, std::unique_ptr<Component> (*make)()) { registry::add(name, make); });
    render::registerTypes();
    audio::registerAssetLoader();
    presentation::installGameSounds();
    registerGameDataTypes();
    registerVehicleComponents();
    registerPropComponents();
    C_Settings::ForgetInstance();
    resetHooks();
    physics = std::make_unique<PhysicsSystem>(h.engine());
}

// Physics goes first, while the engine in h that it was built on still exists; members such as h
// are destroyed only after this body.
VehicleTest::~VehicleTest() {
    physics.reset();
    resetHooks();
    C_Settings::ForgetInstance();
}

GameObject* VehicleTest::box(const std::string& name, Vec3 position, Vec3 size, Vec3 euler,
                             bool trigger) {
    GameObject* o = GameObject::create(name);
    o->transform().setPosition(position);
    o->transform().setEulerAngles(euler);
    auto* c = o->addComponent<BoxCollider>();
    c->setSize(size);
    c->setTrigger(trigger);
    return o;
}

C_CarController* VehicleTest::makeCar(Vec3 position, bool activate) {
    GameObject* root = GameObject::create("TestCar");
    root->setActive(false);
    root->transform().setPosition(position);
    auto* body = root->addComponent<Rigidbody>();
    body->setMass(1500.0f);
    GameObject* hull = GameObject::create("Hull", &root->transform());
    hull->transform().setLocalPosition({0, 0.9f, 0});
    // Half of 0.6 below the centre at 0.9 puts the underside at 0.6, clear of the wheels' lowest
    // point at mount height, 0.55 - 0.4 = 0.15.
    hull->addComponent<BoxCollider>()->setSize({1.8f, 0.6f, 4.0f});
    GameObject* com = GameObject::create("COM", &root->transform());
    com->transform().setLocalPosition({0, 0.3f, 0});

    auto* car = root->addComponent<C_CarController>();
    car->COM = com;
    const Vec3 spots[4] = {
        {-0.85f, 0.55f, 1.4f}, {0.85f, 0.55f, 1.4f}, {-0.85f, 0.55f, -1.4f}, {0.85f, 0.55f, -1.4f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::create("Wheel" + std::to_string(i), &root->transform());
        w->transform().setLocalPosition(spots[i]);
        auto* wc = w->addComponent<WheelCollider>();
        wc->radius = 0.4f;
        wc->suspensionDistance = 0.3f;
        GameObject* model =
            GameObject::create("WheelModel" + std::to_string(i), &root->transform());
        model->transform().setLocalPosition(spots[i]);
        C_CarController::Wheel wheel;
        wheel.wheelCollider = wc;
        wheel.wheelModel = model;
        // Indices 0 and 1 are the spots at z = 1.4, so the front pair steers and the rear pair
        // drives.
        wheel.canSteering = i < 2;
        wheel.canTorque = i >= 2;
        wheel.canBrake = true;
        car->wheels.push_back(wheel);
    }
    if (activate) root->setActive(true);
    return car;
}

// The record's contacts span points into contacts_, so it must not outlive the fixture, and a
// second call overwrites the contact that an earlier record shows.
Collision VehicleTest::collisionWith(GameObject& other, Vec3 relativeVelocity, Vec3 point,
                                     Vec3 normal) {
    contacts_.assign(1, ContactPoint{});
    contacts_[0].point = point;
    contacts_[0].normal = normal;
    Collision c;
    c.collider = other.getComponent<Collider>();
    c.gameObject = &other;
    c.transform = &other.transform();
    c.rigidbody = other.getComponentInParent<Rigidbody>();
    c.relativeVelocity = relativeVelocity;
    c.contacts = std::span<const ContactPoint>(contacts_.data(), contacts_.size());
    return c;
}

}  // namespace wf::test
