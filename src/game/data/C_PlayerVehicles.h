// The vehicle catalogue: the player's vehicles in display order with their prices. The position
// in `vehicles` is the vehicle index used everywhere else.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"

namespace wf {

class C_PlayerVehicles : public Asset {
public:
    struct Vehicles {
        // The vehicle template; its object name is the vehicle's identity and the key of its
        // owned flag, so it must be unique and never renamed.
        Ref<GameObject> carController;
        int price = 0;  // 0 or less: free
        void visitFields(FieldVisitor& v) {
            v.field("carController", carController);
            v.field("price", price);
        }
    };
    std::vector<Vehicles> vehicles;

    void visitFields(FieldVisitor& v) override { v.field("vehicles", vehicles); }

    static C_PlayerVehicles* Instance();
    static void ForgetInstance();
};

}  // namespace wf
