// Animators: authored keyframe states with named triggers.
//
// A controller (an asset, usually a JSON file under resources/Animations/) holds states; each
// state has a length, a loop flag, keyframed tracks on the animator's object or a child (local
// position, local Euler rotation, local scale, opacity) and transitions "on trigger X go to Y"
// and "at the end go to Y". Transitions are instant: the states' keys carry the motion.
//
// Each frame (after the per-frame hooks) an enabled animator on an active object takes at most
// one trigger transition, advances its state time and writes the pose. A disabled animator is
// not evaluated, so its pose stays where it was. Enabling it again (or activating its object)
// restarts the default state and forgets pending triggers, so a panel shown again plays its
// entrance from the start.
//
// File format:
//   { "type": "AnimatorController", "defaultState": "In",
//     "anyState": [ { "trigger": "Out", "to": "Out" } ],
//     "states": [
//       { "name": "In", "length": 0.25, "loop": false, "speed": 1,
//         "tracks": [ { "path": "", "property": "localPosition", "interpolation": "smooth",
//                       "keys": [ { "t": 0, "v": [0, -800, 0] }, { "t": 0.25, "v": [0, 0, 0] } ] },
//                     { "property": "opacity", "keys": [ { "t": 0, "v": 0 }, { "t": 0.2, "v": 1 } ]
//                     } ],
//         "transitions": [ { "trigger": "Out", "to": "Out" }, { "atEnd": true, "to": "Idle" } ] } ]
//         }
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace wf::render {

// Implemented by components that can fade (the UI's canvas group): opacity tracks write to
// every such component on the track's object.
class OpacityTarget {
public:
    virtual ~OpacityTarget() = default;
    virtual void setAnimatedOpacity(float opacity) = 0;
};

enum class AnimProperty : int { LocalPosition = 0, LocalRotation = 1, LocalScale = 2, Opacity = 3 };
enum class AnimInterpolation : int { Linear = 0, Step = 1, Smooth = 2 };

struct AnimKey {
    float time = 0;
    Vec3 value;  // opacity keys use x
};

struct AnimTrack {
    std::string path;  // child path below the animator's object, "" for the object itself
    AnimProperty property = AnimProperty::LocalPosition;
    AnimInterpolation interpolation = AnimInterpolation::Linear;
    std::vector<AnimKey> keys;  // sorted by time

    AnimTrack& key(float time, Vec3 value);
    AnimTrack& key(float time, float value) { return key(time, Vec3{value, 0, 0}); }
    // Value at `time`; the first or last key outside the keyed range.
    Vec3 sample(float time) const;
};

struct AnimTransition {
    std::string trigger;  // empty: taken when a non-looping state reaches its end
    std::string to;
};

struct AnimState {
    std::string name;
    float length = 1.0f;
    bool loop = false;
    float speed = 1.0f;
    std::deque<AnimTrack> tracks;
    std::vector<AnimTransition> transitions;

    AnimTrack& track(std::string path, AnimProperty property,
                     AnimInterpolation interpolation = AnimInterpolation::Linear);
    AnimState& onTrigger(std::string trigger, std::string to);
    AnimState& atEnd(std::string to);
};

class AnimatorController : public wf::Asset {
public:
    std::string defaultState;  // empty: the first state
    std::deque<AnimState> states;
    std::vector<AnimTransition> anyState;  // trigger transitions taken from every state

    AnimState& addState(std::string name, float length, bool loop = false);
    AnimatorController& fromAnyState(std::string trigger, std::string to);
    int indexOf(const std::string& name) const;

    // Parses the file format above. Null with an error line naming `source` when it is not
    // valid; unknown properties and transitions to missing states are logged and skipped.
    static std::shared_ptr<AnimatorController> parse(const std::string& text,
                                                     const std::string& source);
    static std::shared_ptr<AnimatorController> loadFile(const std::string& path);
};

class Animator : public wf::Component {
    WF_COMPONENT(Animator)
public:
    std::shared_ptr<AnimatorController> controller;
    bool unscaledTime = false;  // run on unscaled time (menus while the game is paused)
    float speed = 1.0f;

    // A trigger stays set until a transition of the current state (or any state) uses it.
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool isTriggerSet(const std::string& name) const;
    // Name of the current state; empty before the first evaluation or without a controller.
    const std::string& currentStateName() const;
    float stateTime() const { return time_; }
    // Jumps to a state (no transition needed); false when the controller has no such state.
    bool play(const std::string& state, float time = 0.0f);

    // One evaluation step of dt seconds (the render system calls it each frame with game time).
    void advance(float dt);

    void visitFields(FieldVisitor& v) override {
        v.field("controller", controller);
        v.field("unscaledTime", unscaledTime);
        v.field("speed", speed);
    }
    void onEnable() override;
    void onDisable() override;

private:
    void enter(int state, float time);
    void applyPose();
    GameObject* target(const AnimTrack& track);

    const AnimatorController* bound_ = nullptr;
    int state_ = -1;
    float time_ = 0;
    std::vector<std::string> triggers_;
    std::vector<OpacityTarget*> opacityScratch_;
    Vec3 lastEuler_;
    Quat lastTurn_;
    bool hasLastEuler_ = false;
};

}  // namespace wf::render
