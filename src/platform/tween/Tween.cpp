/*
 * Animates objects and values by stepping a pool of records. The free functions forward to the
 * newest system's start, which fills a record and begins it at once if it has no delay and its
 * object is active; otherwise frameUpdate begins it later. frameUpdate moves started records along
 * through advance and apply, which writes the transform or calls onValue. Ending a tween only sets
 * its record's serial to 0. compact recycles the record once depth_ is back at 0, so callbacks may
 * start and stop tweens in the middle of a tick.
 */
#include "platform/tween/Tween.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace wf::tween {
namespace {

TweenSystem* g_current = nullptr;
// Limits the error to one line while no system runs; creating a system resets it.
bool g_warned = false;

TweenSystem* sys() {
    if (!g_current && !g_warned) {
        g_warned = true;
        log::error("tween: no tween system is running; tweens are ignored");
    }
    return g_current;
}

}  // namespace

// ---- free functions ----------------------------------------------------------------------------

Handle moveTo(GameObject& go, Vec3 target, Options o) {
    auto* s = sys();
    return s ? s->start(TweenSystem::Kind::Move, go, target, false, false, {}, 0, std::move(o))
             : Handle{};
}
Handle moveFrom(GameObject& go, Vec3 from, Options o) {
    auto* s = sys();
    return s ? s->start(TweenSystem::Kind::Move, go, from, true, false, {}, 0, std::move(o))
             : Handle{};
}
Handle moveBy(GameObject& go, Vec3 delta, Options o) {
    auto* s = sys();
    return s ? s->start(TweenSystem::Kind::Move, go, delta, false, true, {}, 0, std::move(o))
             : Handle{};
}
Handle scaleTo(GameObject& go, Vec3 target, Options o) {
    auto* s = sys();
    return s ? s->start(TweenSystem::Kind::Scale, go, target, false, false, {}, 0, std::move(o))
             : Handle{};
}
Handle scaleFrom(GameObject& go, Vec3 from, Options o) {
    auto* s = sys();
    return s ? s->start(TweenSystem::Kind::Scale, go, from, true, false, {}, 0, std::move(o))
             : Handle{};
}
Handle rotateTo(GameObject& go, Vec3 eulerTarget, Options o) {
    auto* s = sys();
    return s ? s->start(TweenSystem::Kind::Rotate, go, eulerTarget, false, false, {}, 0,
                        std::move(o))
             : Handle{};
}
Handle valueTo(GameObject& owner, float from, float to, std::function<void(float)> onValue,
               Options o) {
    auto* s = sys();
    return s ? s->start(TweenSystem::Kind::Value, owner, Vec3{to, 0, 0}, false, false,
                        std::move(onValue), from, std::move(o))
             : Handle{};
}
void stop(Handle h) {
    if (g_current) g_current->stop(h);
}
bool isRunning(Handle h) {
    return g_current && g_current->isRunning(h);
}
void stopTweens(GameObject& go, bool includeChildren) {
    if (g_current) g_current->stopObject(go, includeChildren);
}
bool isTweening(const GameObject& go) {
    return g_current && g_current->isTweening(go);
}
void removeAll() {
    if (g_current) g_current->removeAll();
}
int activeCount() {
    return g_current ? g_current->activeCount() : 0;
}

// ---- system ------------------------------------------------------------------------------------

TweenSystem::TweenSystem() : previous_(g_current) {
    // The free functions act on the newest system; the one it covers is kept so the destructor can
    // put it back.
    g_current = this;
    g_warned = false;
}

TweenSystem::~TweenSystem() {
    if (g_current == this) g_current = previous_;
}

TweenSystem* TweenSystem::current() {
    return g_current;
}

Handle TweenSystem::start(Kind kind, GameObject& go, Vec3 value, bool from, bool relative,
                          std::function<void(float)> onValue, float valueFrom, Options o) {
    if (go.isDestroyed()) return {};
    if (!std::isfinite(o.time) || o.time < 0) o.time = 0;
    if (!std::isfinite(o.delay) || o.delay < 0) o.delay = 0;
    // advance takes whole legs off the elapsed time until less than one is left, which an endless
    // loop of zero-length legs would never reach.
    if (o.loop != LoopType::None && o.time <= 0) {
        log::error("tween: a looping tween on '" + go.name() +
                   "' needs a positive time; it runs once");
        o.loop = LoopType::None;
    }
    if (kind == Kind::Value) o.axes = X;

    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[index];
    // A fresh serial makes handles to the record's earlier tweens stale. Zero marks a free record,
    // so the counter skips it when it wraps.
    r.serial = nextSerial_++;
    if (nextSerial_ == 0) nextSerial_ = 1;
    r.kind = kind;
    r.target = &go;
    r.targetRaw = &go;
    r.opt = std::move(o);
    r.onValue = std::move(onValue);
    r.from = from;
    r.relative = relative;
    r.started = false;
    r.forward = true;
    r.waited = 0;
    r.elapsed = 0;
    r.legsDone = 0;
    r.valueFrom = valueFrom;
    r.valueTo = value.x;
    if (from) {
        // The object jumps to the from-value now and returns to where it is over the tween.
        r.end = read(r);
        r.start = value;
        write(r, value);
    } else {
        r.start = r.end = value;
    }
    active_.push_back(index);
    ++live_;
    // Taken before begin, because onStart may stop this tween and zero its serial.
    Handle h{index, r.serial};
    // Beginning here lets a *To tween read its start value at the call and replace a rival before
    // the next tick. The raised depth_ holds back compact, which would otherwise erase from
    // active_ while begin loops over it.
    if (r.opt.delay <= 0 && go.activeInHierarchy()) {
        ++depth_;
        begin(records_[index]);
        --depth_;
    }
    return h;
}

Vec3 TweenSystem::read(const Record& r) const {
    GameObject* go = r.target.get();
    if (!go) return {};
    const Transform& t = go->transform();
    switch (r.kind) {
        case Kind::Move:
            return r.opt.local ? t.localPosition() : t.position();
        case Kind::Scale:
            return t.localScale();
        case Kind::Rotate:
            return r.opt.local ? t.localEulerAngles() : t.eulerAngles();
        case Kind::Value:
            return {};
    }
    return {};
}

void TweenSystem::write(Record& r, Vec3 v) {
    GameObject* go = r.target.get();
    if (!go || r.kind == Kind::Value) return;
    // Components outside the mask are written back as they are now. With XY (3) the z bit (4) is
    // clear, so z keeps whatever another tween gave it.
    Vec3 cur = read(r);
    for (int i = 0; i < 3; ++i)
        if (r.opt.axes & (1 << i)) cur[i] = v[i];
    Transform& t = go->transform();
    switch (r.kind) {
        case Kind::Move:
            if (r.opt.local)
                t.setLocalPosition(cur);
            else
                t.setPosition(cur);
            break;
        case Kind::Scale:
            t.setLocalScale(cur);
            break;
        case Kind::Rotate:
            if (r.opt.local)
                t.setLocalEulerAngles(cur);
            else
                t.setEulerAngles(cur);
            break;
        case Kind::Value:
            break;
    }
}

// Settles the start and end values, then retires rivals. A *From tween got both values in start; a
// *To tween holds its raw target in end until now. Rotation ends at start plus the short
// difference: 350 to 10 degrees becomes 350 to 370, so the lerp doesn't swing back through 180.
// Callers must have raised depth_.
void TweenSystem::begin(Record& r) {
    if (!r.from) {
        if (r.kind == Kind::Value) {
            r.start = {r.valueFrom, 0, 0};
            r.end = {r.valueTo, 0, 0};
        } else {
            Vec3 target = r.end;
            r.start = read(r);
            if (r.relative)
                r.end = r.start + target;
            else if (r.kind == Kind::Rotate)
                for (int i = 0; i < 3; ++i)
                    r.end[i] = r.start[i] + deltaAngle(r.start[i], target[i]);
            else
                r.end = target;
        }
    }
    // A newer tween of the same property replaces the running one on shared axes.
    if (r.kind != Kind::Value) {
        for (uint32_t other : active_) {
            Record& o = records_[other];
            // A tween still in its delay is left alone; it replaces this one when it begins, if
            // this one is still running.
            if (&o == &r || o.serial == 0 || !o.started) continue;
            if (o.targetRaw == r.targetRaw && o.kind == r.kind && (o.opt.axes & r.opt.axes))
                release(other);
        }
    }
    r.started = true;
    if (r.opt.onStart) r.opt.onStart();
}

void TweenSystem::apply(Record& r, float eased) {
    if (r.kind == Kind::Value) {
        if (r.onValue) r.onValue(lerpUnclamped(r.start.x, r.end.x, eased));
    } else {
        write(r, lerpUnclamped(r.start, r.end, eased));
    }
    if (r.opt.onUpdate) r.opt.onUpdate(eased);
}

// Moves the tween on by dt and carries time left over from a finished leg into the next. With time
// 0.5 and an endless Loop, 1.2 elapsed seconds finish two legs and leave 0.2, so u is 0.4. A
// PingPong leg going back evaluates the curve at 1 - u, retracing the way out.
void TweenSystem::advance(uint32_t index, double dt) {
    Record& r = records_[index];
    const uint32_t serial = r.serial;
    const double len = r.opt.time;
    r.elapsed += dt;
    int guard = 0;
    for (;;) {
        if (len > 0 && r.elapsed + 1e-7 < len) {
            float u = static_cast<float>(r.elapsed / len);
            apply(r, evaluate(r.opt.ease, r.forward ? u : 1.0f - u));
            return;
        }
        ++r.legsDone;
        bool last = r.opt.loop == LoopType::None;
        if (!last && r.opt.loops > 0) {
            // Two PingPong loops make four legs; the fourth runs backward, so the tween ends on
            // its start value.
            int legs = r.opt.loop == LoopType::PingPong ? 2 * r.opt.loops : r.opt.loops;
            last = r.legsDone >= legs;
        }
        if (last) {
            apply(r, r.forward ? 1.0f : 0.0f);
            // The callbacks in apply may have stopped this tween, which must then not complete.
            if (r.serial != serial) return;
            // Released before onComplete, so the callback sees the tween as ended and may start
            // another on the object. The record keeps its callback until compact.
            release(index);
            if (r.opt.onComplete) r.opt.onComplete();
            return;
        }
        r.elapsed -= len;
        if (r.opt.loop == LoopType::PingPong) r.forward = !r.forward;
        if (++guard > 64) r.elapsed = std::fmod(r.elapsed, len);  // a huge frame: skip legs
    }
}

void TweenSystem::frameUpdate() {
    ++depth_;
    const float scaled = time::deltaTime();
    const float unscaled = time::unscaledDeltaTime();
    // Only tweens present when the tick begins are stepped. Callbacks may append to active_ and so
    // move its storage, hence an index instead of iterators.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t index = active_[i];
        Record& r = records_[index];
        if (r.serial == 0) continue;
        GameObject* go = r.target.get();
        if (!go) {
            release(index);  // object destroyed: dropped without callbacks
            continue;
        }
        if (!go->activeInHierarchy()) continue;
        const uint32_t serial = r.serial;
        double dt = r.opt.ignoreTimeScale ? unscaled : scaled;
        if (!r.started) {
            r.waited += dt;
            if (r.waited + 1e-7 < r.opt.delay) continue;
            // Time past the delay goes into the first leg: a delay of 0.5 with 0.52 waited leaves
            // a dt of 0.02.
            dt = std::max(0.0, r.waited - r.opt.delay);
            begin(r);
            if (r.serial != serial) continue;
        }
        advance(index, dt);
    }
    --depth_;
    compact();
}

void TweenSystem::release(uint32_t index) {
    Record& r = records_[index];
    // A second release would put the index in released_ twice, and later two tweens would share
    // one record.
    if (r.serial == 0) return;
    r.serial = 0;
    r.target.reset();
    --live_;
    released_.push_back(index);
    if (depth_ == 0) compact();
}

// Until this runs, a released index stays in active_ and out of free_; reusing it sooner would
// list it twice and step it twice a frame. Clearing the callbacks drops whatever their captures
// hold.
void TweenSystem::compact() {
    if (depth_ > 0 || released_.empty()) return;
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [&](uint32_t i) { return records_[i].serial == 0; }),
                  active_.end());
    for (uint32_t i : released_) {
        Record& r = records_[i];
        r.opt.onStart = nullptr;
        r.opt.onUpdate = nullptr;
        r.opt.onComplete = nullptr;
        r.onValue = nullptr;
        r.targetRaw = nullptr;
        free_.push_back(i);
    }
    released_.clear();
}

void TweenSystem::stop(Handle h) {
    if (isRunning(h)) release(h.index);
}

bool TweenSystem::isRunning(Handle h) const {
    return h.valid() && h.index < records_.size() && records_[h.index].serial == h.serial;
}

void TweenSystem::stopObject(const GameObject& go, bool includeChildren) {
    ++depth_;
    for (uint32_t i : active_) {
        Record& r = records_[i];
        if (r.serial == 0 || !r.targetRaw) continue;
        GameObject* t = r.target.get();
        if (r.targetRaw == &go ||
            (includeChildren && t && t->transform().isChildOf(&go.transform())))
            release(i);
    }
    --depth_;
    compact();
}

bool TweenSystem::isTweening(const GameObject& go) const {
    for (uint32_t i : active_) {
        const Record& r = records_[i];
        // The target must still be live: another object may now sit at a destroyed one's address.
        if (r.serial != 0 && r.targetRaw == &go && r.target) return true;
    }
    return false;
}

void TweenSystem::removeAll() {
    ++depth_;
    for (uint32_t i : active_) release(i);
    --depth_;
    compact();
}

}  // namespace wf::tween
