/*
 * Checks how a camera maps world points to pixels and back, and which camera counts as the main
 * one. The tests add cameras through the fixture's harness, then change public fields, the
 * transform or the enabled state and ask again. Expected pixels assume a 1920 by 1080 virtual
 * screen with its origin at the bottom left, and z carries the depth along the view.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/Overlay.h"

using namespace wf;
using namespace wf::render;

namespace {
class Cameras : public test::RenderFixture {
protected:
    Camera* make(const std::string& name, const std::string& tag = "Untagged") {
        GameObject* go = h.make(name);
        go->setTag(tag);
        return go->addComponent<Camera>();
    }
};
}  // namespace

TEST_F(Cameras, ProjectsOntoTheVirtualScreenFromTheBottomLeft) {
    ASSERT_EQ(screenWidth(), 1920);
    ASSERT_EQ(screenHeight(), 1080);
    Camera* cam = make("cam");
    cam->fieldOfView = 60;
    // Half the 60 degree vertical field is 30 degrees, so at depth 10 the view reaches about 5.77
    // up and 10.26 sideways. A point at halfH lands on y = 1080, and one at -halfH / 2 on 540 -
    // 270 = 270.
    const float halfH = 10 * std::tan(30 * kDeg2Rad), halfW = halfH * 1920.0f / 1080.0f;
    struct Case {
        Vec3 world;
        Vec3 screen;
    };
    const Case cases[] = {
        {{0, 0, 10}, {960, 540, 10}},         {{halfW, 0, 10}, {1920, 540, 10}},
        {{-halfW, halfH, 10}, {0, 1080, 10}}, {{0, -halfH / 2, 10}, {960, 270, 10}},
        {{0, 0, -5}, {960, 540, -5}},  // behind: negative depth
    };
    for (const Case& c : cases) {
        Vec3 s = cam->worldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 0.05f);
        EXPECT_NEAR(s.y, c.screen.y, 0.05f);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
    }
}

TEST_F(Cameras, RaysAndScreenPointsRoundTripForAMovedCamera) {
    Camera* cam = make("cam");
    cam->fieldOfView = 45;
    cam->transform().setPosition({3, 5, -12});
    cam->transform().setEulerAngles({20, -15, 0});
    const Vec3 points[] = {{0, 0, 0}, {4, 1, 3}, {-6, 2, 10}, {3, 5, 20}};
    for (Vec3 p : points) {
        Vec3 s = cam->worldToScreenPoint(p);
        ASSERT_GT(s.z, 0);
        Ray r = cam->screenPointToRay({s.x, s.y});
        EXPECT_NEAR(r.direction.length(), 1.0f, 1e-5f);
        // p lies on the ray, in front of its origin.
        Vec3 d = p - r.origin;
        // Length of d along the ray; what remains after subtracting that part is the point's
        // distance from the ray. This needs the unit direction checked above.
        float along = dot(d, r.direction);
        EXPECT_GT(along, 0);
        EXPECT_LT((d - r.direction * along).length(), 1e-3f);
        Vec3 back = cam->screenToWorldPoint(s);
        EXPECT_LT(distance(back, p), 1e-3f);
    }
    // The centre of the screen looks straight ahead.
    Ray mid = cam->screenPointToRay({960, 540});
    EXPECT_GT(dot(mid.direction, cam->transform().forward()), 0.99999f);
}

TEST_F(Cameras, MainPrefersTheTaggedEnabledCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = make("first");
    Camera* tagged = make("tagged", "MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    // With the tagged camera disabled, main falls back to the untagged one.
    tagged->setEnabled(false);
    EXPECT_EQ(Camera::main(), first);
    first->gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject::destroyImmediate(&first->gameObject());
    tagged->setEnabled(true);
    EXPECT_EQ(Camera::main(), tagged);
}

TEST_F(Cameras, ACameraDrawingIntoATextureIsNeverTheScreensAndTakesTheTexturesAspect) {
    Camera* preview = make("preview", "MainCamera");
    // The tag would make this camera the main one; its target texture rules it out. 400 / 100
    // gives the aspect of 4.
    preview->targetTexture = Texture::fromPixels(400, 100, nullptr);
    Camera* plain = make("plain");
    EXPECT_EQ(Camera::main(), plain);
    EXPECT_FLOAT_EQ(preview->aspect(), 4.0f);
    EXPECT_FLOAT_EQ(plain->aspect(), 1920.0f / 1080.0f);
    plain->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}
