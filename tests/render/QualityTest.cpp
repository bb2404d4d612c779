// Quality levels: names, the automatic choice from frame times, and what a level changes in
// the headless parts of the frame (particle emission, coarse meshes).
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/data/Assets.h"
#include "platform/render/MeshBuilders.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/detail/AutoQuality.h"

using namespace wf;
using namespace wf::render;

TEST(QualityNames, RoundTripAndRejectOtherSpellings) {
    for (Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
        // Starts at High so that reading back Low or Medium shows the value was written.
        Quality back = Quality::High;
        EXPECT_TRUE(parseQuality(qualityName(q), back)) << qualityName(q);
        EXPECT_EQ(back, q);
    }
    // Names are case sensitive and take no padding, and auto is not a level.
    for (const char* bad : {"", "auto", "Low", "ultra", "high "}) {
        Quality q = Quality::Medium;
        EXPECT_FALSE(parseQuality(bad, q)) << bad;
        EXPECT_EQ(q, Quality::Medium) << "a bad name leaves the value alone";
    }
}

TEST(QualityLevels, LowerLevelsSpendLess) {
    QualityLevel low = qualityLevel(Quality::Low), mid = qualityLevel(Quality::Medium),
                 high = qualityLevel(Quality::High);
    // Neighbouring levels may share a shadow map size, but particle share and resolution must
    // differ between low and medium. More frames between shadow refreshes is the cheaper setting,
    // hence the reversed comparison there.
    EXPECT_LE(low.shadowMapSize, mid.shadowMapSize);
    EXPECT_LE(mid.shadowMapSize, high.shadowMapSize);
    EXPECT_LT(low.particleShare, mid.particleShare);
    EXPECT_EQ(high.particleShare, 1.0f);
    EXPECT_LT(low.resolutionScale, mid.resolutionScale);
    EXPECT_EQ(high.resolutionScale, 1.0f);
    EXPECT_GE(low.shadowRefreshFrames, mid.shadowRefreshFrames);
    EXPECT_EQ(high.shadowRefreshFrames, 1);
}

namespace {
// Feeds `frames` frames of `ms` each; returns the level in effect after them.
Quality feed(detail::AutoQuality& a, int frames, double ms) {
    Quality q = a.level();
    for (int i = 0; i < frames; ++i) q = a.frame(ms);
    return q;
}
}  // namespace

TEST(AutoQuality, StepsDownWhileOverBudgetAndUpWhenFarUnder) {
    const int w = detail::AutoQuality::kWindow;
    detail::AutoQuality a;
    a.enable(Quality::High, 10.0f);
    EXPECT_EQ(feed(a, w - 1, 30), Quality::High) << "decides only on a full window";
    EXPECT_EQ(feed(a, 1, 30), Quality::Medium);
    // Steps go one level per full window, however far over budget the frames are.
    EXPECT_EQ(feed(a, w, 30), Quality::Low);
    EXPECT_EQ(feed(a, w, 30), Quality::Low) << "no level below low";
    EXPECT_EQ(feed(a, w, 8), Quality::Low) << "within budget but not far under it: stays";
    EXPECT_EQ(feed(a, w, 2), Quality::Low) << "medium was too slow a moment ago: not yet";
    // These frames have to cover both the wait and the two steps, from Low through Medium to High.
    feed(a, detail::AutoQuality::kRetryFrames, 2);
    EXPECT_EQ(a.level(), Quality::High) << "retried after a while, one step per window";
}

TEST(AutoQuality, AFewSlowFramesDoNotMoveTheMedian) {
    const int w = detail::AutoQuality::kWindow;
    detail::AutoQuality a;
    a.enable(Quality::Medium, 10.0f);
    // The mean here is about (40 + 4 x 7) / 5 = 13.6, over the budget of 10, so judging by the
    // mean would force a step down; the median stays at 7, under budget but not far enough under
    // to step up.
    for (int i = 0; i < w; ++i) a.frame(i % 5 == 0 ? 40.0 : 7.0);  // a spike every fifth frame
    EXPECT_EQ(a.level(), Quality::Medium);
}

using QualityInFrames = test::RenderFixture;

TEST_F(QualityInFrames, TheLevelSetsTheShareOfEmittedParticles) {
    // One second at 100 per second plus a burst of 20 makes 120 at full share. Long lives and the
    // cap of 1000 keep deaths and the pool size out of the count, so only the level changes it.
    auto emitted = [&](Quality q) {
        render.setQuality(q);
        GameObject* go = makeInactive("fx");
        auto* ps = go->addComponent<ParticleSystem>();
        ps->rateOverTime = 100;
        ps->bursts = {{0.0f, 20}};
        ps->startLifetime = {100, 100};
        ps->maxParticles = 1000;
        go->setActive(true);
        h.frames(60);
        int n = ps->particleCount();
        GameObject::destroyImmediate(go);
        return n;
    };
    // High runs first and Low last, which the check of render.quality() below relies on.
    const int high = emitted(Quality::High), low = emitted(Quality::Low);
    EXPECT_NEAR(high, 120, 2);
    EXPECT_NEAR(low, 120 * qualityLevel(Quality::Low).particleShare, 2);
    EXPECT_EQ(render.quality(), Quality::Low);
    EXPECT_FALSE(render.automaticQuality());
    // The emission share is static, common to all particle systems, so leaving the low level has
    // to bring it back to 1.
    render.setAutomaticQuality();
    EXPECT_TRUE(render.automaticQuality());
    EXPECT_EQ(render.quality(), Quality::High) << "headless has no frame times to go by";
    EXPECT_EQ(ParticleSystem::emissionShare(), 1.0f);
}

TEST_F(QualityInFrames, RoundBuiltinMeshesHaveACoarseVersionThatCopiesDoNotKeep) {
    for (const char* path : {"Meshes/Cylinder", "Meshes/Sphere", "Meshes/SubdividedCube"}) {
        auto mesh = assets::load<Mesh>(path);
        ASSERT_TRUE(mesh) << path;
        ASSERT_TRUE(mesh->lod()) << path;
        EXPECT_LT(mesh->lod()->vertexCount() * 2, mesh->vertexCount()) << path;
        // A coarse version kept by a clone would no longer match once the clone's vertices are
        // edited.
        EXPECT_EQ(mesh->clone()->lod(), nullptr) << path;
    }
    EXPECT_EQ(assets::load<Mesh>("Meshes/Cube")->lod(), nullptr);
}
