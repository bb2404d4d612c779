// The damage half of the vehicle: loose parts held by joints, grip loss after the crash, and
// dents pressed into the body meshes by strong impacts.
#include <cmath>
#include <string>

#include "game/vehicle/C_CarController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

namespace {
// Saved motions in the order angular x, y, z, then linear x, y, z.
constexpr int kAxisOrder[6] = {3, 4, 5, 0, 1, 2};

// Gives one slot of d for both reading and writing, so saving and restoring share one order. i
// must be 0 to 5, since nothing checks it.
ConfigurableJointMotion* savedMotion(C_CarController::DetachableJoint& d, int i) {
    ConfigurableJointMotion* slots[6] = {&d.jointMotionAngularX, &d.jointMotionAngularY,
                                         &d.jointMotionAngularZ, &d.jointMotionX,
                                         &d.jointMotionY,        &d.jointMotionZ};
    return slots[i];
}

// The same noise for the same vertex every time, so repeated impacts give the same pattern.
Vec3 vertexNoise(Vec3 x) {
    // The factor 1000 makes close vertices differ: 0.001 apart on one axis shifts that sine's
    // argument by a full radian.
    return Vec3(std::sin(1000.0f * x.y), std::sin(1000.0f * x.z), std::sin(1000.0f * x.x))
        .normalized();
}

constexpr float kMaxDent = 0.5f;
constexpr float kDentThreshold = 5.0f;
}  // namespace

// Stores the joints' motions, then locks every axis until the crash. Call it once, before
// DamageParts: a second call would save Locked over the real motions, and the parts would stay
// locked.
void C_CarController::CreateParts() {
    for (DetachableJoint& d : detachableJoints) {
        if (!d.joint) continue;
        // Slot 0, angular x, takes joint axis 3; slot 3, linear x, takes axis 0.
        for (int i = 0; i < 6; ++i) *savedMotion(d, i) = d.joint->motion(kAxisOrder[i]);
    }
    for (DetachableJoint& d : detachableJoints) {
        if (!d.joint) continue;
        for (int axis = 0; axis < 6; ++axis)
            d.joint->setMotion(axis, ConfigurableJointMotion::Locked);
        d.joint->setBreakForce(static_cast<float>(d.strength));
        d.joint->setBreakTorque(static_cast<float>(d.strength));
    }
}

void C_CarController::DamageParts() {
    for (DetachableJoint& d : detachableJoints) {
        if (!d.joint) continue;
        for (int i = 0; i < 6; ++i) d.joint->setMotion(kAxisOrder[i], *savedMotion(d, i));
    }
}

void C_CarController::CrashReaction() {
    for (Wheel& w : wheels) {
        if (!w.wheelCollider) continue;
        w.wheelCollider->forwardFriction.stiffness = 0.5f;
        w.wheelCollider->sidewaysFriction.stiffness = 0.5f;
    }

    DamageParts();

    for (DetachableJoints& d : detachableFixedJoints) {
        if (!d.joint) continue;
        GameObject& part = d.joint->gameObject();
        part.transform().setParent(nullptr, true);
        if (auto* c = part.getComponent<Collider>()) c->setEnabled(true);
        if (auto* body = part.getComponent<Rigidbody>()) {
            body->setKinematic(false);
            body->wakeUp();
        }
    }
    // Runs after the parts are released, because the loop above reaches each part through its
    // joint. Clearing the refs makes a repeated call skip them.
    for (DetachableJoints& d : detachableFixedJoints) {
        if (d.joint) GameObject::destroy(d.joint.get());
        d.joint = nullptr;
    }
}

void C_CarController::CheckDeformation(const Collision& collision) {
    if (collision.contactCount() == 0) return;
    const Vec3 v = collision.relativeVelocity;
    const Vec3 n = collision.getContact(0).normal;
    const Vec3 u = transform().up();
    // Shrinks the impact the more the contact normal lines up with the vehicle's up axis, so a
    // flat landing (dot 1) leaves no dent. At speed 10 straight along the normal, a dot of 0.6
    // leaves 4, under the threshold of 5; a dot of 0 keeps the full 10.
    const Vec3 w = v * (1.0f - std::fabs(dot(u, n)));
    const float len = w.length();
    // w lies along v, so c is the cosine to the normal and len * c the speed along it. A zero w
    // gives 0 instead of a division by zero.
    const float c = len > 0.0f ? std::fabs(dot(n, w / len)) : 0.0f;
    if (len * c < kDentThreshold) return;

    log::info("Deform: " + gameObject().name() + " impact " + std::to_string(len * c));
    localVector = transform().inverseTransformDirection(w) * (damageMultiplier / 50.0f);
    // Dents only show: a run nobody watches leaves its meshes as they are.
    if (const Engine* engine = Engine::instance(); engine && engine->unwatched()) return;

    // Copied before the first dent moves a vertex, as later dents are limited against this same
    // copy. A null holder keeps an empty entry, so the indexes stay matched.
    if (originalMeshData.empty()) {
        originalMeshData.resize(deformableMeshFilters.size());
        for (size_t i = 0; i < deformableMeshFilters.size(); ++i) {
            auto& holder = deformableMeshFilters[i];
            if (!holder) continue;
            if (auto mesh = holder->uniqueMesh()) originalMeshData[i].meshVerts = mesh->vertices();
        }
    }
    for (size_t i = 0; i < deformableMeshFilters.size(); ++i) {
        auto& holder = deformableMeshFilters[i];
        if (!holder || i >= originalMeshData.size()) continue;
        DeformMesh(*holder, originalMeshData[i].meshVerts, collision, c, holder->transform(),
                   Quat::identity());
    }
}

void C_CarController::DeformMesh(render::MeshRenderer& holder,
                                 const std::vector<Vec3>& originalVerts, const Collision& collision,
                                 float factor, const Transform& meshTransform, Quat rotation) {
    std::shared_ptr<render::Mesh> mesh = holder.uniqueMesh();
    if (!mesh) return;
    // Both lists are read with the same index below, so a shorter copy would be read past its end.
    if (mesh->vertexCount() != originalVerts.size()) {
        log::error("C_CarController: the undeformed copy of " + holder.gameObject().name() +
                   " has " + std::to_string(originalVerts.size()) + " vertices, the mesh " +
                   std::to_string(mesh->vertexCount()) + "; not denting it.");
        return;
    }
    const float radius = damageRadius;
    if (!(radius > 0.0f)) return;
    std::vector<Vec3>& verts = mesh->editVertices();
    for (const ContactPoint& contact : collision.contacts) {
        const Vec3 p = meshTransform.inverseTransformPoint(contact.point);
        for (size_t i = 0; i < verts.size(); ++i) {
            Vec3& x = verts[i];
            const float d = (p - x).length();
            // Measured from where the previous contact left the vertex, so overlapping contacts
            // add up.
            if (!(d < radius)) continue;
            const Vec3 noise = vertexNoise(x);
            // The push fades linearly with distance: radius 0.5 and d 0.25 give half of
            // localVector times factor. The noise does not fade; with randomizeVertices at 1 it
            // adds about 0.002.
            x = x + rotation * (localVector * ((radius - d) / radius * factor) +
                                noise * (randomizeVertices / 500.0f));
            // The limit counts from the undeformed place, so repeated impacts cannot carry a
            // vertex further than kMaxDent.
            const Vec3 o = originalVerts[i];
            const Vec3 moved = x - o;
            if (moved.length() > kMaxDent) x = o + moved.normalized() * kMaxDent;
        }
    }
    // Moved vertices can tilt faces and leave the old bounds, so both are rebuilt once after the
    // last contact.
    mesh->recalculateNormals();
    mesh->recalculateBounds();
}

}  // namespace wf
