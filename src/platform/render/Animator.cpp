/*
 * Builds keyframe state machines, in code or from JSON, and plays them on a game object and its
 * children. Parsing checks the data up front, so a controller it returns has at least one state
 * and its transitions name existing states. During play, advance() settles the state and its time,
 * then applyPose() samples each track at that time and writes the value to the track's target. The
 * current state is an index into the controller's states and is only meaningful while bound_
 * points to that controller.
 */
#include "platform/render/Animator.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/JsonFile.h"
#include "platform/render/detail/Live.h"

namespace wf::render {

// ---- controller -------------------------------------------------------------------------------

AnimTrack& AnimTrack::key(float time, Vec3 value) {
    AnimKey k{time, value};
    // upper_bound places a key after those with the same time, so duplicates keep the order they
    // were added in. Keys at 0, 1 and 1 make a jump: just before 1 the value heads for the first
    // of the pair, from 1 on it is the second.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const AnimKey& a) { return t < a.time; });
    keys.insert(it, k);
    return *this;
}

Vec3 AnimTrack::sample(float t) const {
    if (keys.empty()) return {};
    // These two returns also guarantee that the search below finds a key after t with another one
    // before it, so both *it and it - 1 are valid.
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float x, const AnimKey& a) { return x < a.time; });
    const AnimKey& b = *it;
    const AnimKey& a = *(it - 1);
    float span = b.time - a.time;
    // Keys closer than kEpsilon would make the division unstable, so the later one is used.
    // Otherwise u is the covered share of the gap: keys at 1 and 3 with t = 1.5 give 0.25.
    float u = span > kEpsilon ? (t - a.time) / span : 1.0f;
    switch (interpolation) {
        case AnimInterpolation::Step:
            return a.value;
        case AnimInterpolation::Smooth:
            // Eases in and out: 0.25 becomes 0.0625 * 2.5 = 0.156, while 0, 0.5 and 1 stay as they
            // are.
            u = u * u * (3 - 2 * u);
            break;
        case AnimInterpolation::Linear:
            break;
    }
    return lerpUnclamped(a.value, b.value, u);
}

AnimTrack& AnimState::track(std::string path, AnimProperty property,
                            AnimInterpolation interpolation) {
    tracks.push_back(AnimTrack{std::move(path), property, interpolation, {}});
    // tracks is a deque, so this reference stays valid while more tracks are appended.
    return tracks.back();
}

AnimState& AnimState::onTrigger(std::string trigger, std::string to) {
    transitions.push_back({std::move(trigger), std::move(to)});
    return *this;
}

AnimState& AnimState::atEnd(std::string to) {
    // The empty trigger marks an end transition: advance() skips it when matching triggers and
    // looks for it when the state's time runs out.
    transitions.push_back({"", std::move(to)});
    return *this;
}

AnimState& AnimatorController::addState(std::string name, float length, bool loop) {
    AnimState s;
    s.name = std::move(name);
    s.length = length;
    s.loop = loop;
    states.push_back(std::move(s));
    // Appending to the deque does not move this state, so a caller can keep filling it after
    // adding others.
    return states.back();
}

AnimatorController& AnimatorController::fromAnyState(std::string trigger, std::string to) {
    anyState.push_back({std::move(trigger), std::move(to)});
    return *this;
}

// With duplicate names the first state wins, so a later one cannot be reached by name.
int AnimatorController::indexOf(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {
using jsonfile::Json;

// A bare number goes into x, the component applyPose() reads for opacity.
bool readValue(const Json& v, Vec3& out) {
    float x;
    if (jsonfile::toFloat(v, x)) {
        out = {x, 0, 0};
        return true;
    }
    return jsonfile::toVec3(v, out);
}

// Bad entries are logged and dropped one by one, so the good ones around them still load. Targets
// are not looked up here, because a state may lead to one that comes later in the file.
void readTransitions(const jsonfile::Reader& r, const Json& arr, std::vector<AnimTransition>& out,
                     const std::string& where, bool allowAtEnd) {
    for (const Json& t : arr) {
        std::string to = t.is_object() ? r.text(t, "to", "", where) : std::string();
        if (to.empty()) {
            r.error(where, "a transition needs a target state \"to\"");
            continue;
        }
        AnimTransition tr;
        tr.to = std::move(to);
        tr.trigger = r.text(t, "trigger", "", where);
        // A trigger takes precedence: when both are given, atEnd is not read and the transition
        // waits for its trigger. Any-state lists pass allowAtEnd as false, since advance() looks
        // for end transitions only in the current state's own list.
        if (tr.trigger.empty() && !(allowAtEnd && r.flag(t, "atEnd", false, where))) {
            r.error(where, "a transition needs a \"trigger\" or \"atEnd\": true");
            continue;
        }
        out.push_back(std::move(tr));
    }
}

// nullopt leaves out the whole track, while a bad key costs only that key. A track can therefore
// come back without keys, and applyPose() passes over it.
std::optional<AnimTrack> readTrack(const jsonfile::Reader& r, const Json& t,
                                   const std::string& where) {
    if (!t.is_object()) return std::nullopt;
    std::string prop = r.text(t, "property", "", where);
    AnimProperty p;
    if (prop == "localPosition")
        p = AnimProperty::LocalPosition;
    else if (prop == "localRotation" || prop == "localEulerAngles")
        p = AnimProperty::LocalRotation;
    else if (prop == "localScale")
        p = AnimProperty::LocalScale;
    else if (prop == "opacity")
        p = AnimProperty::Opacity;
    else {
        r.error(where, "unknown track property '" + prop + "' skipped");
        return std::nullopt;
    }
    std::string interp = r.text(t, "interpolation", "linear", where);
    AnimInterpolation ip = interp == "step"     ? AnimInterpolation::Step
                           : interp == "smooth" ? AnimInterpolation::Smooth
                                                : AnimInterpolation::Linear;
    AnimTrack tr{r.text(t, "path", "", where), p, ip, {}};
    if (const Json* keys = r.array(t, "keys", where)) {
        for (const Json& k : *keys) {
            float time;
            Vec3 v;
            if (!k.is_object() || !k.contains("t") || !jsonfile::toFloat(k["t"], time) ||
                !k.contains("v") || !readValue(k["v"], v)) {
                r.error(where, "a bad key skipped (needs \"t\" and \"v\" numbers)");
                continue;
            }
            // key() sorts as it inserts, so the file may list its keys in any order.
            tr.key(time, v);
        }
    }
    return tr;
}

std::shared_ptr<AnimatorController> readController(const Json& doc, const std::string& source) {
    const std::string file = "animation " + source;
    jsonfile::Reader r(file);
    const Json* states = r.array(doc, "states");
    if (!states || states->empty()) {
        r.error("", "no \"states\"");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    for (const Json& s : *states) {
        std::string name = s.is_object() ? r.text(s, "name", "") : std::string();
        if (name.empty()) {
            r.error("", "a state without a name is skipped");
            continue;
        }
        std::string where = "state " + name;
        float length = r.number(s, "length", 1.0f, where);
        // The negated test catches NaN as well as zero and negative lengths.
        if (!(length > 0)) {
            r.error(where, "length must be positive; using 1");
            length = 1.0f;
        }
        AnimState& st = c->addState(name, length, r.flag(s, "loop", false, where));
        st.speed = r.number(s, "speed", 1.0f, where);
        if (const Json* tracks = r.array(s, "tracks", where))
            for (const Json& t : *tracks)
                if (auto tr = readTrack(r, t, where)) st.tracks.push_back(std::move(*tr));
        if (const Json* ts = r.array(s, "transitions", where))
            readTransitions(r, *ts, st.transitions, where, true);
    }
    if (c->states.empty()) {
        r.error("", "no valid state");
        return nullptr;
    }
    if (const Json* any = r.array(doc, "anyState"))
        readTransitions(r, *any, c->anyState, "anyState", false);
    // front() is the first state that was accepted, which need not be the first one in the file.
    c->defaultState = r.text(doc, "defaultState", c->states.front().name);
    if (c->indexOf(c->defaultState) < 0) {
        r.error("", "default state '" + c->defaultState + "' does not exist; using the first");
        c->defaultState = c->states.front().name;
    }
    // Must run after the loop above has added every state, or transitions to later states would be
    // dropped as missing.
    auto dropMissing = [&](std::vector<AnimTransition>& ts, const std::string& where) {
        std::erase_if(ts, [&](const AnimTransition& t) {
            if (c->indexOf(t.to) >= 0) return false;
            r.error(where, "transition to missing state '" + t.to + "' skipped");
            return true;
        });
    };
    dropMissing(c->anyState, "anyState");
    for (AnimState& s : c->states) dropMissing(s.transitions, "state " + s.name);
    return c;
}
}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::parse(const std::string& text,
                                                              const std::string& source) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log::error("animation " + source + ": not a JSON object");
        return nullptr;
    }
    std::shared_ptr<AnimatorController> c;
    // c is assigned only once readController() has returned, so a read that is cut short leaves it
    // null, not half built.
    jsonfile::guard("animation " + source, [&] { c = readController(doc, source); });
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::loadFile(const std::string& path) {
    files::ReadResult r = files::read(path, files::kDataFile);
    if (!r) {
        log::error("animation: " + r.error);
        return nullptr;
    }
    auto c = parse(r.bytes, path);
    if (c) c->setAssetPath(path);
    return c;
}

// ---- animator ---------------------------------------------------------------------------------

void Animator::setTrigger(const std::string& name) {
    // The list acts as a set: a trigger set twice before it is used still causes one transition.
    if (!isTriggerSet(name)) triggers_.push_back(name);
}

void Animator::resetTrigger(const std::string& name) {
    std::erase(triggers_, name);
}

bool Animator::isTriggerSet(const std::string& name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    // After the controller is swapped, state_ still belongs to the old one, so no name is given
    // until advance() or play() binds the new one.
    if (!controller || bound_ != controller.get() || state_ < 0 ||
        state_ >= static_cast<int>(controller->states.size()))
        return none;
    return controller->states[static_cast<size_t>(state_)].name;
}

// Writes the pose at once and leaves pending triggers set, so the next advance() may already move
// on. A negative time becomes 0; a time past the end is wrapped or ended by the next advance().
bool Animator::play(const std::string& state, float time) {
    if (!controller) return false;
    int i = controller->indexOf(state);
    if (i < 0) {
        log::error("animator on " + gameObject().name() + ": no state '" + state + "'");
        return false;
    }
    // Without this the next advance() would take the controller for a new one and return to the
    // default state.
    bound_ = controller.get();
    enter(i, time);
    applyPose();
    return true;
}

void Animator::enter(int state, float time) {
    state_ = state;
    time_ = std::max(0.0f, time);
}

void Animator::advance(float dt) {
    if (!controller || controller->states.empty()) return;
    const AnimatorController& c = *controller;
    if (bound_ != &c || state_ < 0 || state_ >= static_cast<int>(c.states.size())) {
        // First evaluation, or the controller was replaced: start over at the default state.
        bound_ = &c;
        // A controller built in code may have an empty or unknown defaultState; state 0 is used
        // then.
        int d = c.indexOf(c.defaultState);
        enter(d < 0 ? 0 : d, 0.0f);
        dt = 0;  // the first frame shows the state's first pose
    }
    // At most one trigger transition per evaluation; any-state transitions win.
    auto takeTrigger = [&](const std::vector<AnimTransition>& ts) {
        for (const AnimTransition& t : ts) {
            if (t.trigger.empty() || !isTriggerSet(t.trigger)) continue;
            int to = c.indexOf(t.to);
            if (to < 0) continue;
            resetTrigger(t.trigger);
            enter(to, 0.0f);
            return true;
        }
        return false;
    };
    // The || stops at the first success, so the current state's list is searched only while state_
    // is unchanged. Triggers that found no transition stay pending for later calls.
    bool switched =
        takeTrigger(c.anyState) || takeTrigger(c.states[static_cast<size_t>(state_)].transitions);
    // A state entered by trigger does not advance in the same call, so its pose at time 0 is shown
    // first.
    if (!switched) {
        const AnimState& s = c.states[static_cast<size_t>(state_)];
        // A negative product counts as 0: a negative speed holds the pose and does not play
        // backwards.
        time_ += std::max(0.0f, dt * speed * s.speed);
        // A state added in code may have length 0, and fmod by zero would turn time_ into NaN.
        float len = std::max(s.length, 1e-4f);
        if (time_ >= len) {
            if (s.loop) {
                // Keeping the remainder makes the loop run evenly: with length 0.5, a time of 0.55
                // goes on at 0.05.
                time_ = std::fmod(time_, len);
            } else {
                int next = -1;
                // Only the first end transition counts. If its target does not exist, or there is
                // none, the state holds its last pose.
                for (const AnimTransition& t : s.transitions)
                    if (t.trigger.empty()) {
                        next = c.indexOf(t.to);
                        break;
                    }
                if (next >= 0) {
                    // Land exactly on the ending state's last pose; the overshoot carries
                    // into the next state (clamped to its length).
                    float carry = time_ - len;
                    time_ = len;
                    // Must come before enter(): whatever the next state does not animate keeps the
                    // value written here. With length 0.25, a time of 0.28 is posed at 0.25 and
                    // carries 0.03 over.
                    applyPose();
                    enter(next, std::min(carry, c.states[static_cast<size_t>(next)].length));
                } else {
                    time_ = len;
                }
            }
        }
    }
    applyPose();
}

// The path is looked up again on each call, so no pointer to a child is kept between frames. Null
// means no such child, and the track is skipped.
GameObject* Animator::target(const AnimTrack& track) {
    if (track.path.empty()) return &gameObject();
    Transform* t = transform().find(track.path);
    return t ? &t->gameObject() : nullptr;
}

void Animator::applyPose() {
    if (!controller || state_ < 0 || state_ >= static_cast<int>(controller->states.size())) return;
    const AnimState& s = controller->states[static_cast<size_t>(state_)];
    for (const AnimTrack& tr : s.tracks) {
        // sample() returns zero when there are no keys, which would move the object to its
        // parent's origin or scale it to nothing.
        if (tr.keys.empty()) continue;
        GameObject* go = target(tr);
        if (!go) continue;
        Vec3 v = tr.sample(time_);
        switch (tr.property) {
            case AnimProperty::LocalPosition:
                go->transform().setLocalPosition(v);
                break;
            case AnimProperty::LocalRotation:
                // A held turn repeats its angles; the sines are worked out only when a bit of
                // them changes (-0 and +0 turn differently).
                if (!hasLastEuler_ || std::memcmp(&v, &lastEuler_, sizeof v) != 0) {
                    // One cached turn serves all rotation tracks of this animator. Tracks with
                    // different angles replace it in turn, which costs the saving but not the
                    // result.
                    lastEuler_ = v;
                    lastTurn_ = Quat::euler(v);
                    hasLastEuler_ = true;
                }
                go->transform().setLocalRotation(lastTurn_);
                break;
            case AnimProperty::LocalScale:
                go->transform().setLocalScale(v);
                break;
            case AnimProperty::Opacity:
                opacityScratch_.clear();
                go->getComponents(opacityScratch_);
                for (OpacityTarget* o : opacityScratch_) o->setAnimatedOpacity(clamp01(v.x));
                break;
        }
    }
}

// A state_ of -1 sends the next advance() to the default state, so a state chosen with play()
// before enabling is lost. The cached turn may stay, as it depends on the angles alone.
void Animator::onEnable() {
    state_ = -1;
    time_ = 0;
    triggers_.clear();
    detail::liveAnimators().add(this);
}

void Animator::onDisable() {
    detail::liveAnimators().remove(this);
}

}  // namespace wf::render
