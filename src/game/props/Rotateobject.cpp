#include "game/props/Rotateobject.h"

#include <cstring>

#include "platform/core/Time.h"

namespace wf {

namespace {
template <typename T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void Rotateobject::update() {
    if (unseen_(transform())) return;
    const Vec3 turn =
        Vec3::forward() * (speed * static_cast<float>(directionmodifier) * time::deltaTime());
    // The turn per frame only changes with the frame time, so its quaternion is kept; the
    // bits are compared, as a turn of -0 makes another quaternion than one of +0.
    const bool sameTurn = haveTurn_ && sameBits(turn, lastTurn_);
    if (!sameTurn) {
        lastTurn_ = turn;
        turnQuat_ = Quat::euler(turn);
        haveTurn_ = true;
    }
    Transform& t = transform();
    const Quat from = t.localRotation();
    // A pose the same turn left as it was stays so (a stopped sail): nothing to redo.
    if (sameTurn && settled_ && sameBits(from, settledAt_)) return;
    const Quat to = from * turnQuat_;
    t.setLocalRotation(to);
    settledAt_ = t.localRotation();
    settled_ = to.isFinite() && sameBits(from, settledAt_);
}

}  // namespace wf
