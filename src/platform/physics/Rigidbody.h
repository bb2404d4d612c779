// A rigid body: the object moves under forces, gravity and contacts; its colliders (on the object
// and on children without a body of their own) form its shape.
//
// Units: metres, kilograms, seconds; angular velocity in radians per second about world axes
// (the direction of rotation follows the engine's convention: positive about x lowers the nose).
// Drag and angular drag damp like v *= 1 / (1 + drag * dt) each step. The centre of mass is in
// the object's local space; until set it is the volume-weighted centre of the colliders.
// A dynamic body needs a mass above 0; a body without one is simulated as kinematic (error line).
// Non-finite forces, velocities and positions are dropped with an error line.
#pragma once

#include "platform/core/Object.h"
#include "platform/physics/Handle.h"

namespace wf {

namespace physics_detail {
struct Registration;
struct World;
}  // namespace physics_detail

// Axes frozen in world space; combine with |.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) & 126);
}
constexpr bool hasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

enum class ForceMode : int {
    Force,           // N, applied over the step (uses mass)
    Acceleration,    // m/s^2, applied over the step (ignores mass)
    Impulse,         // N*s, at once (uses mass)
    VelocityChange,  // m/s, at once (ignores mass)
};

// Interpolate: the transform shows the pose between the last two steps each rendered frame.
enum class RigidbodyInterpolation : int { None, Interpolate };

class Rigidbody : public Component {
    WF_COMPONENT(Rigidbody)
public:
    WF_TAGGED_KIND(Rigidbody)
    Rigidbody() { addKind(kindBit()); }
    ~Rigidbody() override;
    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;

    // ---- settings ------------------------------------------------------------------------
    float mass() const { return mass_; }
    void setMass(float m);
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool g);
    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool k);
    RigidbodyConstraints constraints() const { return constraints_; }
    // RigidbodyConstraints::None releases every axis.
    void setConstraints(RigidbodyConstraints c);
    // Radians per second; 7 by default.
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void setMaxAngularVelocity(float w);
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void setInterpolation(RigidbodyInterpolation i) { interpolation_ = i; }

    // Centre of mass in the object's local space; may be set every frame (changes take effect
    // at the next step, an unchanged value costs nothing).
    Vec3 centerOfMass() const;
    void setCenterOfMass(Vec3 local);
    // Back to the volume-weighted centre of the colliders.
    void resetCenterOfMass();
    Vec3 worldCenterOfMass() const;

    // ---- state ---------------------------------------------------------------------------
    // Velocity of the centre of mass, m/s.
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    // Radians per second about world axes.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 w);
    Vec3 getPointVelocity(Vec3 worldPoint) const;

    // Pose of the object (its transform's origin), placed at once; velocities are kept.
    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    // Kinematic bodies travel there during the next step (pushing what is in the way); dynamic
    // bodies are placed there before the next step.
    void movePosition(Vec3 p);
    void moveRotation(Quat q);

    // ---- forces --------------------------------------------------------------------------
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // The force in the body's own axes.
    void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);

    // ---- sleep ---------------------------------------------------------------------------
    // A sleeping body does not move until it is hit, pushed by a force or woken. sleep() may be
    // called before the body is first simulated (it then starts asleep).
    bool isSleeping() const;
    void sleep();
    void wakeUp();

    // The world's handle for this body; empty while it is not registered with one.
    BodyId handle() const { return id_; }

private:
    friend struct physics_detail::Registration;
    friend struct physics_detail::World;
    // Logs a dropped non-finite input (at most one line per second per body).
    bool guard(bool ok, const char* what);

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    float maxAngularVelocity_ = 7.0f;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    bool comSet_ = false;
    Vec3 com_;
    bool startAsleep_ = false;
    double lastGuardLog_ = -1e9;
    BodyId id_;
};

}  // namespace wf
