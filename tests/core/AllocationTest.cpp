// Steady-state frames must not touch the heap: counts every allocation made while frames run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "Harness.h"
#include "platform/core/Engine.h"

using namespace wf;

namespace {
class Spinner : public Component {
    WF_COMPONENT(Spinner)
public:
    float angle = 0;
    void fixedUpdate() override { angle += 1.0f; }
    void update() override { transform().setLocalRotation(Quat::euler(0, angle, 0)); }
    void lateUpdate() override { (void)transform().position(); }
};
class Ticker : public Component {
    WF_COMPONENT(Ticker)
public:
    int ticks = 0;
    Routine loop() {
        for (;;) {
            co_await WaitSeconds{0.1f};
            ++ticks;
        }
    }
    void start() override { startRoutine(loop()); }
};
}  // namespace

TEST(Allocation, SteadyStateFramesDoNotAllocate) {
    test::Harness h;
    for (int i = 0; i < 200; ++i) {
        GameObject* o = h.make("o" + std::to_string(i));
        o->addComponent<Spinner>();
        if (i % 20 == 0) o->addComponent<Ticker>();
    }
    h.frames(30);  // warm up: starts, first routine waits, vector growth
    wf::test::AllocationScope allocations;
    h.frames(120);
    EXPECT_EQ(allocations.count(), 0);
}
