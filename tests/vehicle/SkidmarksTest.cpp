// The skidmark ring and its strip mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "VehicleFixture.h"
#include "game/vehicle/C_Skidmarks.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Mesh.h"

namespace wf::test {
namespace {

// Each test builds its manager with makeManager, adds marks by hand and then either runs a frame
// to get the mesh rebuilt or calls the rebuild itself. AddSkidMark returns the new mark's index;
// passing that back as the last argument continues the strip, and -1 begins a new one.
class Skidmarks : public VehicleTest {
protected:
    // A manager built in code; `ringSize` is its authored maxMarks.
    C_Skidmarks* makeManager(int ringSize, std::vector<C_Skidmarks::markProperties> props = {}) {
        GameObject* o = GameObject::create("Skidmarks");
        // Inactive until the ring size and settings are in place, because the start reads them.
        o->setActive(false);
        // Away from the origin, so that the move there at the start can be seen.
        o->transform().setPosition({3, 4, 5});
        auto* m = o->addComponent<C_Skidmarks>();
        m->maxMarks = ringSize;
        if (props.empty()) props.push_back({ringSize, 0.5f, 0.0f, 0.1f});
        m->MarkProps = props;
        o->setActive(true);
        h.frames(1);  // start
        return m;
    }
};

TEST_F(Skidmarks, StartTakesTheSelectedVehiclesSettingsAndMovesToTheOrigin) {
    prefs::setInt("SelectedVehicle", 1);
    C_Skidmarks* m = makeManager(64, {{64, 0.2f, 0.01f, 0.1f}, {32, 0.4f, 0.03f, 0.2f}});
    EXPECT_EQ(m->transform().position(), Vec3::zero());
    EXPECT_EQ(m->maxMarks, 32);
    EXPECT_FLOAT_EQ(m->markWidth, 0.4f);
    EXPECT_FLOAT_EQ(m->groundOffset, 0.03f);
    EXPECT_FLOAT_EQ(m->minDistance, 0.2f);
    // A smaller per-vehicle count lowers maxMarks to 32 but leaves the 64 slots allocated.
    EXPECT_EQ(m->skidmarks.size(), 64u);

    // No entry for the selected vehicle: the authored values stay, with an error line.
    prefs::setInt("SelectedVehicle", 4);
    // Cleared so that the error found below can only come from the second manager.
    h.log().clear();
    C_Skidmarks* n = makeManager(16, {{8, 0.9f, 0.0f, 0.1f}});
    EXPECT_EQ(n->maxMarks, 16);
    EXPECT_FLOAT_EQ(n->markWidth, 0.275f);
    EXPECT_TRUE(h.log().containsError(
        "C_Skidmarks: no mark settings for the selected vehicle 4; keeping the authored ones."));

    // A per-vehicle count above the ring grows the ring once, before any mark exists.
    prefs::setInt("SelectedVehicle", 0);
    C_Skidmarks* g = makeManager(8, {{20, 0.3f, 0.0f, 0.1f}});
    EXPECT_EQ(g->maxMarks, 20);
    EXPECT_EQ(g->skidmarks.size(), 20u);
}

TEST_F(Skidmarks, IntensityIsCappedAndANegativeOneAddsNothing) {
    C_Skidmarks* m = makeManager(16);
    EXPECT_EQ(m->AddSkidMark({0, 0, 0}, Vec3::up(), 1.7f, -1), 0);
    EXPECT_FLOAT_EQ(m->skidmarks[0].intensity, 1.0f);
    // The refused mark returns -1, which is also the value that begins a strip, so a caller
    // passing results along starts afresh after it.
    EXPECT_EQ(m->AddSkidMark({0, 0, 1}, Vec3::up(), -0.1f, 0), -1);
    EXPECT_EQ(m->numMarks, 1);
}

TEST_F(Skidmarks, AStripDrawsOneSegmentPerMarkAfterItsFirst) {
    C_Skidmarks* m = makeManager(16, {{16, 0.5f, 0.02f, 0.1f}});
    const int first = m->AddSkidMark({0, 0, 0}, Vec3::up(), 0.4f, -1);
    h.frames(1);
    // A segment joins a mark to its predecessor, and a strip's first mark has none.
    EXPECT_EQ(m->mesh()->vertexCount(), 0u);

    const int second = m->AddSkidMark({0, 0, 1}, Vec3::up(), 0.8f, first);
    EXPECT_EQ(second, 1);
    h.frames(1);
    const render::Mesh& mesh = *m->mesh();
    ASSERT_EQ(mesh.vertexCount(), 4u);
    // Moving along +z on flat ground, the strip's left and right edges lie 0.25 to either side,
    // lifted 0.02.
    const Vec3 expected[4] = {
        {-0.25f, 0.02f, 0}, {0.25f, 0.02f, 0}, {-0.25f, 0.02f, 1}, {0.25f, 0.02f, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(mesh.vertices()[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(mesh.vertices()[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(mesh.vertices()[i].z, expected[i].z, 1e-5f) << i;
    }
    // Vertices 0 and 1 belong to the older mark, 2 and 3 to the newer. The two triangles share the
    // edge from 2 to 1.
    EXPECT_EQ(mesh.triangles(), (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
    // Alpha carries each mark's intensity, so the strip fades from 0.4 at its first pair of
    // vertices to 0.8 at its second.
    EXPECT_FLOAT_EQ(mesh.colors()[0].a, 0.4f);
    EXPECT_FLOAT_EQ(mesh.colors()[3].a, 0.8f);
    EXPECT_EQ(mesh.colors()[0].r, 0.0f);
    EXPECT_EQ(mesh.uv()[3], Vec2(1, 1));
    EXPECT_EQ(mesh.tangents().size(), 4u);
    EXPECT_EQ(mesh.normals()[2], Vec3::up());
}

TEST_F(Skidmarks, TheRingReusesItsOldestSectionAndDropsSegmentsToOverwrittenMarks) {
    C_Skidmarks* m = makeManager(8);
    int last = -1;
    for (int i = 0; i < 8; ++i) last = m->AddSkidMark({0, 0, float(i)}, Vec3::up(), 1.0f, last);
    // A segment is drawn while its predecessor is newer than numMarks - maxMarks.
    auto span = [&](float& lo, float& hi) {
        lo = 1e9f;
        hi = -1e9f;
        for (const Vec3& v : m->mesh()->vertices()) {
            lo = std::min(lo, v.z);
            hi = std::max(hi, v.z);
        }
    };
    float lo, hi;
    h.frames(1);
    // With 8 marks in a ring of 8 the predecessor must be above 0, which leaves 1 to 6: six
    // segments covering z 1 to 7. Mark 0 is still stored but no longer drawn from.
    EXPECT_EQ(m->segmentCount(), 6);
    span(lo, hi);
    EXPECT_FLOAT_EQ(lo, 1.0f);
    EXPECT_FLOAT_EQ(hi, 7.0f);

    last = m->AddSkidMark({0, 0, 8}, Vec3::up(), 1.0f, last);
    // The returned index keeps counting past the ring's size; the slot is its remainder, 8 mod 8 =
    // 0. Predecessors must now be above 1, so the drawn span moves on to z 2 to 8.
    EXPECT_EQ(last, 8);
    EXPECT_FLOAT_EQ(m->skidmarks[0].pos.z, 8.0f);  // the oldest section was reused
    h.frames(1);
    EXPECT_EQ(m->segmentCount(), 6);
    span(lo, hi);
    EXPECT_FLOAT_EQ(lo, 2.0f);
    EXPECT_FLOAT_EQ(hi, 8.0f);
}

TEST_F(Skidmarks, EveryRebuildLeavesWholeQuadsAndTrueBoundsAsTheStripGrowsAndShrinks) {
    // Strips start and stop and the ring wraps, so the quad count rises and falls between
    // rebuilds; each rebuild must still give every quad its corners and triangles.
    C_Skidmarks* m = makeManager(32);
    int last = -1;
    for (int step = 0; step < 120; ++step) {
        const float z = static_cast<float>(step) * 0.5f;
        // The two periods, 17 and 29, do not line up with the ring of 32, so strip breaks fall at
        // changing places in it.
        const bool newStrip = step % 17 == 0 || step % 29 == 3;
        last = m->AddSkidMark({std::sin(z) * 3.0f, 0.1f * z, z}, Vec3::up(), 0.6f,
                              newStrip ? -1 : last);
        // After the first, each rebuild takes in three new marks at once.
        if (step % 3 != 0) continue;
        h.frames(1);
        const render::Mesh& mesh = *m->mesh();
        const size_t quads = static_cast<size_t>(m->segmentCount());
        ASSERT_EQ(mesh.vertexCount(), 4 * quads) << step;
        ASSERT_EQ(mesh.triangles().size(), 6 * quads) << step;
        ASSERT_EQ(mesh.uv().size(), 4 * quads) << step;
        for (size_t k = 0; k < quads; ++k) {
            const uint32_t v = static_cast<uint32_t>(4 * k);
            // Quad k owns the four vertices from 4k on, so quad 2 must read 8, 10, 9, 10, 11, 9.
            const std::vector<uint32_t> want{v, v + 2, v + 1, v + 2, v + 3, v + 1};
            EXPECT_TRUE(std::equal(want.begin(), want.end(), mesh.triangles().begin() + 6 * k))
                << step << " quad " << k;
            EXPECT_EQ(mesh.uv()[4 * k + 3], Vec2(1, 1)) << step << " quad " << k;
        }
        auto copy = mesh.clone();
        // The copy works its bounds out afresh from the vertices, so bounds still stretched by
        // segments since dropped would differ from it.
        copy->recalculateBounds();
        EXPECT_EQ(mesh.bounds().center, copy->bounds().center) << step;
        EXPECT_EQ(mesh.bounds().extents, copy->bounds().extents) << step;
    }
}

TEST_F(Skidmarks, TheMeshIsRebuiltOnlyAfterFramesThatAddedMarks) {
    C_Skidmarks* m = makeManager(16);
    const int before = m->rebuildCount();
    h.frames(3);
    EXPECT_EQ(m->rebuildCount(), before);
    m->AddSkidMark({0, 0, 0}, Vec3::up(), 1.0f, -1);
    m->AddSkidMark({0, 0, 1}, Vec3::up(), 1.0f, 0);
    // Both marks wait for the next frame and share a single rebuild, with the updated flag set
    // until then.
    EXPECT_EQ(m->rebuildCount(), before);  // not while marks are being added
    EXPECT_TRUE(m->updated);
    h.frames(1);
    EXPECT_EQ(m->rebuildCount(), before + 1);
    EXPECT_FALSE(m->updated);
    h.frames(2);
    EXPECT_EQ(m->rebuildCount(), before + 1);
}

TEST_F(Skidmarks, AddingMarksAndRebuildingAllocateNothingOnceTheRingIsFull) {
    C_Skidmarks* m = makeManager(256);
    int last = -1;
    auto lay = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Positions follow the running mark count, so each call carries on along the path
            // where the last one ended.
            const float z = static_cast<float>(m->numMarks) * 0.3f;
            last = m->AddSkidMark({std::sin(z), 0, z}, Vec3::up(), 0.7f, i % 50 == 0 ? -1 : last);
        }
        m->UpdateSkidmarksMesh();
    };
    lay(600);  // fills the ring and the mesh arrays to their bound
    wf::test::AllocationScope allocations;
    // 1000 more marks go round the 256 slots almost four times, so reusing old sections is part of
    // what is measured.
    for (int k = 0; k < 20; ++k) lay(50);
    EXPECT_EQ(allocations.count(), 0);
    // A mark draws at most one segment of four vertices, which bounds the mesh by the ring's size.
    EXPECT_LE(m->mesh()->vertexCount(), 4u * 256u);
}

}  // namespace
}  // namespace wf::test
