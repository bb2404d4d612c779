// Vehicle damage: joint preparation, the crash reaction (grip loss, released and broken-off
// parts) and the dents of strong impacts.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "platform/physics/Joint.h"
#include "platform/render/MeshBuilders.h"
#include "platform/render/MeshRenderer.h"

namespace wf::test {
namespace {

using M = ConfigurableJointMotion;

// Builds vehicles with parts that can come loose or bend, then feeds hand-made contacts to
// onCollisionEnter() and reads the joints, the wheel friction and the shell's vertices. The parts
// are attached while the vehicle is inactive, because creation, which runs on activation, records
// and locks the joints it finds in the lists.
class Damage : public VehicleTest {
protected:
    // A vehicle with a bumper on a fixed joint, a spoiler on a configurable joint and a
    // deformable shell.
    C_CarController* makeDamageableCar(Vec3 at) {
        C_CarController* car = makeCar(at, false);
        GameObject& root = car->gameObject();
        auto* body = root.getComponent<Rigidbody>();

        GameObject* bumper = GameObject::create("Bumper", &root.transform());
        bumper->transform().setLocalPosition({0, 0.6f, 2.2f});
        auto* bc = bumper->addComponent<BoxCollider>();
        bc->setSize({1.8f, 0.2f, 0.2f});
        // Until the crash the bumper is carried along as a child: collider off, body kinematic,
        // joint disabled. The crash has to reverse the first two and remove the joint.
        bc->setEnabled(false);
        bumper->addComponent<Rigidbody>()->setKinematic(true);
        auto* fixed = bumper->addComponent<FixedJoint>();
        fixed->setConnectedBody(body);
        fixed->setEnabled(false);
        car->detachableFixedJoints.push_back({fixed});

        GameObject* spoiler = GameObject::create("Spoiler", &root.transform());
        spoiler->transform().setLocalPosition({0, 1.5f, -1.8f});
        spoiler->addComponent<BoxCollider>()->setSize({1.4f, 0.1f, 0.4f});
        spoiler->addComponent<Rigidbody>()->setMass(10.0f);
        auto* hinge = spoiler->addComponent<ConfigurableJoint>();
        hinge->setConnectedBody(body);
        // Locked, Limited and Free are spread so that each axis differs from its neighbours and
        // from the same axis of the other kind; swapped axes would therefore show up in the test.
        hinge->setXMotion(M::Locked);
        hinge->setYMotion(M::Limited);
        hinge->setZMotion(M::Free);
        hinge->setAngularXMotion(M::Limited);
        hinge->setAngularYMotion(M::Free);
        hinge->setAngularZMotion(M::Locked);
        C_CarController::DetachableJoint dj;
        dj.joint = hinge;
        // Expected later as both the break force and the break torque of the joint.
        dj.strength = 1234;
        car->detachableJoints.push_back(dj);

        GameObject* shell = GameObject::create("Shell", &root.transform());
        shell->transform().setLocalPosition({0, 1, 0});
        auto* r = shell->addComponent<render::MeshRenderer>();
        // The faces are subdivided so that a dent can move some vertices and leave others, and one
        // vertex lies at the centre of the front face, {0, 0, 2}.
        r->mesh = render::meshes::subdividedBox({2, 1, 4}, 8);
        car->deformableMeshFilters.push_back(r);

        root.setActive(true);
        return car;
    }
    // Returns a reference to the live mesh, so a test that needs the earlier shape must copy the
    // vertices before the contact.
    render::Mesh& shellMesh(C_CarController& car) {
        return *car.deformableMeshFilters[0]->uniqueMesh();
    }
    ConfigurableJoint& hinge(C_CarController& car) { return *car.detachableJoints[0].joint; }
};

TEST_F(Damage, CreationLocksJointedPartsAndKeepsTheirMotions) {
    C_CarController* car = makeDamageableCar({0, 1, 0});
    const C_CarController::DetachableJoint& dj = car->detachableJoints[0];
    EXPECT_EQ(dj.jointMotionAngularX, M::Limited);
    EXPECT_EQ(dj.jointMotionAngularY, M::Free);
    EXPECT_EQ(dj.jointMotionAngularZ, M::Locked);
    EXPECT_EQ(dj.jointMotionX, M::Locked);
    EXPECT_EQ(dj.jointMotionY, M::Limited);
    EXPECT_EQ(dj.jointMotionZ, M::Free);
    // The live joint is locked on all six axes while the authored motions wait in the list entry;
    // the crash copies them back.
    for (int axis = 0; axis < 6; ++axis) EXPECT_EQ(hinge(*car).motion(axis), M::Locked) << axis;
    EXPECT_FLOAT_EQ(hinge(*car).breakForce(), 1234.0f);
    EXPECT_FLOAT_EQ(hinge(*car).breakTorque(), 1234.0f);
}

TEST_F(Damage, FirstCrashContactLosesGripReleasesAndDropsParts) {
    C_CarController* car = makeDamageableCar({0, 1, 0});
    GameObject* ground = box("Ground", {0, -1, 0}, {50, 1, 50});
    // Kept to show that the crash halves the stiffness, 1 to 0.5, and leaves the rest of the curve
    // alone.
    const float extremum = car->wheels[0].wheelCollider->forwardFriction.extremumValue;
    GameObject& bumper = car->detachableFixedJoints[0].joint->gameObject();
    const Vec3 bumperAt = bumper.transform().position();

    // A contact while the player still drives releases nothing.
    car->onCollisionEnter(collisionWith(*ground, {0, -1, 0}, {0, 0, 0}, Vec3::up()));
    EXPECT_FLOAT_EQ(car->wheels[0].wheelCollider->forwardFriction.stiffness, 1.0f);
    EXPECT_EQ(hinge(*car).motion(3), M::Locked);
    EXPECT_EQ(bumper.transform().parent(), &car->transform());

    car->isControllable = false;
    car->Islaunched = true;
    car->onCollisionEnter(collisionWith(*ground, {0, -1, 0}, {0, 0, 0}, Vec3::up()));
    for (auto& w : car->wheels) {
        EXPECT_FLOAT_EQ(w.wheelCollider->forwardFriction.stiffness, 0.5f);
        EXPECT_FLOAT_EQ(w.wheelCollider->sidewaysFriction.stiffness, 0.5f);
        EXPECT_FLOAT_EQ(w.wheelCollider->forwardFriction.extremumValue, extremum);
    }
    // These four axes were authored as Limited or Free, so they are the ones where the release is
    // visible.
    EXPECT_EQ(hinge(*car).angularXMotion(), M::Limited);
    EXPECT_EQ(hinge(*car).angularYMotion(), M::Free);
    EXPECT_EQ(hinge(*car).zMotion(), M::Free);
    EXPECT_EQ(hinge(*car).yMotion(), M::Limited);

    EXPECT_EQ(bumper.transform().parent(), nullptr);
    // Leaving the parent must keep the world position, or the bumper would jump at the moment it
    // drops.
    EXPECT_EQ(bumper.transform().position(), bumperAt);
    EXPECT_TRUE(bumper.getComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(bumper.getComponent<Rigidbody>()->isKinematic());
    // The list entry stays with an empty joint, so code that walks this list has to skip such
    // entries.
    EXPECT_FALSE(car->detachableFixedJoints[0].joint);
    // The joint component disappears by the end of the frame, not within the contact itself.
    h.frames(1);
    EXPECT_EQ(bumper.getComponent<FixedJoint>(), nullptr);

    // Later contacts find nothing more to drop and keep working.
    car->onCollisionEnter(collisionWith(*ground, {0, -1, 0}, {0, 0, 0}, Vec3::up()));
    EXPECT_EQ(bumper.transform().parent(), nullptr);
}

struct DentCase {
    const char* name;
    Vec3 relativeVelocity;
    Vec3 normal;
    bool dents;
};

TEST_F(Damage, OnlyImpactsOfStrengthFiveOrMoreAlongTheBodyDent) {
    // Strength is the speed along the contact normal, less the share along the vehicle's up.
    // Glancing at 7 m/s gives 7 x 0.8 = 5.6 and dents; 6.2 gives 4.96 and does not. The tilted hit
    // has 20 x 0.5 = 10 along its normal, so it is the up share that brings it below five.
    const DentCase cases[] = {
        {"exactly five, head on", {0, 0, -5}, {0, 0, 1}, true},
        {"just below five", {0, 0, -4.99f}, {0, 0, 1}, false},
        {"vertical, however hard", {0, -50, 0}, {0, 1, 0}, false},
        // Glancing: only the share along the normal counts (|w| x 0.8).
        {"glancing, 7 m/s", {0, 0, -7}, {0.6f, 0, 0.8f}, true},
        {"glancing, 6.2 m/s", {0, 0, -6.2f}, {0.6f, 0, 0.8f}, false},
        // A tilted normal also removes the share along the vehicle's up.
        {"tilted, 20 m/s", {0, 0, -20}, {0, 0.8660254f, 0.5f}, false},
    };
    float x = 0;
    for (const DentCase& c : cases) {
        SCOPED_TRACE(c.name);
        C_CarController* car = makeDamageableCar({x, 1, 0});
        // Earlier vehicles stay in the scene, so each new one is built 20 m further along.
        x += 20;
        GameObject* wall = box("Wall", {x, 1, 3}, {2, 2, 1});
        const std::vector<Vec3> before = shellMesh(*car).vertices();
        // The contact sits on the centre of the shell's front face.
        const Vec3 point = car->deformableMeshFilters[0]->transform().transformPoint({0, 0, 2});
        car->onCollisionEnter(collisionWith(*wall, c.relativeVelocity, point, c.normal));
        // Exact comparison: a single vertex moved by the smallest amount counts as a dent.
        EXPECT_EQ(shellMesh(*car).vertices() != before, c.dents);
    }
}

TEST_F(Damage, DentsStayWithinTheRadiusAndHalfAMetreOfTheOriginalShape) {
    C_CarController* car = makeDamageableCar({0, 1, 0});
    GameObject* wall = box("Wall", {0, 1, 3}, {2, 2, 1});
    const Vec3 local{0, 0, 2};
    // Contacts carry world positions while the vertices are local to the shell, hence the
    // conversion.
    const Vec3 point = car->deformableMeshFilters[0]->transform().transformPoint(local);
    const std::vector<Vec3> original = shellMesh(*car).vertices();

    car->onCollisionEnter(collisionWith(*wall, {0, 0, -5}, point, {0, 0, 1}));
    const std::vector<Vec3>& once = shellMesh(*car).vertices();
    ASSERT_EQ(car->originalMeshData.size(), 1u);
    // The stored shape must be the one from before the impact, because the half-metre limit is
    // measured from it.
    EXPECT_EQ(car->originalMeshData[0].meshVerts, original);
    EXPECT_NEAR(car->localVector.z, -0.1f, 1e-5f);
    bool movedAtContact = false;
    for (size_t i = 0; i < original.size(); ++i) {
        // Outside the radius the vertices must be bit for bit the same, so the noise may not reach
        // them either.
        if ((original[i] - local).length() >= car->damageRadius) {
            EXPECT_EQ(once[i], original[i]) << i;
        } else if ((original[i] - local).length() < 1e-4f) {
            // Full strength at the contact: 0.1 inwards plus the vertex noise (at most 0.002).
            EXPECT_NEAR(once[i].z, original[i].z - 0.1f, 0.0021f);
            // Guards against a loop that passes because no vertex sat at the contact.
            movedAtContact = true;
        }
    }
    EXPECT_TRUE(movedAtContact);

    for (int k = 0; k < 20; ++k)
        car->onCollisionEnter(collisionWith(*wall, {0, 0, -60}, point, {0, 0, 1}));
    const std::vector<Vec3>& many = shellMesh(*car).vertices();
    float furthest = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_LE((many[i] - original[i]).length(), 0.5f + 1e-4f) << i;
        furthest = std::max(furthest, (many[i] - original[i]).length());
    }
    // The lower bound shows that the repeated impacts really ran into the limit; without it, dents
    // that stayed small would pass too.
    EXPECT_GT(furthest, 0.49f);

    // The same impacts on a second, identical vehicle dent it in exactly the same way.
    C_CarController* twin = makeDamageableCar({30, 1, 0});
    const Vec3 twinPoint = twin->deformableMeshFilters[0]->transform().transformPoint(local);
    twin->onCollisionEnter(collisionWith(*wall, {0, 0, -5}, twinPoint, {0, 0, 1}));
    for (int k = 0; k < 20; ++k)
        twin->onCollisionEnter(collisionWith(*wall, {0, 0, -60}, twinPoint, {0, 0, 1}));
    // Exact equality means that the noise must repeat for the same series of impacts; noise drawn
    // from a running generator shared by both vehicles would fail here.
    EXPECT_EQ(shellMesh(*twin).vertices(), many);
}

}  // namespace
}  // namespace wf::test
