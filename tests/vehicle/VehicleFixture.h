// Shared set-up of the vehicle tests: a headless engine with the real physics world, the data
// types the vehicle templates use, and small scenes built in code.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Harness.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/SessionPort.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace wf::test {

// The run session as the vehicle tests script it: the gas it gives, the calls it gets.
struct ScriptedSession : SessionPort {
    float gas = 0;
    int launches = 0;
    int finishes = 0;
    std::vector<int> flips, drags;
    void launch() override { ++launches; }
    float motorInput() override { return gas; }
    void finishReached() override { ++finishes; }
    void flipScored(int score) override { flips.push_back(score); }
    void dragScored(int score) override { drags.push_back(score); }
};

class VehicleTest : public ::testing::Test {
public:
    explicit VehicleTest(HarnessOptions options = {});
    ~VehicleTest() override;

    // A static box (ground, ramp segment, wall). Rotation in Euler degrees.
    GameObject* box(const std::string& name, Vec3 position, Vec3 size, Vec3 euler = {},
                    bool trigger = false);
    // A small four-wheeled vehicle built in code: body box collider, four wheel colliders (rear
    // wheels driven, all braking), controller. Built inactive and activated last, so the
    // controller's creation steps see the finished hierarchy.
    C_CarController* makeCar(Vec3 position, bool activate = true);
    // A collision record for calling a contact handler directly.
    Collision collisionWith(GameObject& other, Vec3 relativeVelocity, Vec3 point, Vec3 normal);

    Harness h;
    std::unique_ptr<PhysicsSystem> physics;
    ScriptedSession session;
    Port<SessionPort>::Scoped sessionInstalled{&session};

private:
    std::vector<ContactPoint> contacts_;
};

}  // namespace wf::test
