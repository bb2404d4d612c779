// The frame loop's own cost: 10,000 components that do no work, against a plain loop of virtual
// calls over the same components measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.h"

using namespace wf;

namespace {
class Idle : public Component {
    WF_COMPONENT(Idle)
};

constexpr int kComponents = 10000;

void BM_FrameLoop(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < kComponents / 10; ++i) {
        GameObject* o = GameObject::create("o");
        for (int k = 0; k < 10; ++k) o->addComponent<Idle>();
    }
    engine.runFrames(5);
    for (auto _ : state) engine.frame(1.0 / 60.0);
    state.counters["ns_per_component_frame"] =
        benchmark::Counter(kComponents * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMicrosecond);

// Baseline: the three per-frame virtual hooks called over the same components directly.
void BM_BareVirtualCalls(benchmark::State& state) {
    Engine engine;
    std::vector<Component*> comps;
    for (int i = 0; i < kComponents / 10; ++i) {
        GameObject* o = GameObject::create("o");
        for (int k = 0; k < 10; ++k) comps.push_back(o->addComponent<Idle>());
    }
    for (auto _ : state) {
        for (Component* c : comps) c->fixedUpdate();
        for (Component* c : comps) c->update();
        for (Component* c : comps) c->lateUpdate();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_component_frame"] =
        benchmark::Counter(kComponents * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareVirtualCalls)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
