// Listener lists of UI elements (a button's click, a slider's value) and the calls a scene file
// wires to them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"

namespace wf::ui {

// Listeners run in the order they were added. A listener may add or remove listeners while the
// signal runs: removed ones are skipped at once, added ones run from the next invoke.
template <typename... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for removeListener.
    int addListener(Listener fn) {
        auto e = std::make_shared<Entry>();
        e->id = nextId_++;
        e->fn = std::move(fn);
        entries_.push_back(std::move(e));
        return entries_.back()->id;
    }
    void removeListener(int id) {
        for (auto& e : entries_)
            if (e->id == id && !e->removed) {
                e->removed = true;
                break;
            }
        compact();
    }
    void removeAllListeners() {
        for (auto& e : entries_) e->removed = true;
        compact();
    }
    size_t listenerCount() const {
        size_t n = 0;
        for (auto& e : entries_) n += e->removed ? 0 : 1;
        return n;
    }

    void invoke(Args... args) const {
        const size_t n = entries_.size();
        ++depth_;
        for (size_t i = 0; i < n; ++i) {
            std::shared_ptr<Entry> e = entries_[i];  // alive while it runs, even if removed
            if (!e->removed && e->fn) e->fn(args...);
        }
        --depth_;
        const_cast<Signal*>(this)->compact();
    }

private:
    struct Entry {
        int id = 0;
        bool removed = false;
        Listener fn;
    };
    void compact() {
        if (depth_ > 0) return;
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed; });
    }
    std::vector<std::shared_ptr<Entry>> entries_;
    int nextId_ = 1;
    mutable int depth_ = 0;
};

// A call wired in a scene file: method `method` of the component named `component` on `target`,
// with an optional text argument. The game layer installs the invoker that resolves the names.
struct ActionCall {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    std::string argument;
    void visitFields(FieldVisitor& v) {
        v.field("target", target);
        v.field("component", component);
        v.field("method", method);
        v.field("argument", argument);
    }
};

// Resolves and runs one wired call; returns false when it names nothing that exists.
using ActionInvoker = std::function<bool(const ActionCall&)>;
ActionInvoker& actionInvoker();
// Runs wired calls through the invoker; missing targets and unknown names are logged.
void runActions(const std::vector<ActionCall>& calls, const char* what);

}  // namespace wf::ui
