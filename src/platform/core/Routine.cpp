/*
 * Turns each co_await on a wait type into a record in the promise, then suspends the routine.
 * ready() later tests that record against the matching clock, the frame count, the predicate or
 * the operation. A handle holds just an id and asks the Engine about it, so copying or dropping
 * one leaves the routine alone.
 */
#include "platform/core/Routine.h"

#include <exception>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace wf {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrowing is how the handler learns the exception's type. Nothing escapes from here, so
        // the coroutine moves on to its final suspend point and ends like one that returned.
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("routine: uncaught exception: ") + e.what());
    } catch (...) {
        log::error("routine: uncaught exception");
    }
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    wait = w.unscaled ? WaitKind::RealSeconds : WaitKind::Seconds;
    until = (w.unscaled ? time::unscaledTime() : time::gameTime()) + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = WaitKind::Frame;
    frame = time::frameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Predicate;
    predicate = std::move(w.predicate);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitFor w) {
    wait = WaitKind::Operation;
    operation = std::move(w.operation);
    return {};
}

bool Routine::promise_type::ready() const {
    switch (wait) {
        case WaitKind::None:
            return true;
        case WaitKind::Seconds:
            // The tolerance absorbs rounding in the summed time: a wait until 0.25 is over at
            // 0.2499999999 instead of one frame later.
            return time::gameTime() + 1e-9 >= until;
        case WaitKind::RealSeconds:
            return time::unscaledTime() + 1e-9 >= until;
        case WaitKind::Frame:
            // Strictly greater, so a wait begun in frame 10 is not over until frame 11, however
            // often it is tested.
            return time::frameCount() > frame;
        case WaitKind::Predicate:
            // An empty predicate, like a null operation below, counts as over; otherwise the
            // routine would wait forever.
            return !predicate || predicate();
        case WaitKind::Operation:
            return !operation || operation->isDone();
    }
    return true;
}

bool RoutineHandle::running() const {
    Engine* e = Engine::instance();
    return id != 0 && e && e->isScheduled(id);
}

void RoutineHandle::stop() const {
    if (Engine* e = Engine::instance()) e->stopScheduled(id);
}

}  // namespace wf
