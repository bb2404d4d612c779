// Real window, real GL (Mesa's software rasteriser under Xvfb): what the player would see.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

// Mesa's driver keeps a few blocks until the process ends and is unloaded before the leak check
// runs, so its frames would show as an unknown module. Keeping it loaded lets the suppressions
// below name it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\nleak:libdbus-1.so\nleak:libLLVM\nleak:libGLX_mesa.so\n";
}
namespace {
void pinGlDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos)
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
}  // namespace
#endif

#include <tuple>

#include "Harness.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshBuilders.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Overlay.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"

using namespace wf;
using namespace wf::render;

namespace {

struct Rgb {
    int r, g, b;
    int luma() const { return (r * 3 + g * 6 + b) / 10; }
};

class Visual : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: visual tests need a display; run them under "
                            "xvfb-run -a -s \"-screen 0 1920x1080x24\" (scripts/test.sh does)";
        h = std::make_unique<test::Harness>();
        RenderOptions ro;
        ro.mode = RenderOptions::Mode::Window;
        ro.width = 640;
        ro.height = 360;
        ro.vsync = false;
        {
#if defined(__SANITIZE_ADDRESS__)
            // The system's D-Bus and GL libraries keep a few blocks for the life of the
            // process; they are not ours to free.
            __lsan_disable();
#endif
            render = std::make_unique<RenderSystem>(ro);
#if defined(__SANITIZE_ADDRESS__)
            __lsan_enable();
            pinGlDriver();
#endif
        }
        if (render->headless()) GTEST_SKIP() << "no window could be opened on $DISPLAY";
        h->engine().addSystem(render.get());

        GameObject* cam = h->make("Main Camera");
        cam->setTag("MainCamera");
        camera = cam->addComponent<Camera>();
        camera->fieldOfView = 50;
        cam->transform().setPosition({0, 2.5f, -6});
        cam->transform().lookAt({0, 0.8f, 0});
        GameObject* sun = h->make("Sun");
        // From over the camera's left shoulder: the box's shadow falls behind it to the right.
        sun->transform().setEulerAngles({50, 30, 0});
        sun->addComponent<Light>();
        RenderSettings::setAmbientSkyColor(Color(0.45f, 0.45f, 0.45f));
        RenderSettings::setFog({false});

        ground = h->make("Ground")->addComponent<MeshRenderer>();
        ground->mesh = meshes::plane(40, 40);
        ground->material = std::make_shared<Material>(Color(0.5f, 0.5f, 0.5f));
        ground->material->specular = 0;
        ground->material->rim = 0;
        ground->castShadows = false;
        box = h->make("Box")->addComponent<MeshRenderer>();
        box->mesh = meshes::box({1.6f, 1.6f, 1.6f});
        box->material = std::make_shared<Material>(Color(0.9f, 0.05f, 0.05f));
        box->transform().setPosition({0, 0.8f, 0});
    }
    void TearDown() override {
        render.reset();
        h.reset();
    }

    void capture() {
        ASSERT_TRUE(render->captureFrame(px, w, hgt));
        ASSERT_EQ(w, 640);
        ASSERT_EQ(hgt, 360);
    }
    Rgb at(int x, int y) const {  // rows from the top
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixel of a world point (screen points count rows from the bottom).
    Rgb atWorld(Vec3 p) const {
        Vec3 s = camera->worldToScreenPoint(p);
        return at(static_cast<int>(s.x), hgt - 1 - static_cast<int>(s.y));
    }

    std::unique_ptr<test::Harness> h;
    std::unique_ptr<RenderSystem> render;
    Camera* camera = nullptr;
    MeshRenderer* ground = nullptr;
    MeshRenderer* box = nullptr;
    std::vector<uint8_t> px;
    int w = 0, hgt = 0;
};

class HudText : public OverlayDrawer {
public:
    void drawOverlay(int, int) override {
        auto* dl = ImGui::GetBackgroundDrawList();
        dl->AddRectFilled(ImVec2(10, 10), ImVec2(330, 74), IM_COL32(0, 0, 0, 255));
        dl->AddText(static_cast<ImFont*>(uiFont(48, true)), 48, ImVec2(20, 16), IM_COL32_WHITE,
                    "SCORE 1234");
    }
};

}  // namespace

TEST_F(Visual, RedBoxOnGreyGroundIsLitAndCastsAShadow) {
    h->frames(3);
    capture();
    if (const char* out = std::getenv("WF_VISUAL_SHOT")) render->writeScreenshot(out);
    Rgb mid = at(w / 2, hgt / 2);
    EXPECT_GT(mid.r, 120) << "centre " << mid.r << "," << mid.g << "," << mid.b;
    EXPECT_LT(mid.g, 60);
    EXPECT_LT(mid.b, 60);
    Rgb below = at(w / 2, hgt - 8);
    EXPECT_GT(below.r, 50);
    EXPECT_LT(std::abs(below.r - below.g), 16) << below.r << "," << below.g << "," << below.b;
    EXPECT_LT(std::abs(below.g - below.b), 16);
    // Ground in the box's shadow is darker than open ground at the same distance.
    Rgb shade = atWorld({1.3f, 0, 1.0f});
    Rgb open = atWorld({-1.8f, 0, 1.0f});
    EXPECT_LT(shade.luma(), open.luma() * 0.8) << shade.luma() << " vs " << open.luma();
    // The lit faces differ: the box is shaded, not flat.
    Rgb top = atWorld({0.2f, 1.6f, -0.3f});  // the sun is high: the top is brightest
    Rgb front = atWorld({0.3f, 0.8f, -0.81f});
    EXPECT_GT(top.r, front.r + 10) << top.r << " vs " << front.r;
    EXPECT_LT(top.g, 80);
}

TEST_F(Visual, HudTextThroughTheOverlayShowsBrightPixels) {
    HudText hud;
    addOverlay(&hud);
    h->frames(2);
    capture();
    removeOverlay(&hud);
    int bright = 0, dark = 0;
    for (int y = 12; y < 72; ++y)
        for (int x = 12; x < 328; ++x) {
            Rgb c = at(x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
            if (c.luma() < 20) ++dark;
        }
    EXPECT_GT(bright, 500);  // glyph strokes
    EXPECT_GT(dark, 5000);   // the panel behind them
    h->frames(1);
    capture();
    EXPECT_GT(at(15, 15).luma(), 60);  // gone once removed: the sky shows again
}

// Half-transparent blue panels, one through the font atlas' white texel and one with the
// overlay pass' own texture for untextured fills, which skips the texture lookup.
class BluePanels : public OverlayDrawer {
public:
    void drawOverlay(int, int) override {
        auto* dl = ImGui::GetBackgroundDrawList();
        dl->AddRectFilled(ImVec2(20, 200), ImVec2(120, 300), IM_COL32(0, 0, 255, 128));
        dl->PushTextureID(static_cast<ImTextureID>(solidFillTexture()));
        dl->AddRectFilled(ImVec2(140, 200), ImVec2(240, 300), IM_COL32(0, 0, 255, 128), 30);
        dl->PopTextureID();
    }
};

TEST_F(Visual, UntexturedUiFillsBlendOverTheSceneAsTexturedOnesDo) {
    ASSERT_NE(solidFillTexture(), nullptr);
    h->frames(2);
    capture();
    const Rgb plainBg = at(70, 250), solidBg = at(190, 250), cornerBg = at(141, 201);
    BluePanels panels;
    addOverlay(&panels);
    h->frames(2);
    capture();
    removeOverlay(&panels);
    const float a = 128 / 255.0f;
    for (auto [x, y, bg] : {std::tuple{70, 250, plainBg}, std::tuple{190, 250, solidBg}}) {
        SCOPED_TRACE(x);
        const Rgb c = at(x, y);
        EXPECT_NEAR(c.r, bg.r * (1 - a), 2);
        EXPECT_NEAR(c.g, bg.g * (1 - a), 2);
        EXPECT_NEAR(c.b, bg.b * (1 - a) + 255 * a, 2);
    }
    // The rounded corner stays outside the fill.
    const Rgb corner = at(141, 201);
    EXPECT_EQ(corner.b, cornerBg.b);
    // Nothing of the overlay's state stays: the next frame clears and draws the whole view.
    h->frames(1);
    capture();
    EXPECT_EQ(at(70, 250).b, plainBg.b);
    EXPECT_EQ(at(190, 250).b, solidBg.b);
}

TEST_F(Visual, TheSkyShadesFromItsZenithToBelowTheHorizonWhereverTheViewLooks) {
    ground->gameObject().setActive(false);
    box->gameObject().setActive(false);
    const Color horizon(0.6f, 0.7f, 0.8f), zenith(0.2f, 0.4f, 0.9f);
    camera->backgroundColor = horizon;
    RenderSettings::setSkyZenithColor(zenith);
    // Level, looking down past the horizon, rolled, and up at the zenith.
    const Vec3 looks[] = {{0, 0, 0}, {30, 0, 0}, {-10, 20, 25}, {-70, 0, 0}};
    for (const Vec3& euler : looks) {
        SCOPED_TRACE(testing::Message() << "pitch " << euler.x << " roll " << euler.z);
        camera->transform().setEulerAngles(euler);
        h->frames(1);
        capture();
        const Transform& t = camera->transform();
        const float ty = std::tan(camera->fieldOfView * kDeg2Rad * 0.5f);
        const float tx = ty * camera->aspect();
        int wrong = 0;
        for (int y = 5; y < hgt; y += 20)
            for (int x = 5; x < w; x += 40) {
                const float px = (x + 0.5f) / w * 2 - 1, py = 1 - (y + 0.5f) / hgt * 2;
                const Vec3 d = t.forward() + t.right() * (tx * px) + t.up() * (ty * py);
                const float up = d.y / d.length();
                auto expect = [&](float hz, float zn) {
                    float v = up > 0 ? hz + (zn - hz) * std::sqrt(up)
                                     : hz * (1 - std::min(0.2f, -up * 0.8f));
                    return static_cast<int>(v * 255 + 0.5f);
                };
                const Rgb c = at(x, y);
                if (std::abs(c.r - expect(horizon.r, zenith.r)) > 3 ||
                    std::abs(c.g - expect(horizon.g, zenith.g)) > 3 ||
                    std::abs(c.b - expect(horizon.b, zenith.b)) > 3)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Visual, ParticlesAndMeshEditsShowUpInTheFrame) {
    h->frames(2);
    capture();
    Vec3 spot{2.2f, 1.2f, 0};
    int before = atWorld(spot).luma();

    GameObject* fx = h->make("Sparks");
    fx->setActive(false);
    fx->transform().setPosition(spot);
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->bursts = {{0, 40}};
    ps->shape = ParticleShape::Sphere;
    ps->shapeRadius = 0.05f;
    ps->startSpeed = {0, 0};
    ps->startSize = {0.8f, 0.8f};
    ps->startLifetime = {5, 5};
    ps->material = std::make_shared<Material>(Color(1, 0.9f, 0.6f));
    ps->material->blend = BlendMode::Additive;
    fx->setActive(true);
    h->frames(2);
    capture();
    EXPECT_GT(atWorld(spot).luma(), before + 40);

    // A large mesh (its own GPU buffers) edited in place is drawn with the new colours.
    box->mesh = meshes::subdividedBox({1.6f, 1.6f, 1.6f}, 12);
    box->material = std::make_shared<Material>(Color::white());
    h->frames(1);
    auto mesh = box->uniqueMesh();
    mesh->editColors().assign(mesh->vertexCount(), Color(0.05f, 0.8f, 0.1f));
    h->frames(1);
    capture();
    Rgb mid = at(w / 2, hgt / 2);
    EXPECT_GT(mid.g, 100) << mid.r << "," << mid.g << "," << mid.b;
    EXPECT_LT(mid.r, 60);
}

TEST_F(Visual, LargeAndSmallMeshesInterleavedByDistanceAllShowTheirColours) {
    // Large meshes are drawn from their own buffers and small ones from the merged stream, in
    // one order of distance: the stream must be bound again after every large one.
    auto large = [&](const char* name, Vec3 at, Color c) {
        auto* r = h->make(name)->addComponent<MeshRenderer>();
        r->mesh = meshes::subdividedBox({0.8f, 0.8f, 0.8f}, 12);
        r->material = std::make_shared<Material>(c);
        r->transform().setPosition(at);
        return r;
    };
    auto small = [&](const char* name, Vec3 at, Color c) {
        auto* r = h->make(name)->addComponent<MeshRenderer>();
        r->mesh = meshes::box({0.8f, 0.8f, 0.8f});
        r->material = std::make_shared<Material>(c);
        r->transform().setPosition(at);
        return r;
    };
    const Vec3 nearLarge{-1.6f, 0.4f, -2.5f}, farLarge{2.6f, 0.4f, 3.0f};
    const Vec3 nearSmall{1.5f, 0.4f, -2.5f}, farSmall{-2.8f, 0.4f, 3.0f};
    large("NearBlue", nearLarge, Color(0.05f, 0.1f, 0.9f));
    large("FarYellow", farLarge, Color(0.9f, 0.85f, 0.05f));
    small("NearGreen", nearSmall, Color(0.05f, 0.9f, 0.1f));
    small("FarMagenta", farSmall, Color(0.9f, 0.05f, 0.9f));
    h->frames(2);
    capture();
    auto face = [](Vec3 c) { return c + Vec3{0, 0.2f, -0.41f}; };  // on the side facing us
    Rgb blue = atWorld(face(nearLarge)), yellow = atWorld(face(farLarge));
    Rgb green = atWorld(face(nearSmall)), magenta = atWorld(face(farSmall));
    Rgb red = at(w / 2, hgt / 2);
    EXPECT_TRUE(blue.b > 100 && blue.r < 60 && blue.g < 60)
        << blue.r << "," << blue.g << "," << blue.b;
    EXPECT_TRUE(yellow.r > 100 && yellow.g > 100 && yellow.b < 60)
        << yellow.r << "," << yellow.g << "," << yellow.b;
    EXPECT_TRUE(green.g > 100 && green.r < 60 && green.b < 60)
        << green.r << "," << green.g << "," << green.b;
    EXPECT_TRUE(magenta.r > 100 && magenta.b > 100 && magenta.g < 60)
        << magenta.r << "," << magenta.g << "," << magenta.b;
    EXPECT_TRUE(red.r > 100 && red.g < 60 && red.b < 60) << red.r << "," << red.g << "," << red.b;
}

TEST_F(Visual, SmallObjectsDifferingOnlyInColourAndTilingShareOneDrawAndKeepTheirLook) {
    h->frames(1);
    const int before = render->lastFrameStats().drawCalls;
    auto small = [&](const char* name, Vec3 at, Color c) {
        auto* r = h->make(name)->addComponent<MeshRenderer>();
        r->mesh = meshes::box({0.8f, 0.8f, 0.8f});
        r->material = std::make_shared<Material>(c);
        r->material->tiling = {3, 2};  // untextured: no effect, and no reason for a draw
        r->transform().setPosition(at);
    };
    const Vec3 green{1.6f, 0.4f, -2.0f}, magenta{-1.6f, 0.4f, -2.0f};
    small("Green", green, Color(0.05f, 0.9f, 0.1f));
    small("Magenta", magenta, Color(0.9f, 0.05f, 0.9f));
    h->frames(2);
    EXPECT_EQ(render->lastFrameStats().drawCalls, before) << "they join the red box's draw";
    capture();
    const Rgb g = atWorld(green + Vec3{0, 0.2f, -0.41f}),
              m = atWorld(magenta + Vec3{0, 0.2f, -0.41f});
    const Rgb red = at(w / 2, hgt / 2);
    EXPECT_TRUE(g.g > 100 && g.r < 60 && g.b < 60) << g.r << "," << g.g << "," << g.b;
    EXPECT_TRUE(m.r > 100 && m.b > 100 && m.g < 60) << m.r << "," << m.g << "," << m.b;
    EXPECT_TRUE(red.r > 100 && red.g < 60 && red.b < 60) << red.r << "," << red.g << "," << red.b;
}

// Meshes are drawn with only their faces towards the camera (small ones merged into one stream,
// a large one on its own): from every side the faces towards it still show, also when mirrored,
// and a double-sided one shows both.
TEST_F(Visual, MeshesShowTheirFacesTowardsTheCameraFromEverySide) {
    auto look = [&](Vec3 eye) {
        camera->transform().setPosition(eye);
        camera->transform().lookAt({0, 0.8f, 0});
        h->frames(1);
        capture();
        return atWorld({0, 0.8f, 0});
    };
    auto reddish = [](Rgb c) { return c.r > 40 && c.r > 3 * std::max(c.g, c.b); };
    auto bluish = [](Rgb c) { return c.b > 40 && c.b > 3 * std::max(c.r, c.g); };
    struct Case {
        const char* what;
        std::shared_ptr<Mesh> mesh;
        Vec3 scale;
    } cases[] = {{"small", meshes::box({1.6f, 1.6f, 1.6f}), Vec3::one()},
                 {"large", meshes::subdividedBox({1.6f, 1.6f, 1.6f}, 12), Vec3::one()},
                 {"large mirrored", meshes::subdividedBox({1.6f, 1.6f, 1.6f}, 12), {-1, 1, 1}}};
    box->transform().setPosition({0, 1.0f, 0});  // clear of the ground: seen inside out, a
                                                 // mirrored box shows its floor
    for (const Case& k : cases) {
        box->mesh = k.mesh;
        box->transform().setLocalScale(k.scale);
        for (Vec3 eye : {Vec3{0, 2.5f, -6}, Vec3{0, 2.5f, 6}, Vec3{-6, 2.5f, 0.5f},
                         Vec3{6, 2.5f, 0.5f}, Vec3{0.5f, 7, -0.5f}}) {
            const Rgb c = look(eye);
            EXPECT_TRUE(reddish(c)) << k.what << " from " << eye.x << "," << eye.y << "," << eye.z
                                    << ": " << c.r << "," << c.g << "," << c.b;
        }
    }
    box->gameObject().setActive(false);
    auto* sheet = h->make("Sheet")->addComponent<MeshRenderer>();
    sheet->mesh = meshes::quad(1.5f, 1.5f);
    sheet->material = std::make_shared<Material>(Color(0.05f, 0.1f, 0.9f));
    sheet->castShadows = false;
    sheet->transform().setPosition({0, 0.8f, 0});
    sheet->transform().lookAt({0, 0.8f, 6});  // a quad faces away from its forward axis
    for (bool doubleSided : {false, true}) {
        sheet->material->doubleSided = doubleSided;
        for (Vec3 eye : {Vec3{0, 2.5f, -6}, Vec3{0, 2.5f, 6}}) {
            const Rgb c = look(eye);
            // The quad's face is towards -z; seen from behind only a double-sided one shows.
            const bool front = eye.z < 0 ? bluish(c) : !bluish(c);
            EXPECT_TRUE(eye.z > 0 && doubleSided ? bluish(c) : front)
                << (doubleSided ? "double-sided" : "one-sided") << " from z " << eye.z << ": "
                << c.r << "," << c.g << "," << c.b;
        }
    }
}

TEST_F(Visual, ASpeckFarAwayIsLeftOutAndTheSameObjectNearbyIsDrawn) {
    auto* pebble = h->make("Pebble")->addComponent<MeshRenderer>();
    pebble->mesh = meshes::box({0.05f, 0.05f, 0.05f});
    pebble->material = std::make_shared<Material>(Color(0.9f, 0.9f, 0.1f));
    h->frames(1);
    const int without = render->lastFrameStats().objectsDrawn - 1;  // the pebble near the box
    pebble->transform().setPosition({0, 0.5f, 60});                 // well under a pixel across
    h->frames(1);
    EXPECT_EQ(render->lastFrameStats().objectsDrawn, without);
    pebble->transform().setPosition({0.4f, 1.8f, -3.5f});  // close to the camera: a few pixels
    h->frames(2);
    capture();
    EXPECT_EQ(render->lastFrameStats().objectsDrawn, without + 1);
    Rgb c = atWorld({0.4f, 1.8f, -3.5f});
    EXPECT_TRUE(c.r > 120 && c.g > 120 && c.b < 80) << c.r << "," << c.g << "," << c.b;
}

TEST_F(Visual, ARoundMeshAFewPixelsAcrossDrawsAsItsBoxInItsMeanColour) {
    auto ball = meshes::sphere(0.5f, 6, 12);
    // Yellow and cyan vertices: the box takes their mean, green.
    std::vector<Color> colours(ball->vertexCount());
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = i % 2 ? Color(1, 1, 0) : Color(0, 1, 1);
    ball->setColors(colours);
    auto* r = h->make("Ball")->addComponent<MeshRenderer>();
    r->mesh = ball;
    r->material = std::make_shared<Material>(Color::white());
    r->gameObject().setActive(false);
    h->frames(1);
    const int others = render->lastFrameStats().vertices;
    r->gameObject().setActive(true);
    struct Case {
        Vec3 at, scale;
        bool box;  // about 3.5 pixels in radius: its box
    } cases[] = {
        {{0, 4, 90}, {1, 1, 1}, true},
        {{4, 4, 90}, {-1, 1, 1}, true},  // mirrored: its faces still turn the right way
        {{-2.2f, 1.2f, 0}, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x);
        r->transform().setPosition(c.at);
        r->transform().setLocalScale(c.scale);
        h->frames(2);
        capture();
        const int drawn = render->lastFrameStats().vertices - others;
        if (!c.box) {
            EXPECT_EQ(drawn, static_cast<int>(ball->vertexCount()));
            continue;
        }
        EXPECT_GT(drawn, 0);
        EXPECT_LE(drawn, 12);  // three faces at most
        const Rgb px = atWorld(c.at);
        EXPECT_TRUE(px.g > 100 && px.g > px.r + 30 && px.g > px.b + 30)
            << px.r << "," << px.g << "," << px.b;
    }
}

TEST_F(Visual, AMeshSmallOnScreenDrawsItsCoarseVersionsAndItsShadowOneForItsSizeInTheMap) {
    render->setQuality(Quality::High);
    const Vec3 size{1.6f, 1.6f, 1.6f};
    auto full = meshes::subdividedBox(size, 12), medium = meshes::subdividedBox(size, 4);
    auto coarse = meshes::box(size);
    medium->setLod(coarse, 12);
    full->setLod(medium, 40);
    box->mesh = full;
    box->gameObject().setActive(false);
    h->frames(1);
    const int others = render->lastFrameStats().vertices;
    box->gameObject().setActive(true);
    // The box's bounding sphere is about 430 / distance pixels in radius on this screen; in the
    // shadow map it is about 17 texels wherever it stands.
    struct Case {
        float z;
        const Mesh* drawn;
    } cases[] = {{0, full.get()}, {20, medium.get()}, {50, coarse.get()}, {0, full.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        box->transform().setPosition({0, 0.8f, c.z});
        h->frames(1);
        const FrameStats& st = render->lastFrameStats();
        EXPECT_EQ(st.vertices - others, static_cast<int>(c.drawn->vertexCount()));
        ASSERT_TRUE(st.shadowRefreshed);
        EXPECT_EQ(st.shadowVertices, static_cast<int>(medium->vertexCount()));
    }
    // Once edited the mesh no longer matches its coarse versions: it draws as it is.
    full->editVertices()[0].y += 0.01f;
    box->transform().setPosition({0, 0.8f, 50});
    h->frames(1);
    EXPECT_EQ(render->lastFrameStats().vertices - others, static_cast<int>(full->vertexCount()));
    EXPECT_EQ(render->lastFrameStats().shadowVertices, static_cast<int>(full->vertexCount()));
}

TEST_F(Visual, ScheduledAndF12ScreenshotsAreWrittenAsPng) {
    test::TempDir dir("wf-shots");
    render->setScreenshotSchedule(dir.str(), 0.25);
    h->seconds(0.6);
    EXPECT_EQ(render->screenshotsWritten(), 2);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F12;
    SDL_PushEvent(&e);
    h->frames(1);
    EXPECT_EQ(render->screenshotsWritten(), 3);

    std::vector<std::string> names;
    for (auto& f : std::filesystem::directory_iterator(dir.path()))
        names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    const std::regex pattern(R"(shot-000[123]-t\d+\.\d\.png)");
    for (const auto& n : names) EXPECT_TRUE(std::regex_match(n, pattern)) << n;
    int iw = 0, ih = 0, n = 0;
    unsigned char* img = stbi_load((dir.path() / names[0]).c_str(), &iw, &ih, &n, 4);
    ASSERT_TRUE(img);
    EXPECT_EQ(iw, 640);
    EXPECT_EQ(ih, 360);
    const unsigned char* c = img + ((ih / 2) * iw + iw / 2) * 4;
    EXPECT_GT(c[0], 120);  // the red box, right way up
    EXPECT_LT(c[1], 60);
    stbi_image_free(img);
}

// What the player sees at each quality level (the frame as presented, a reduced-resolution
// scene scaled up included): the box lit red on grey ground, with its shadow.
class VisualQuality : public Visual, public ::testing::WithParamInterface<Quality> {};

TEST_P(VisualQuality, TheBoxIsLitAndColouredAndCastsItsShadow) {
    render->setQuality(GetParam());
    h->frames(3);
    const char* keep = std::getenv("WF_VISUAL_SHOT_DIR");
    test::TempDir dir("wf-quality");
    render->setScreenshotSchedule(keep ? keep : dir.str(), 0);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F12;
    SDL_PushEvent(&e);
    h->frames(1);
    ASSERT_EQ(render->screenshotsWritten(), 1);
    std::string file;
    for (auto& f : std::filesystem::directory_iterator(keep ? keep : dir.str()))
        if (f.path().extension() == ".png") file = f.path().string();
    if (keep) {
        std::string named = std::string(keep) + "/quality-" + qualityName(GetParam()) + ".png";
        std::filesystem::rename(file, named);
        file = named;
    }
    int iw = 0, ih = 0, n = 0;
    unsigned char* img = stbi_load(file.c_str(), &iw, &ih, &n, 4);
    ASSERT_TRUE(img);
    px.assign(img, img + static_cast<size_t>(iw) * ih * 4);
    w = iw;
    hgt = ih;
    stbi_image_free(img);
    Rgb mid = at(w / 2, hgt / 2);
    EXPECT_GT(mid.r, 120) << "centre " << mid.r << "," << mid.g << "," << mid.b;
    EXPECT_LT(mid.g, 60);
    Rgb below = at(w / 2, hgt - 8);
    EXPECT_GT(below.r, 50);
    EXPECT_LT(std::abs(below.r - below.g), 16);
    Rgb shade = atWorld({1.3f, 0, 1.0f});
    Rgb open = atWorld({-1.8f, 0, 1.0f});
    EXPECT_LT(shade.luma(), open.luma() * 0.8) << shade.luma() << " vs " << open.luma();
    Rgb top = atWorld({0.2f, 1.6f, -0.3f});
    Rgb front = atWorld({0.3f, 0.8f, -0.81f});
    EXPECT_GT(top.r, front.r + 10) << top.r << " vs " << front.r;
}

INSTANTIATE_TEST_SUITE_P(Levels, VisualQuality,
                         ::testing::Values(Quality::Low, Quality::Medium, Quality::High),
                         [](const auto& info) { return std::string(qualityName(info.param)); });

TEST_F(Visual, TheShadowMapIsKeptWhileNothingMovesAndFollowsAMovingCaster) {
    render->setQuality(Quality::High);
    h->frames(2);
    EXPECT_FALSE(render->lastFrameStats().shadowRefreshed) << "nothing moved";
    box->transform().setPosition({-2.0f, 0.8f, 0});
    h->frames(1);
    EXPECT_TRUE(render->lastFrameStats().shadowRefreshed);
    capture();
    // The shadow went with the box: where it fell before is open ground now.
    EXPECT_GT(atWorld({1.3f, 0, 1.0f}).luma(), atWorld({-0.7f, 0, 1.0f}).luma() * 1.25);

    // Low quality redraws a moving caster's shadow every other frame.
    render->setQuality(Quality::Low);
    int redrawn = 0;
    for (int i = 0; i < 9; ++i) {
        box->transform().setPosition({-2.0f + 0.05f * i, 0.8f, 0});
        h->frames(1);
        redrawn += render->lastFrameStats().shadowRefreshed ? 1 : 0;
    }
    EXPECT_EQ(redrawn, 5);
}

TEST_F(Visual, AShadowFollowsItsCasterAcrossQualityChangesWhileItMoves) {
    // Low quality may sample a map drawn a frame earlier, the others the fresh one; switching
    // between them in motion must leave each drawing into and sampling a map of its own size.
    for (Quality q : {Quality::Low, Quality::Medium, Quality::Low, Quality::High, Quality::Low,
                      Quality::Medium}) {
        render->setQuality(q);
        for (int i = 0; i < 2; ++i) {
            box->transform().setPosition({-2.0f + 0.1f * i, 0.8f, 0});
            h->frames(1);
        }
        box->transform().setPosition({0, 0.8f, 0});
        h->frames(2);
        capture();
        EXPECT_LT(atWorld({1.3f, 0, 1.0f}).luma(), atWorld({-1.8f, 0, 1.0f}).luma() * 0.8)
            << qualityName(q);
    }
}

TEST_F(Visual, AMovingCasterIsNotDarkenedByItsOwnShadowInAnOlderMap) {
    // Low quality samples a map drawn a frame or two before; moving away from the light, the
    // box's lit front comes to lie where that map still has the box.
    render->setQuality(Quality::Low);
    h->frames(3);
    capture();
    const double still = atWorld({0.3f, 0.8f, -0.81f}).luma();
    for (int i = 1; i <= 4; ++i) {
        box->transform().setPosition({0, 0.8f, 0.3f * i});
        h->frames(1);
        capture();
        EXPECT_GT(atWorld({0.3f, 0.8f, 0.3f * i - 0.81f}).luma(), still * 0.9) << "step " << i;
    }
}

TEST_F(Visual, CastersOutOfViewCastOnlyWhereTheirShadowCanReachIt) {
    h->frames(2);
    capture();
    // Ground in view that the box above the camera's shoulder will shade.
    const Vec3 spot{-1.3f, 0, -2.1f};
    const double open = atWorld(spot).luma();
    auto extra = [&](const char* name, Vec3 at) {
        auto* r = h->make(name)->addComponent<MeshRenderer>();
        r->mesh = meshes::box({1.6f, 1.6f, 1.6f});
        r->material = std::make_shared<Material>(Color(0.2f, 0.2f, 0.9f));
        r->transform().setPosition(at);
    };
    extra("Overhead", {-3, 4, -5});     // above and behind the view; the sun throws it forward
    extra("Behind", {-12, 0.8f, -15});  // its shadow falls further behind the camera
    h->frames(2);
    capture();
    EXPECT_LT(atWorld(spot).luma(), open * 0.8) << "the shadow of a caster out of view";
    EXPECT_EQ(render->lastFrameStats().shadowCasters, 2) << "the red box and the overhead one";
}

TEST_F(Visual, EveryDrawingPassIsTimedAndNamed) {
    h->frames(6);  // timer queries come back a frame or two later
    const FrameStats& s = render->lastFrameStats();
    for (Pass p : {Pass::Opaque, Pass::Sky, Pass::UI}) {
        EXPECT_GE(s.pass(p).gpuMs, 0.0) << passName(p);
        EXPECT_GT(s.pass(p).cpuMs, 0.0) << passName(p);
        EXPECT_LT(s.pass(p).syncMs, 0.0) << "finished timing is off unless asked for";
    }
    render->setSynchronousPassTiming(true);
    h->frames(1);
    EXPECT_GT(render->lastFrameStats().pass(Pass::Opaque).syncMs, 0.0);
    EXPECT_STREQ(passName(Pass::Transparent), "transparent");
}

TEST_F(Visual, AFileTextureIsDecodedWhenDrawnAndDropsItsPixelsOnceUploaded) {
    test::TempDir dir("wf-tex");
    const std::string file = (dir.path() / "green.png").string();
    std::vector<uint8_t> green(8 * 8 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 220;
        green[i + 3] = 255;
    }
    ASSERT_TRUE(stbi_write_png(file.c_str(), 8, 8, 4, green.data(), 8 * 4));
    auto tex = Texture::fromFile(file);
    ASSERT_TRUE(tex);
    box->material = std::make_shared<Material>(Color::white());
    box->material->texture = tex;
    EXPECT_FALSE(tex->pixelsInMemory()) << "only its size until it is drawn";
    EXPECT_EQ(tex->width(), 8);
    h->frames(1);
    EXPECT_FALSE(tex->pixelsInMemory()) << "only the GPU holds them now";
    capture();
    Rgb mid = at(w / 2, hgt / 2);
    EXPECT_GT(mid.g, 100);
    EXPECT_LT(mid.r, 60);
    ASSERT_EQ(tex->pixels().size(), green.size());
    EXPECT_EQ(tex->pixels()[1], 220) << "read from the file again";
    tex->setSmooth(false);  // a filter change needs no pixels
    h->frames(1);
    capture();
    EXPECT_GT(at(w / 2, hgt / 2).g, 100);
}

namespace {
// Draws a texture into a fixed screen rectangle, as a UI picture would.
class Picture : public OverlayDrawer {
public:
    Picture(std::shared_ptr<Texture> t, ImVec2 a, ImVec2 b) : tex(std::move(t)), min(a), max(b) {}
    void drawOverlay(int, int) override {
        ImGui::GetForegroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(tex->nativeHandle()),
                                                 min, max, ImVec2(0, 1), ImVec2(1, 0));
    }
    std::shared_ptr<Texture> tex;
    ImVec2 min, max;
};
}  // namespace

TEST_F(Visual, ATargetCameraDrawsOnlyItsLayerIntoATextureThatThePictureShows) {
    constexpr int kPreview = 14;
    // A green box on the preview layer stands between the main camera and the red box: the main
    // view leaves its layer out, so the red box still fills the centre.
    camera->cullingMask = ~(1 << kPreview);
    GameObject* item = h->make("Item");
    item->setLayer(kPreview);
    auto* green = item->addComponent<MeshRenderer>();
    green->mesh = meshes::box({0.5f, 0.5f, 0.5f});
    green->material = std::make_shared<Material>(Color(0.05f, 0.9f, 0.05f));
    green->transform().setPosition({0, 1.5f, -2.5f});  // on the main view's centre line

    std::vector<uint8_t> clear(128 * 128 * 4, 0);
    auto target = Texture::fromPixels(128, 128, clear.data());
    GameObject* pc = h->make("PreviewCamera");
    auto* preview = pc->addComponent<Camera>();
    preview->targetTexture = target;
    preview->cullingMask = 1 << kPreview;
    preview->solidColor = true;
    preview->backgroundColor = Color(0, 0, 0, 0);
    preview->fieldOfView = 40;
    // Looking along the same line: the red box behind the green one would ring it if the
    // preview drew every layer.
    pc->transform().setPosition({0, 1.5f, -6});
    pc->transform().lookAt({0, 1.5f, 0});
    EXPECT_EQ(Camera::main(), camera) << "a target camera never becomes the screen's view";

    Picture pic(target, ImVec2(480, 20), ImVec2(608, 148));
    addOverlay(&pic);
    h->frames(3);
    capture();
    removeOverlay(&pic);
    Rgb mid = at(w / 2, hgt / 2);
    EXPECT_GT(mid.r, 120) << "main view " << mid.r << "," << mid.g << "," << mid.b;
    EXPECT_LT(mid.g, 60);
    Rgb itemPx = at(544, 84);  // the picture's centre
    EXPECT_GT(itemPx.g, 120) << "preview " << itemPx.r << "," << itemPx.g << "," << itemPx.b;
    EXPECT_LT(itemPx.r, 60);
    // Beside the item, inside where the red box would show: the clear background lets the main
    // view through, which there is sky or ground, never red or black.
    for (Rgb c : {at(544 - 20, 84), at(544 + 20, 84)}) {
        EXPECT_LT(c.r, c.b + 40) << "preview drew another layer: " << c.r << "," << c.g << ","
                                 << c.b;
        EXPECT_GT(c.luma(), 40) << "background not clear";
    }
}

// A target whose frame buffer the driver refuses (here its GL texture is given storage no colour
// buffer can use, behind the texture's back, as it changes size): one error line, nothing drawn
// into the refused buffer frame after frame, and the screen's view as before.
TEST_F(Visual, ATargetBufferTheDriverRefusesIsLoggedOnceAndNotDrawnInto) {
    auto glError = reinterpret_cast<unsigned (*)()>(SDL_GL_GetProcAddress("glGetError"));
    auto glBind =
        reinterpret_cast<void (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glBindTexture"));
    auto glImage = reinterpret_cast<void (*)(unsigned, int, int, int, int, int, unsigned, unsigned,
                                             const void*)>(SDL_GL_GetProcAddress("glTexImage2D"));
    ASSERT_TRUE(glError && glBind && glImage);
    auto drainErrors = [&] {
        for (int i = 0; i < 32 && glError() != 0; ++i) {
        }
    };
    std::vector<uint8_t> clear(64 * 64 * 4, 0);
    auto target = Texture::fromPixels(64, 64, clear.data());
    GameObject* pc = h->make("PreviewCamera");
    auto* preview = pc->addComponent<Camera>();
    preview->targetTexture = target;
    pc->transform().setPosition({0, 1.5f, -6});
    pc->transform().lookAt({0, 1.5f, 0});
    h->frames(2);
    drainErrors();
    h->frames(2);
    ASSERT_EQ(glError(), 0u) << "frames with a working target raise GL errors: nothing to tell";

    log::Capture log;
    ASSERT_TRUE(target->setPixels(32, 32, clear.data()));
    const auto name = static_cast<unsigned>(target->nativeHandle());
    ASSERT_NE(name, 0u);
    constexpr unsigned kTexture2D = 0x0DE1, kDepth24 = 0x81A6, kDepth = 0x1902, kUint = 0x1405;
    glBind(kTexture2D, name);
    glImage(kTexture2D, 0, static_cast<int>(kDepth24), 32, 32, 0, kDepth, kUint, nullptr);
    glBind(kTexture2D, 0);
    h->frames(1);
    drainErrors();  // the refused buffer, once
    h->frames(3);
    EXPECT_EQ(glError(), 0u) << "the refused buffer is still drawn into";
    EXPECT_EQ(log.count("cannot be drawn into"), 1);
    capture();
    Rgb mid = at(w / 2, hgt / 2);
    EXPECT_GT(mid.r, 120) << "main view " << mid.r << "," << mid.g << "," << mid.b;
    EXPECT_LT(mid.g, 60);
}

// A texture whose GL name was deleted behind its back: binding the dead name fails, so an upload
// would land in whatever texture is bound. It is refused with an error line, the bound texture
// keeps its pixels, and the next use makes a fresh texture.
TEST_F(Visual, AnUploadIntoADeletedTextureIsRefusedAndLeavesTheBoundTextureAlone) {
    auto glDeleteTexture =
        reinterpret_cast<void (*)(int, const unsigned*)>(SDL_GL_GetProcAddress("glDeleteTextures"));
    auto glBind =
        reinterpret_cast<void (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glBindTexture"));
    auto glLevelInt = reinterpret_cast<void (*)(unsigned, int, unsigned, int*)>(
        SDL_GL_GetProcAddress("glGetTexLevelParameteriv"));
    auto glError = reinterpret_cast<unsigned (*)()>(SDL_GL_GetProcAddress("glGetError"));
    ASSERT_TRUE(glDeleteTexture && glBind && glLevelInt && glError);
    constexpr unsigned kTexture2D = 0x0DE1, kWidth = 0x1000;
    auto widthOf = [&](unsigned name) {
        int width = -1;
        glBind(kTexture2D, name);
        glLevelInt(kTexture2D, 0, kWidth, &width);
        return width;
    };
    std::vector<uint8_t> pixels(64 * 64 * 4, 255);
    auto bystander = Texture::fromPixels(64, 64, pixels.data());
    auto lost = Texture::fromPixels(64, 64, pixels.data());
    const auto bound = static_cast<unsigned>(bystander->nativeHandle());
    const auto dead = static_cast<unsigned>(lost->nativeHandle());
    ASSERT_NE(bound, 0u);
    ASSERT_NE(dead, 0u);
    for (int i = 0; i < 32 && glError() != 0; ++i) {
    }
    glDeleteTexture(1, &dead);
    glBind(kTexture2D, bound);

    log::Capture log;
    ASSERT_TRUE(lost->setPixels(16, 16, pixels.data()));
    EXPECT_EQ(lost->nativeHandle(), 0u) << "a dead name handed out";
    EXPECT_EQ(log.count("no longer exists"), 1);
    EXPECT_EQ(widthOf(bound), 64) << "the bound texture took the lost one's pixels";
    const auto fresh = static_cast<unsigned>(lost->nativeHandle());
    ASSERT_NE(fresh, 0u);
    EXPECT_EQ(widthOf(fresh), 16);
    glBind(kTexture2D, 0);
    EXPECT_EQ(glError(), 0u);
    EXPECT_EQ(log.count("no longer exists"), 1);
}
