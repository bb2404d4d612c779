// The garage screen: one card per catalogue vehicle with its owned/locked badges, and the speed
// and handling bars of the vehicle shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wf {

class selectcar : public Component {
    WF_COMPONENT(selectcar)
public:
    // One card; entry i describes catalogue vehicle i.
    struct vehicledetails {
        std::string Vehiclename;
        Ref<ui::Image> Speedimg;
        Ref<ui::Image> Handlingimg;
        float Speedfillvalue = 0.1f;
        float Handlingfillvalue = 0.1f;
        Ref<GameObject> Selectset;  // shown when owned
        Ref<GameObject> Lockset;    // shown when not owned
        Ref<ui::Text> vehicleprice;
        void visitFields(FieldVisitor& v) {
            v.field("Vehiclename", Vehiclename);
            v.field("Speedimg", Speedimg);
            v.field("Handlingimg", Handlingimg);
            v.field("Speedfillvalue", Speedfillvalue);
            v.field("Handlingfillvalue", Handlingfillvalue);
            v.field("Selectset", Selectset);
            v.field("Lockset", Lockset);
            v.field("vehicleprice", vehicleprice);
        }
    };

    using Checkbuybuttonclick = Event<>;
    static inline Checkbuybuttonclick _checkbuttonclickevent;
    // Raised when the garage screen is shown and hidden (the lighting switch sets them).
    static inline std::function<void()> Enableupgradeset;
    static inline std::function<void()> Enablenormalset;

    std::vector<vehicledetails> Allvehicledetails;
    Ref<ui::Image> Speedimg;
    Ref<ui::Image> Handlingimg;

    void visitFields(FieldVisitor& v) override {
        v.field("Allvehicledetails", Allvehicledetails);
        v.field("Speedimg", Speedimg);
        v.field("Handlingimg", Handlingimg);
    }
    void onEnable() override;
    void onDisable() override;

    // Shows each card's owned or locked badge.
    void Checkcarstatus();
    // Shows the stat bars of vehicle `indexvalue`.
    void Checkspeeddetalis(int indexvalue);
};

}  // namespace wf
