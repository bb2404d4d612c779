/*
 * Checks the renderer's behaviour with no window, using a headless engine that is stepped by hand.
 * The fixture tests add overlays to the running frame loop and read back what they saw through a
 * shared log. The lifetime, texture and asset tests build their own objects, so they control when
 * a system exists and where files come from. Failure paths are judged by the returned value
 * together with captured log lines, because refused input yields a null or false result and not an
 * exception.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <fstream>

#include "RenderFixture.h"
#include "platform/core/Time.h"
#include "platform/data/Assets.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Overlay.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"

using namespace wf;
using namespace wf::render;

namespace {

// Records what an overlay can see while it draws.
class Probe : public OverlayDrawer {
public:
    // The log is borrowed and shared between probes, so the vector must outlive each probe that
    // writes to it.
    Probe(int order, std::vector<int>* log) : order_(order), log_(log) {}
    int overlayOrder() const override { return order_; }
    // Logs its order number first, so the shared log holds the real call sequence, then draws text
    // to prove that ImGui accepts draw commands at this point.
    void drawOverlay(int w, int h) override {
        log_->push_back(order_);
        width = w;
        height = h;
        // ImGui's frame count starts at zero and rises with NewFrame, so a value above zero shows
        // that a frame was begun and not merely that a context exists.
        frameOpen = ImGui::GetCurrentContext() != nullptr && ImGui::GetFrameCount() > 0;
        auto* font = static_cast<ImFont*>(uiFont(48, true));
        ImGui::GetBackgroundDrawList()->AddText(font, 48, ImVec2(10, 10), IM_COL32_WHITE, "HUD");
        // The background list is shared within a frame, so this counts vertices from overlays
        // drawn earlier as well. The test reads it from the probe that draws first.
        vertices = ImGui::GetBackgroundDrawList()->VtxBuffer.Size;
        // Runs while the overlays are being called, so it tests that removal in the middle of a
        // pass is tolerated.
        if (removeOther) removeOverlay(removeOther);
    }
    int width = 0, height = 0, vertices = 0;
    bool frameOpen = false;
    OverlayDrawer* removeOther = nullptr;

private:
    int order_;
    std::vector<int>* log_;
};

using Headless = test::RenderFixture;

}  // namespace

TEST_F(Headless, RunsWithoutAWindowAndKeepsTheVirtualSize) {
    EXPECT_TRUE(render.headless());
    EXPECT_EQ(render.width(), 1920);
    EXPECT_EQ(screenHeight(), 1080);
    std::vector<uint8_t> px;
    int w = 0, hgt = 0;
    EXPECT_FALSE(render.captureFrame(px, w, hgt));
    test::TempDir dir("wf-shots");
    // With a shot due every 0.1 s, the half second below covers several due times, which is what
    // makes a single log line meaningful.
    render.setScreenshotSchedule(dir.str(), 0.1);
    h.seconds(0.5);
    EXPECT_EQ(render.screenshotsWritten(), 0);
    EXPECT_EQ(h.log().count("screenshots need a window"), 1);  // said once, not every time
    // The requested state is remembered and reported even though there is no window to change.
    render.setFullscreen(true);
    EXPECT_TRUE(render.fullscreen());
}

TEST_F(Headless, OverlaysDrawInOrderInsideAnOpenImGuiFrame) {
    std::vector<int> order;
    // The probes live on the stack and are registered by address, so each must be unregistered
    // before the test ends: late is removed by early, the other two by hand.
    Probe late(5, &order), early(-1, &order), middle(0, &order);
    addOverlay(&late);
    addOverlay(&early);
    addOverlay(&middle);
    addOverlay(&middle);  // twice is once
    h.frames(1);
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 5}));
    EXPECT_TRUE(early.frameOpen);
    EXPECT_EQ(early.width, 1920);
    EXPECT_EQ(early.height, 1080);
    EXPECT_GT(early.vertices, 0);  // text was laid out with the UI font

    // An overlay that removes a later one in the same frame: the removed one is not called.
    order.clear();
    // Early has order -1 and late has 5, so the removal happens before late's turn in the same
    // frame.
    early.removeOther = &late;
    h.frames(1);
    EXPECT_EQ(order, (std::vector<int>{-1, 0}));
    removeOverlay(&early);
    removeOverlay(&middle);
    order.clear();
    h.frames(1);
    EXPECT_TRUE(order.empty());
}

TEST_F(Headless, UiFontsComeInRegularAndBoldAtTheNearestLargerSize) {
    // uiFont returns an untyped pointer, hence the casts before the ImGui calls.
    auto* r16 = static_cast<ImFont*>(uiFont(14));
    auto* r30 = static_cast<ImFont*>(uiFont(30));
    auto* b30 = static_cast<ImFont*>(uiFont(30, true));
    auto* huge = static_cast<ImFont*>(uiFont(500));
    ASSERT_TRUE(r16 && r30 && b30 && huge);
    EXPECT_NE(r30, b30);
    EXPECT_GE(r30->FontSize, 30);
    EXPECT_LT(r16->FontSize, r30->FontSize);
    EXPECT_GE(huge->FontSize, r30->FontSize);  // the largest face, scaled when drawn
    // Measuring works between frames too.
    ImVec2 small = r30->CalcTextSizeA(30, FLT_MAX, 0, "1234");
    // Twice the size must give twice the width, within a pixel for rounding, because the same face
    // is scaled and not swapped for another.
    ImVec2 big = r30->CalcTextSizeA(60, FLT_MAX, 0, "1234");
    EXPECT_GT(small.x, 20);
    EXPECT_NEAR(big.x, small.x * 2, 1.0f);
    EXPECT_GT(ImGui::CalcTextSize("coins").x, 0);
    // The lookup without fallback returns null for a missing glyph, so a substitute character
    // cannot pass for the real one.
    EXPECT_GT(b30->FindGlyphNoFallback(0x00D7) != nullptr, 0);  // the multiplication sign
}

TEST(RenderSystemLifetime, EnginesOneAfterAnotherEachGetAFreshSystem) {
    for (int i = 0; i < 3; ++i) {
        test::Harness h;
        // Declared after the harness and so destroyed before it, while the engine it was added to
        // still exists.
        RenderSystem rs;
        h.engine().addSystem(&rs);
        EXPECT_EQ(RenderSystem::instance(), &rs);
        // Dirties the shared settings on purpose; the check at the end of the test would see red
        // if they survived into a new system.
        RenderSettings::setAmbientSkyColor(Color::red());
        h.frames(3);
        EXPECT_NE(uiFont(24), nullptr);
    }
    EXPECT_EQ(RenderSystem::instance(), nullptr);
    EXPECT_EQ(uiFont(24), nullptr);
    // A new system starts from the default look, not the last scene's.
    test::Harness h;
    // This system is never added to the engine, so the default look has to be in place without any
    // frame being run.
    RenderSystem rs;
    EXPECT_NE(RenderSettings::ambientSkyColor(), Color::red());
}

TEST(Textures, KeepPixelsHeadlessAndRefuseBadData) {
    std::vector<uint8_t> px(4 * 3 * 4, 200);
    auto t = Texture::fromPixels(4, 3, px.data());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 4);
    EXPECT_EQ(t->height(), 3);
    EXPECT_EQ(t->pixels().size(), 48u);
    EXPECT_EQ(t->nativeHandle(), 0u);  // no GL context

    log::Capture cap;
    EXPECT_FALSE(Texture::fromPixels(0, 5, nullptr));
    // A negative width is refused before the texture is touched, so size and pixels stay those of
    // the 4 by 3 picture.
    EXPECT_FALSE(t->setPixels(-1, 2, nullptr));
    EXPECT_EQ(t->width(), 4);  // a refused change keeps the old picture
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(Texture::fromEncoded(junk, sizeof junk));
    EXPECT_FALSE(Texture::fromEncoded(nullptr, 0));
    EXPECT_FALSE(Texture::fromFile("/nonexistent/picture.png"));
    // Five bad inputs were given since the capture began: one to fromPixels, one to setPixels, two
    // to fromEncoded and one to fromFile.
    EXPECT_GE(cap.count("texture:"), 5);

    // A real PNG round trip.
    uint8_t rgba[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
    std::vector<uint8_t> png;
    // stb may hand over the encoded bytes in several pieces, so the callback appends. The last
    // argument is the row stride: 2 pixels of 4 bytes make 8.
    ASSERT_TRUE(stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(ctx);
            out->insert(out->end(), static_cast<uint8_t*>(data),
                        static_cast<uint8_t*>(data) + size);
        },
        &png, 2, 2, 4, rgba, 8));
    auto d = Texture::fromEncoded(png.data(), png.size());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width(), 2);
    EXPECT_EQ(std::vector<uint8_t>(d->pixels().begin(), d->pixels().end()),
              std::vector<uint8_t>(rgba, rgba + 16));

    // A file is decoded when its pixels are first needed: one whose header is sound but whose
    // picture data is cut off loads with its size and then shows blank, with an error line.
    test::TempDir dir("wf-tex");
    const std::string cut = (dir.path() / "cut.png").string();
    // A PNG signature takes 8 bytes and the IHDR chunk 25, so 40 bytes keep the size readable but
    // end before any picture data. The temporary stream closes with this statement, so the file is
    // complete on disk before it is loaded.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 40);
    auto c = Texture::fromFile(cut);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->width(), 2);
    EXPECT_FALSE(c->pixelsInMemory());
    log::Capture decode;
    // Blank here means opaque white: 2 by 2 pixels of 4 bytes give 16 bytes of 255.
    EXPECT_EQ(c->pixels(), std::vector<uint8_t>(16, 255));
    EXPECT_EQ(decode.count("cannot decode"), 1);

    // A clear texture (a camera's target) holds no pixels until asked, then all transparent.
    auto blank = Texture::clear(3, 2);
    ASSERT_TRUE(blank);
    EXPECT_FALSE(blank->pixelsInMemory());
    EXPECT_EQ(blank->pixels(), std::vector<uint8_t>(24, 0));
    EXPECT_FALSE(Texture::clear(0, 2));
}

TEST(RenderAssets, MaterialsTexturesAndBuiltInMeshesLoadByPath) {
    test::TempDir dir("wf-assets");
    std::filesystem::create_directories(dir.path() / "resources/Materials");
    std::filesystem::create_directories(dir.path() / "resources/Textures");
    uint8_t rgba[4] = {10, 20, 30, 255};
    ASSERT_TRUE(
        stbi_write_png((dir.path() / "resources/Textures/dot.png").c_str(), 1, 1, 4, rgba, 4));
    // The texture is named relative to the resources folder and without its extension; loading the
    // material must resolve it to dot.png.
    std::ofstream(dir.path() / "resources/Materials/Skid.json") << R"({
        "type": "Material", "fields": { "color": [0.1, 0.1, 0.1, 1], "blend": 1,
        "doubleSided": true, "texture": "Textures/dot" } })";
    test::Harness h({.assetsDir = dir.str()});
    RenderSystem rs;
    auto m = assets::load<Material>("Materials/Skid");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->blend, BlendMode::Alpha);
    EXPECT_TRUE(m->doubleSided);
    EXPECT_NEAR(m->color.r, 0.1f, 1e-6f);
    ASSERT_TRUE(m->texture);
    EXPECT_EQ(m->texture->pixels()[2], 30);
    auto cube = assets::load<Mesh>("Meshes/Cube");
    ASSERT_TRUE(cube);
    // Six faces with four corners of their own make 24; sharing corners between faces would give
    // 8.
    EXPECT_EQ(cube->vertexCount(), 24u);
    EXPECT_EQ(assets::load<Mesh>("Meshes/Cube").get(), cube.get());  // shared
    EXPECT_FALSE(assets::load<Mesh>("Meshes/Teapot"));
}
