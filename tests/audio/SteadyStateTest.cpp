/*
 * Counts the allocations of 60 idle frames, then of 60 frames with twelve looping sources playing,
 * and expects the two counts to be equal. Measuring against the idle figure cancels out whatever
 * the engine itself allocates in a frame, so only the cost of playing can make the test fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "AudioTestUtil.h"
#include "Harness.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "presentation/GameSounds.h"

using namespace wf;

namespace {
long allocationsDuring(test::Harness& h, int frames) {
    long before = wf::test::allocationCount();
    h.frames(frames);
    return wf::test::allocationCount() - before;
}
}  // namespace

// Playing sounds on a device costs the frame loop no allocation once they are under way.
TEST(AudioSteadyState, PlayingSourcesAllocateNothingPerFrame) {
    test::Harness h;
    AudioSystem audio(test::deviceOutput(8));
    h.engine().addSystem(&audio);
    // Warm-up frames keep first-use allocations out of the baseline.
    h.frames(5);
    long idle = allocationsDuring(h, 60);

    auto* camera = h.make("Main Camera");
    camera->addComponent<AudioListener>();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 12; ++i) {  // more than the voices: stealing runs every frame
        auto* s = h.make("S")->addComponent<AudioSource>();
        s->clip = presentation::synthesizeGameSound(i % 2 ? "engine_loop" : "wind_loop");
        s->loop = true;
        s->spatialBlend = 1.0f;
        s->minDistance = 5.0f;
        s->maxDistance = 50.0f;
        s->transform().setPosition({float(i), 0, 10});
        s->play();
        sources.push_back(s);
    }
    // Starting the sources may allocate, so these frames run before the second count.
    h.frames(5);
    for (auto* s : sources) {
        s->pitch = 1.3f;
        s->volume = 0.5f;
    }
    camera->transform().setPosition({0, 0, 3});
    h.frames(2);
    long playing = allocationsDuring(h, 60);
    EXPECT_EQ(playing, idle);
    // The engine holds a plain pointer, and audio is destroyed before h, so it must be taken out
    // first.
    h.engine().removeSystem(&audio);
}
