// Joints between a body (the one on the joint's object) and a connected body, or the world when
// none is connected. The joint frame sits at `anchor` (object local space) with the object's
// axes. When the force or the torque the joint transmits exceeds breakForce / breakTorque, the
// joint breaks: it is removed, JointBreakListener components on its object hear of it, and the
// component is destroyed.
#pragma once

#include <cmath>

#include "platform/core/Object.h"
#include "platform/physics/Handle.h"

namespace wf {

class Rigidbody;
namespace physics_detail {
struct Registration;
struct World;
}  // namespace physics_detail

// Implement on a component to hear that a joint on its object broke.
class JointBreakListener {
public:
    virtual ~JointBreakListener() = default;
    virtual void onJointBreak(float breakForce) = 0;
};

enum class ConfigurableJointMotion : int { Locked, Limited, Free };

class Joint : public Component {
public:
    ~Joint() override;
    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;

    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void setConnectedBody(Rigidbody* body);
    Vec3 anchor() const { return anchor_; }
    void setAnchor(Vec3 a);
    float breakForce() const { return breakForce_; }
    void setBreakForce(float f) { breakForce_ = f; }
    float breakTorque() const { return breakTorque_; }
    void setBreakTorque(float t) { breakTorque_ = t; }
    bool enableCollision() const { return enableCollision_; }
    void setEnableCollision(bool e);

    // Force and torque (about the anchor) the joint applied to its body in the last step.
    Vec3 currentForce() const { return force_; }
    Vec3 currentTorque() const { return torque_; }
    bool isBroken() const { return broken_; }
    // The world's handle for this joint; empty while it is not registered with one.
    JointId handle() const { return id_; }

    // Motion of axis 0..2 (x, y, z) and 3..5 (rotation about x, y, z), with limits in metres or
    // degrees (low, high).
    virtual ConfigurableJointMotion motion(int axis) const = 0;
    virtual void limits(int axis, float& low, float& high) const;

protected:
    // Motions or limits changed: applied to the live joint at once.
    void motionsChanged();

private:
    friend struct physics_detail::Registration;
    friend struct physics_detail::World;
    Ref<Rigidbody> connectedBody_;
    Vec3 anchor_;
    float breakForce_ = INFINITY;
    float breakTorque_ = INFINITY;
    bool enableCollision_ = false;
    Vec3 force_, torque_;
    bool broken_ = false;
    JointId id_;
};

class FixedJoint : public Joint {
    WF_COMPONENT(FixedJoint)
public:
    ConfigurableJointMotion motion(int) const override { return ConfigurableJointMotion::Locked; }
};

class ConfigurableJoint : public Joint {
    WF_COMPONENT(ConfigurableJoint)
public:
    void visitFields(FieldVisitor& v) override;
    ConfigurableJointMotion motion(int axis) const override;
    void setMotion(int axis, ConfigurableJointMotion m);
    void limits(int axis, float& low, float& high) const override;

    ConfigurableJointMotion xMotion() const { return motions_[0]; }
    ConfigurableJointMotion yMotion() const { return motions_[1]; }
    ConfigurableJointMotion zMotion() const { return motions_[2]; }
    ConfigurableJointMotion angularXMotion() const { return motions_[3]; }
    ConfigurableJointMotion angularYMotion() const { return motions_[4]; }
    ConfigurableJointMotion angularZMotion() const { return motions_[5]; }
    void setXMotion(ConfigurableJointMotion m) { setMotion(0, m); }
    void setYMotion(ConfigurableJointMotion m) { setMotion(1, m); }
    void setZMotion(ConfigurableJointMotion m) { setMotion(2, m); }
    void setAngularXMotion(ConfigurableJointMotion m) { setMotion(3, m); }
    void setAngularYMotion(ConfigurableJointMotion m) { setMotion(4, m); }
    void setAngularZMotion(ConfigurableJointMotion m) { setMotion(5, m); }

    // Limited linear axes move within +-linearLimit metres.
    float linearLimit() const { return linearLimit_; }
    void setLinearLimit(float l);
    // Degrees: rotation about x within low..high, about y and z within +-limit.
    float lowAngularXLimit() const { return lowAngularXLimit_; }
    float highAngularXLimit() const { return highAngularXLimit_; }
    float angularYLimit() const { return angularYLimit_; }
    float angularZLimit() const { return angularZLimit_; }
    void setAngularXLimits(float low, float high);
    void setAngularYLimit(float l);
    void setAngularZLimit(float l);

private:
    ConfigurableJointMotion motions_[6] = {
        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free};
    float linearLimit_ = 0.0f;
    float lowAngularXLimit_ = 0.0f;
    float highAngularXLimit_ = 0.0f;
    float angularYLimit_ = 0.0f;
    float angularZLimit_ = 0.0f;
};

}  // namespace wf
