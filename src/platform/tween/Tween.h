// Tweens: animate an object's position, rotation or scale, or any float, over time.
//
//   tween::scaleTo(*go, {1.1f, 1.1f, 1}, {.time = 0.5f, .ease = tween::Ease::Linear,
//                                         .loop = tween::LoopType::PingPong, .axes = tween::XY});
//   tween::moveFrom(*panel, {0, 1000, 0}, {.time = 0.4f, .ease = tween::Ease::Spring,
//                                          .local = true, .axes = tween::Y});
//   tween::valueTo(*go, 0, 1, [img](float v) { img->color = {v, v, v, v}; }, {.time = 0.5f});
//
// Contract:
// - Tweens run on game time (stopped by a time scale of 0) unless ignoreTimeScale is set.
// - *To and *By tweens read their start value when they start, after the delay. *From tweens put
//   the object at the given value at once and return it to its value at the call.
// - Only the components named in `axes` are written, so an x tween and a y tween can share an
//   object. A tween that starts on the same object, property and axes as a running one replaces it.
// - A tween pauses while its object is inactive in the hierarchy and is dropped silently (no
//   callbacks) when the object is destroyed.
// - onComplete runs once after the last value was written; endless loops never complete.
// - The functions do nothing and return an empty handle while no tween system runs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/tween/Ease.h"

namespace wf::tween {

enum class LoopType : int { None = 0, Loop = 1, PingPong = 2 };

// Axis mask of a tween.
enum Axes : uint8_t { X = 1, Y = 2, Z = 4, XY = X | Y, XZ = X | Z, YZ = Y | Z, XYZ = X | Y | Z };

struct Options {
    float time = 1.0f;   // seconds per leg
    float delay = 0.0f;  // seconds before the start
    Ease ease = Ease::EaseOutExpo;
    LoopType loop = LoopType::None;
    int loops = 0;       // legs for Loop, there-and-back cycles for PingPong; 0 = forever
    bool local = false;  // move and rotate in local coordinates (scale is always local)
    bool ignoreTimeScale = false;
    uint8_t axes = XYZ;
    std::function<void()> onStart = nullptr;
    std::function<void(float)> onUpdate = nullptr;  // eased progress after every write
    std::function<void()> onComplete = nullptr;
};

// Identifies one tween; stays safe to use after the tween has ended.
struct Handle {
    uint32_t index = 0;
    uint32_t serial = 0;  // 0: no tween
    bool valid() const { return serial != 0; }
};

Handle moveTo(GameObject& go, Vec3 target, Options options = {});
Handle moveFrom(GameObject& go, Vec3 from, Options options = {});
Handle moveBy(GameObject& go, Vec3 delta, Options options = {});
Handle scaleTo(GameObject& go, Vec3 target, Options options = {});
Handle scaleFrom(GameObject& go, Vec3 from, Options options = {});
// Euler angles in degrees; each angle turns the short way.
Handle rotateTo(GameObject& go, Vec3 eulerTarget, Options options = {});
// Calls onValue with the value on every update; `owner` bounds the tween's life.
Handle valueTo(GameObject& owner, float from, float to, std::function<void(float)> onValue,
               Options options = {});

void stop(Handle h);
bool isRunning(Handle h);
// Stops every tween on the object (and its children when asked); no callbacks run.
void stopTweens(GameObject& go, bool includeChildren = false);
bool isTweening(const GameObject& go);
void removeAll();
// Tweens waiting or running.
int activeCount();

// The engine system that owns and ticks the tweens (in frameUpdate).
class TweenSystem final : public EngineSystem {
public:
    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The most recently created live system.
    static TweenSystem* current();

    const char* systemName() const override { return "tween"; }
    void frameUpdate() override;
    void sceneUnloading(Scene&) override {}

    enum class Kind : uint8_t { Move, Scale, Rotate, Value };
    Handle start(Kind kind, GameObject& go, Vec3 value, bool from, bool relative,
                 std::function<void(float)> onValue, float valueFrom, Options options);
    void stop(Handle h);
    bool isRunning(Handle h) const;
    void stopObject(const GameObject& go, bool includeChildren);
    bool isTweening(const GameObject& go) const;
    void removeAll();
    int activeCount() const { return live_; }
    // Records ever made; stays flat once the pool has grown to the peak number of tweens.
    size_t poolSize() const { return records_.size(); }

private:
    struct Record {
        uint32_t serial = 0;  // 0 while free
        Kind kind = Kind::Move;
        Ref<GameObject> target;
        const GameObject* targetRaw = nullptr;  // identity for stopTweens
        Options opt;
        std::function<void(float)> onValue;
        Vec3 start, end;
        float valueFrom = 0, valueTo = 0;
        bool from = false;
        bool relative = false;
        bool started = false;
        bool forward = true;
        double waited = 0;
        double elapsed = 0;
        int legsDone = 0;
    };
    void begin(Record& r);
    void advance(uint32_t index, double dt);
    void apply(Record& r, float eased);
    Vec3 read(const Record& r) const;
    void write(Record& r, Vec3 v);
    void release(uint32_t index);
    void compact();

    // Deque: records keep their address while callbacks start more tweens. Released records
    // are recycled only after the tick, so a callback never outlives its own record.
    std::deque<Record> records_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> active_;
    std::vector<uint32_t> released_;
    uint32_t nextSerial_ = 1;
    int live_ = 0;
    int depth_ = 0;  // > 0 while ticking or inside a callback
    TweenSystem* previous_ = nullptr;
};

}  // namespace wf::tween
