// An obstacle worth crash points: the vehicle's contact handler awards `points` once and marks
// it crashed. Its physics may start asleep until it is hit; its objects go on the obstacle layer.
#pragma once

#include <string>

#include "platform/core/Object.h"

namespace wf {

class C_Obstable : public Component {
    WF_COMPONENT(C_Obstable)
public:
    std::string obstacleName = "Obstacle";
    int points = 10;
    bool isCrashed = false;
    bool isSleeping = false;

    void visitFields(FieldVisitor& v) override {
        v.field("obstacleName", obstacleName);
        v.field("points", points);
        v.field("isCrashed", isCrashed);
        v.field("isSleeping", isSleeping);
    }
    void awake() override;
    void start() override;
};

}  // namespace wf
