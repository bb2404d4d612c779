// What the physics tests share: a component that records what its object hears, a joint break
// listener, and a world with one physics step per frame and a few ways to make bodies in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/internal/Server.h"

using namespace wf;

// Counts what an object hears and lets a test react inside the handlers.
class Recorder : public Component {
    WF_COMPONENT(Recorder)
public:
    int enters = 0, stays = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
    Vec3 relativeVelocity, normal, impulse;
    Collider* other = nullptr;
    Collider* self = nullptr;
    Collider* triggerOther = nullptr;
    std::function<void(const Collision&)> onEnter;
    std::function<void()> onStep;

    void fixedUpdate() override {
        if (onStep) onStep();
    }
    void onCollisionEnter(const Collision& c) override {
        ++enters;
        relativeVelocity = c.relativeVelocity;
        impulse = c.impulse;
        normal = c.contactCount() > 0 ? c.getContact(0).normal : Vec3{};
        other = c.collider;
        self = c.thisCollider;
        if (onEnter) onEnter(c);
    }
    void onCollisionStay(const Collision&) override { ++stays; }
    void onCollisionExit(const Collision&) override { ++exits; }
    void onTriggerEnter(Collider& c) override {
        ++triggerEnters;
        triggerOther = &c;
    }
    void onTriggerExit(Collider&) override { ++triggerExits; }
};

class BreakListener : public Component, public JointBreakListener {
    WF_COMPONENT(BreakListener)
public:
    int breaks = 0;
    float force = 0;
    void onJointBreak(float f) override {
        ++breaks;
        force = f;
    }
};

// One physics step per frame keeps the step counts of the tests readable.
inline test::HarnessOptions stepFrames() {
    test::HarnessOptions o;
    o.frameTime = 0.02;
    return o;
}

struct PhysicsTest : ::testing::Test {
    test::Harness h{stepFrames()};
    PhysicsSystem physics{h.engine()};

    GameObject* box(const std::string& name, Vec3 pos, Vec3 size, float mass,
                    GameObject* parent = nullptr) {
        GameObject* o = h.make(name, parent);
        o->transform().setPosition(pos);
        o->addComponent<BoxCollider>()->setSize(size);
        if (mass > 0) o->addComponent<Rigidbody>()->setMass(mass);
        return o;
    }
    GameObject* sphere(const std::string& name, Vec3 pos, float radius, float mass) {
        GameObject* o = h.make(name);
        o->transform().setPosition(pos);
        o->addComponent<SphereCollider>()->setRadius(radius);
        if (mass > 0) o->addComponent<Rigidbody>()->setMass(mass);
        return o;
    }
    GameObject* ground() { return box("Ground", {0, -0.5f, 0}, {200, 1, 200}, 0); }
};
