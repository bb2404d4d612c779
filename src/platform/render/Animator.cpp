#include "platform/render/Animator.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/detail/Live.h"

namespace wf::render {

// ---- controller -------------------------------------------------------------------------------

AnimTrack& AnimTrack::key(float time, Vec3 value) {
    AnimKey k{time, value};
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const AnimKey& a) { return t < a.time; });
    keys.insert(it, k);
    return *this;
}

Vec3 AnimTrack::sample(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float x, const AnimKey& a) { return x < a.time; });
    const AnimKey& b = *it;
    const AnimKey& a = *(it - 1);
    float span = b.time - a.time;
    float u = span > kEpsilon ? (t - a.time) / span : 1.0f;
    switch (interpolation) {
        case AnimInterpolation::Step:
            return a.value;
        case AnimInterpolation::Smooth:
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
    return tracks.back();
}

AnimState& AnimState::onTrigger(std::string trigger, std::string to) {
    transitions.push_back({std::move(trigger), std::move(to)});
    return *this;
}

AnimState& AnimState::atEnd(std::string to) {
    transitions.push_back({"", std::move(to)});
    return *this;
}

AnimState& AnimatorController::addState(std::string name, float length, bool loop) {
    AnimState s;
    s.name = std::move(name);
    s.length = length;
    s.loop = loop;
    states.push_back(std::move(s));
    return states.back();
}

AnimatorController& AnimatorController::fromAnyState(std::string trigger, std::string to) {
    anyState.push_back({std::move(trigger), std::move(to)});
    return *this;
}

int AnimatorController::indexOf(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {
using nlohmann::json;

bool readVec3(const json& v, Vec3& out) {
    if (v.is_number()) {
        out = {v.get<float>(), 0, 0};
        return true;
    }
    if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number()) {
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        return true;
    }
    return false;
}

bool readTransitions(const json& arr, std::vector<AnimTransition>& out, const std::string& where,
                     bool allowAtEnd) {
    if (!arr.is_array()) return false;
    for (const json& t : arr) {
        if (!t.is_object() || !t.contains("to") || !t["to"].is_string()) {
            log::error(where + ": a transition needs a target state \"to\"");
            continue;
        }
        AnimTransition tr;
        tr.to = t["to"].get<std::string>();
        if (t.contains("trigger") && t["trigger"].is_string() &&
            !t["trigger"].get<std::string>().empty()) {
            tr.trigger = t["trigger"].get<std::string>();
        } else if (!(allowAtEnd && t.value("atEnd", false))) {
            log::error(where + ": a transition needs a \"trigger\" or \"atEnd\": true");
            continue;
        }
        out.push_back(std::move(tr));
    }
    return true;
}
}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::parse(const std::string& text,
                                                              const std::string& source) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log::error("animation " + source + ": not a JSON object");
        return nullptr;
    }
    if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty()) {
        log::error("animation " + source + ": no \"states\"");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    for (const json& s : doc["states"]) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
            log::error("animation " + source + ": a state without a name is skipped");
            continue;
        }
        std::string where = "animation " + source + " state " + s["name"].get<std::string>();
        float length = s.value("length", 1.0f);
        if (!(length > 0) || !std::isfinite(length)) {
            log::error(where + ": length must be positive; using 1");
            length = 1.0f;
        }
        AnimState& st = c->addState(s["name"].get<std::string>(), length, s.value("loop", false));
        st.speed = s.value("speed", 1.0f);
        if (s.contains("tracks") && s["tracks"].is_array()) {
            for (const json& t : s["tracks"]) {
                if (!t.is_object()) continue;
                std::string prop = t.value("property", "");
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
                    log::error(where + ": unknown track property '" + prop + "' skipped");
                    continue;
                }
                std::string interp = t.value("interpolation", "linear");
                AnimInterpolation ip = interp == "step"     ? AnimInterpolation::Step
                                       : interp == "smooth" ? AnimInterpolation::Smooth
                                                            : AnimInterpolation::Linear;
                AnimTrack& tr = st.track(t.value("path", ""), p, ip);
                if (t.contains("keys") && t["keys"].is_array()) {
                    for (const json& k : t["keys"]) {
                        Vec3 v;
                        if (!k.is_object() || !k.contains("t") || !k["t"].is_number() ||
                            !k.contains("v") || !readVec3(k["v"], v)) {
                            log::error(where + ": a bad key skipped (needs \"t\" and \"v\")");
                            continue;
                        }
                        tr.key(k["t"].get<float>(), v);
                    }
                }
            }
        }
        if (s.contains("transitions"))
            readTransitions(s["transitions"], st.transitions, where, true);
    }
    if (c->states.empty()) {
        log::error("animation " + source + ": no valid state");
        return nullptr;
    }
    if (doc.contains("anyState"))
        readTransitions(doc["anyState"], c->anyState, "animation " + source, false);
    c->defaultState = doc.value("defaultState", c->states.front().name);
    if (c->indexOf(c->defaultState) < 0) {
        log::error("animation " + source + ": default state '" + c->defaultState +
                   "' does not exist; using the first");
        c->defaultState = c->states.front().name;
    }
    auto dropMissing = [&](std::vector<AnimTransition>& ts, const std::string& where) {
        std::erase_if(ts, [&](const AnimTransition& t) {
            if (c->indexOf(t.to) >= 0) return false;
            log::error("animation " + source + where + ": transition to missing state '" + t.to +
                       "' skipped");
            return true;
        });
    };
    dropMissing(c->anyState, "");
    for (AnimState& s : c->states) dropMissing(s.transitions, " state " + s.name);
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::error("animation: cannot read " + path);
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto c = parse(ss.str(), path);
    if (c) c->setAssetPath(path);
    return c;
}

// ---- animator ---------------------------------------------------------------------------------

void Animator::setTrigger(const std::string& name) {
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
    if (!controller || bound_ != controller.get() || state_ < 0 ||
        state_ >= static_cast<int>(controller->states.size()))
        return none;
    return controller->states[static_cast<size_t>(state_)].name;
}

bool Animator::play(const std::string& state, float time) {
    if (!controller) return false;
    int i = controller->indexOf(state);
    if (i < 0) {
        log::error("animator on " + gameObject().name() + ": no state '" + state + "'");
        return false;
    }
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
    bool switched =
        takeTrigger(c.anyState) || takeTrigger(c.states[static_cast<size_t>(state_)].transitions);
    if (!switched) {
        const AnimState& s = c.states[static_cast<size_t>(state_)];
        time_ += std::max(0.0f, dt * speed * s.speed);
        float len = std::max(s.length, 1e-4f);
        if (time_ >= len) {
            if (s.loop) {
                time_ = std::fmod(time_, len);
            } else {
                int next = -1;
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

GameObject* Animator::target(const AnimTrack& track) {
    if (track.path.empty()) return &gameObject();
    Transform* t = transform().find(track.path);
    return t ? &t->gameObject() : nullptr;
}

void Animator::applyPose() {
    if (!controller || state_ < 0 || state_ >= static_cast<int>(controller->states.size())) return;
    const AnimState& s = controller->states[static_cast<size_t>(state_)];
    for (const AnimTrack& tr : s.tracks) {
        if (tr.keys.empty()) continue;
        GameObject* go = target(tr);
        if (!go) continue;
        Vec3 v = tr.sample(time_);
        switch (tr.property) {
            case AnimProperty::LocalPosition:
                go->transform().setLocalPosition(v);
                break;
            case AnimProperty::LocalRotation:
                go->transform().setLocalEulerAngles(v);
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
