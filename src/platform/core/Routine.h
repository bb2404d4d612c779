// Routines: C++20 coroutines owned by a component and resumed by the frame loop.
//
//   Routine C_GameManager::closePanels() {
//       co_await WaitSeconds{0.25f};
//       ...
//   }
//   startRoutine(closePanels());
//
// Waits: WaitSeconds (game time; unscaled on request), NextFrame, WaitUntil(predicate),
// WaitFor(async operation). A routine stops when its handle is stopped or its owner destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace wf {

class AsyncOperation;

struct WaitSeconds {
    float seconds;
    bool unscaled = false;
};
struct NextFrame {};
// WaitUntil and WaitFor hold owning members, so they have constructors: GCC 12 destroys an
// aggregate temporary in a co_await operand twice (the operation would be freed while waited on).
struct WaitUntil {
    WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};
struct WaitFor {
    WaitFor(std::shared_ptr<AsyncOperation> op) : operation(std::move(op)) {}
    std::shared_ptr<AsyncOperation> operation;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, Seconds, RealSeconds, Frame, Predicate, Operation };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0.0;
        int64_t frame = 0;
        std::function<bool()> predicate;
        std::shared_ptr<AsyncOperation> operation;

        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(WaitUntil w);
        std::suspend_always await_transform(WaitFor w);
        // True when the current wait is over.
        bool ready() const;
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

private:
    Handle h_;
};

// Identifies a scheduled routine or timed step; stop it through its owner or `stop()`.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    // True while the routine or timed step is still scheduled.
    bool running() const;
    void stop() const;
};

}  // namespace wf
