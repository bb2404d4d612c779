// Steady-state frames must not touch the heap: counts every allocation made while frames run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Harness.h"
#include "platform/core/Engine.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
    g_allocations = 0;
    g_counting = true;
    h.frames(120);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}
