// A coin balance label that shows a change of the balance instead of jumping to it. Coins won
// fly from a source (the result card) into the counter one after another, the icon jumps as
// each lands and the label counts up as they arrive, with a "+N" beside it; coins spent count
// down with a "-N". While an ad covers the screen it all waits, so the player sees it when the
// ad closes. The balance itself is the game's: this only shows the way to it.
//
// The flying coins are images made by the scene (no objects are made at run time), children of
// one full-screen layer above the panel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class CoinCounter : public Component {
    WF_COMPONENT(CoinCounter)
public:
    Ref<ui::Text> Label;                 // the label on this object when unset
    Ref<GameObject> Icon;                // where the coins land; jumps as each does
    Ref<ui::Text> Gain;                  // "+N" / "-N", shown while the change plays
    Ref<GameObject> FlyFrom;             // none: a win only counts up
    std::vector<Ref<GameObject>> Coins;  // the flying coins, hidden at rest
    float FlightTime = 0.28f;            // s, one coin's flight (unscaled)
    float Stagger = 0.012f;              // s between two coins' departures
    float CountSeconds = 0.4f;           // s to count a change without a flight

    void visitFields(FieldVisitor& v) override {
        v.field("Label", Label);
        v.field("Icon", Icon);
        v.field("Gain", Gain);
        v.field("FlyFrom", FlyFrom);
        v.field("Coins", Coins);
        v.field("FlightTime", FlightTime);
        v.field("Stagger", Stagger);
        v.field("CountSeconds", CountSeconds);
    }
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

    // The balance being shown (the real one once a change has played).
    long long shown() const { return static_cast<long long>(shown_ + 0.5); }
    bool busy() const { return flying_ || counting_ || gainLeft_ > 0.0f; }

private:
    void onChanged(int delta);
    void startCount(double from);
    void fly(float dt);
    void count(float dt);
    void showGain(float dt);
    void rest();

    std::shared_ptr<AudioClip> coinSound_;
    double shown_ = 0;
    double from_ = 0;
    double target_ = 0;
    double rate_ = 0;  // coins per second
    bool flying_ = false;
    bool counting_ = false;
    float flightT_ = 0;
    int landed_ = 0;
    int inFlight_ = 0;
    uint64_t landedMask_ = 0;  // bit i: coin i has landed
    float punch_ = 0;          // 0..1, the icon's jump
    float gainLeft_ = 0;       // s the gain label stays
    Vec2 from2_;               // the source and the icon, in the coins' layer
    Vec2 to2_;
};

}  // namespace wf
