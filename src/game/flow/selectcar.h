// The garage screen: one card per catalogue vehicle with its owned/locked badges, and the speed
// and handling bars of the vehicle shown. The card of the vehicle on show is highlighted; a
// press on a card shows its vehicle (wired in the scene file).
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
        Ref<ui::Image> Cardimg;  // the card's face, tinted while its vehicle is on show
        void visitFields(FieldVisitor& v) {
            v.field("Vehiclename", Vehiclename);
            v.field("Speedimg", Speedimg);
            v.field("Handlingimg", Handlingimg);
            v.field("Speedfillvalue", Speedfillvalue);
            v.field("Handlingfillvalue", Handlingfillvalue);
            v.field("Selectset", Selectset);
            v.field("Lockset", Lockset);
            v.field("vehicleprice", vehicleprice);
            v.field("Cardimg", Cardimg);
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
    // Card face colours: the vehicle on show and the others.
    Color shownColor{0.18f, 0.42f, 0.78f, 0.95f};
    Color cardColor{0.055f, 0.078f, 0.141f, 0.88f};

    void visitFields(FieldVisitor& v) override {
        v.field("Allvehicledetails", Allvehicledetails);
        v.field("Speedimg", Speedimg);
        v.field("Handlingimg", Handlingimg);
        v.field("shownColor", shownColor);
        v.field("cardColor", cardColor);
    }
    void onEnable() override;
    void onDisable() override;

    // Shows each card's owned or locked badge, and on the lock what the vehicle takes.
    void Checkcarstatus();
    // Shows the stat bars of vehicle `indexvalue` and highlights its card. The speed bar shows
    // the engine upgrade on top of the vehicle's own speed, as it drives.
    void Checkspeeddetalis(int indexvalue);
    // The speed bar's fill for a vehicle's own fill at an engine level (0..100).
    static float upgradedSpeedFill(float base, int engineLevel);

private:
    std::string priceText(size_t index) const;
};

}  // namespace wf
