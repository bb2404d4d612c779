// The pause screen of a run: resume, restart the run, back to the garage, sound on and off.
//
// Sits on an object that stays active; `Page` is the screen itself. Opened by the pause button,
// the back key (Escape, the pad's B) and the pad's Start while a run is on, and by itself when
// the window loses focus. It stops game time (time scale 0) and puts back the scale it found
// on resume; it never opens over an ad on screen or while game time is stopped already (the quit
// question), and an ad that closes while it is up does not start the game again behind it.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class Pausepage : public Component {
    WF_COMPONENT(Pausepage)
public:
    Ref<GameObject> Page;
    Ref<GameObject> Soundonbtn;   // shown while sound is on
    Ref<GameObject> Soundoffbtn;  // shown while sound is off

    // The garage is opened in the next level scene (set by Garagebuttonclicked).
    static inline bool openGarageAfterLoad = false;

    void visitFields(FieldVisitor& v) override {
        v.field("Page", Page);
        v.field("Soundonbtn", Soundonbtn);
        v.field("Soundoffbtn", Soundoffbtn);
    }
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;

    bool isPaused() const { return paused_; }
    // A run is on and nothing covers it: the screen can open.
    bool canPause() const;
    // False when the screen cannot open (no run, an ad on screen) or is open already.
    bool Pause();
    // The pause button.
    void Pausebuttonclicked() { Pause(); }
    void Resumebuttonclicked();
    void Restartbuttonclicked();
    void Garagebuttonclicked();
    void Soundonbuttonclicked();
    void Soundoffbuttonclicked();

private:
    void resume();
    void reloadTheme();
    void showSound();
    bool paused_ = false;
    float savedScale_ = 1.0f;
    bool savedAudioPause_ = false;
};

}  // namespace wf
