/*
 * Checks events, log capture and seeded random numbers through their public calls. An event keeps
 * handlers under an owner's address, and a raise calls those subscribed when it began. The random
 * functions share one generator, so the seed call has to come right before the sequence it fixes.
 */
#include <gtest/gtest.h>

#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

using namespace wf;

TEST(Event, HandlersRunInOrderAndMaySubscribeOrUnsubscribeWhileRaised) {
    Event<int> e;
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0;
    e.subscribe(&a, [&](int v) {
        calls.push_back("a" + std::to_string(v));
        e.unsubscribe(&b);  // takes effect for the next raise
        // Not called by the raise in progress: raise(1) gives a1 and b1, and c is first heard as
        // c2.
        e.subscribe(&c, [&](int w) { calls.push_back("c" + std::to_string(w)); });
    });
    e.subscribe(&b, [&](int v) { calls.push_back("b" + std::to_string(v)); });
    EXPECT_TRUE(e.hasSubscribers());
    e.raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
    calls.clear();
    // Left in, a would subscribe c again on raise(2), and one unsubscribe(&c) would leave a
    // handler behind.
    e.unsubscribe(&a);
    e.raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"c2"}));
    e.unsubscribe(&c);
    EXPECT_FALSE(e.hasSubscribers());
    e.raise(3);  // nothing subscribed: nothing happens
}

TEST(Event, UnsubscribeRemovesOneSubscriptionOfTheOwner) {
    Event<> e;
    int owner = 0, n = 0;
    e.subscribe(&owner, [&] { ++n; });
    e.subscribe(&owner, [&] { n += 10; });
    e.unsubscribe(&owner);
    e.raise();
    // The later subscription goes: 10 would mean the earlier one went, 0 both, 11 neither.
    EXPECT_EQ(n, 1);
}

TEST(Log, CaptureSeesLinesByLevel) {
    log::Capture cap;
    log::info("hello world");
    log::error("bad thing");
    EXPECT_TRUE(cap.containsInfo("hello"));
    EXPECT_TRUE(cap.containsError("bad"));
    EXPECT_FALSE(cap.containsError("hello"));
}

TEST(Random, SeededSequencesRepeatAndStayInRange) {
    random::seed(7);
    std::vector<int> a;
    for (int i = 0; i < 50; ++i) a.push_back(random::range(0, 6));
    random::seed(7);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(random::range(0, 6), a[i]);
    // Integers exclude the upper bound, while the float overload below may return it.
    for (int v : a) EXPECT_TRUE(v >= 0 && v < 6);
    for (int i = 0; i < 100; ++i) {
        float f = random::range(-2.0f, 3.0f);
        EXPECT_TRUE(f >= -2.0f && f <= 3.0f);
    }
    EXPECT_EQ(random::range(5, 5), 5);
}
