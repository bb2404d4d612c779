// What a physics component keeps of its record inside the world: the world that issued it, a
// slot and the slot's generation. Removing a record moves its slot to a new generation, so an
// old handle finds nothing rather than whatever reuses the slot.
#pragma once

#include <cstdint>

namespace wf {

template <typename Tag>
struct PhysicsHandle {
    uint32_t world = 0;  // 0: not registered with any world
    uint32_t slot = 0;
    uint32_t generation = 0;

    explicit operator bool() const { return world != 0; }
    bool operator==(const PhysicsHandle&) const = default;
};

struct BodyTag;
struct ColliderTag;
struct JointTag;
struct WheelTag;
using BodyId = PhysicsHandle<BodyTag>;
using ColliderId = PhysicsHandle<ColliderTag>;
using JointId = PhysicsHandle<JointTag>;
using WheelId = PhysicsHandle<WheelTag>;

}  // namespace wf
