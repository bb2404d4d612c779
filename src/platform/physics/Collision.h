// What a contact handler receives: the other collider, its object and body, the contact points,
// the relative velocity and the impulse of the collision.
#pragma once

#include <span>

#include "platform/core/Math.h"

namespace wf {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vec3 point;
    // Points from the other collider towards this one (a ball landing on the ground sees +y).
    Vec3 normal;
    // Distance between the surfaces; negative while they overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Pointers and contacts are valid during the handler call only; keep a Ref to hold on to one.
// Contacts are reported per pair of bodies (or static colliders); `collider` and `thisCollider`
// are the colliders of the first contact point.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Collider* thisCollider = nullptr;  // ours
    Rigidbody* rigidbody = nullptr;    // the other collider's body, null when static
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;    // the other body's transform, else the collider's
    // Velocity of the other side minus ours at the first contact point, taken before the solver
    // resolved the contact (enter), or at the end of the step (stay, exit).
    Vec3 relativeVelocity;
    // Total impulse the solver applied to our side in this step (N*s).
    Vec3 impulse;
    std::span<const ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& getContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

}  // namespace wf
