/*
 * Tests the limit against the position at the start of the frame, jumps back if it was reached,
 * and then takes the frame's step from wherever that left the car.
 */
#include "game/props/Movecar.h"

#include "platform/core/Time.h"

namespace wf {

void Movecar::visitFields(FieldVisitor& v) {
    v.field("Currentdirection", Currentdirection);
    v.field("startpos", startpos);
    v.field("Limitvalue", Limitvalue);
    v.field("Resetpos", Resetpos);
    v.field("Speed", Speed);
    v.field("Isloop", Isloop);
}

void Movecar::start() {
    // Only the coordinate along the travel axis is rewritten at a restart, so the other two keep
    // the values taken here.
    startpos = transform().position();
}

void Movecar::lateUpdate() {
    Transform& t = transform();
    if (unseen_(t)) return;
    const Vec3 p = t.position();
    const float step = time::deltaTime() * Speed;
    auto restart = [&] { t.setPosition(startpos); };
    Vec3 move;
    switch (Currentdirection) {
        case Direction::Left:
            if (p.x <= Limitvalue) {
                // A Left loop with limit -10 restarts at 10 - (-10) = 20 and so runs from 20 down
                // to -10.
                startpos.x = 10.0f - Limitvalue;
                restart();
            }
            move = -Vec3::right();
            break;
        case Direction::Right:
            if (p.x >= Limitvalue) {
                startpos.x = -10.0f - Limitvalue;
                restart();
            }
            move = Vec3::right();
            break;
        case Direction::Forward:
            if (p.z >= Limitvalue) {
                startpos.z = Resetpos;
                restart();
            }
            move = Vec3::forward();
            break;
        case Direction::Reverse:
            if (p.z <= Limitvalue) {
                startpos.z = Resetpos;
                restart();
            }
            move = -Vec3::forward();
            break;
    }
    t.translate(move * step, true);
}

}  // namespace wf
