/*
 * Checks the click that a button press makes. Each test puts a clip, or none, in the settings,
 * calls onPointerDown on a C_ButtonSound directly and looks the resulting sources up in the scene.
 * The settings instance is shared state, so the fixture drops it before and after each test.
 */
#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "Harness.h"
#include "game/data/C_Settings.h"
#include "game/data/GameData.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "presentation/C_AudioSource.h"
#include "presentation/C_ButtonSound.h"

using namespace wf;

namespace {

struct ButtonSound : ::testing::Test {
    test::Harness h{test::frameTime(0.01)};
    C_Settings* settings = nullptr;
    ButtonSound() {
        registerGameDataTypes();
        C_Settings::ForgetInstance();
        settings = C_Settings::Instance();
    }
    ~ButtonSound() override { C_Settings::ForgetInstance(); }

    // Goes by the object's name, so other sources are not counted. The pointers do not keep their
    // objects alive: search again once time has passed.
    std::vector<AudioSource*> clicks() {
        std::vector<AudioSource*> out;
        for (auto* s : findObjectsOfType<AudioSource>())
            if (s->gameObject().name() == "purchase_click") out.push_back(s);
        return out;
    }
};

}  // namespace

TEST_F(ButtonSound, APressOnAnInteractableButtonPlaysThePurchaseClickOnce) {
    ASSERT_TRUE(settings);
    settings->purchaseClip = test::toneClip(0.3f, "purchase_click");
    GameObject* o = h.make("Buy");
    auto* button = o->addComponent<ui::Button>();
    auto* sound = o->addComponent<C_ButtonSound>();
    // The test never assigns this field: the component has found the button on its own object.
    EXPECT_EQ(sound->button.get(), button);

    sound->onPointerDown(ui::PointerEventData{});
    auto made = clicks();
    ASSERT_EQ(made.size(), 1u);
    AudioSource* s = made[0];
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->spatialBlend, 0.0f);
    EXPECT_EQ(s->transform().parent(), nullptr);
    // Runs 0.05 s past the end of the 0.3 s clip; s must not be used after this.
    h.seconds(0.35);
    EXPECT_TRUE(clicks().empty()) << "the click object goes when its clip has played";

    button->interactable = false;
    sound->onPointerDown(ui::PointerEventData{});
    EXPECT_TRUE(clicks().empty());
}

TEST_F(ButtonSound, WithoutAClipOrAButtonNothingIsMade) {
    ASSERT_TRUE(settings);
    settings->purchaseClip = nullptr;
    GameObject* o = h.make("Buy");
    o->addComponent<ui::Button>();
    auto* sound = o->addComponent<C_ButtonSound>();
    sound->onPointerDown(ui::PointerEventData{});
    // With a clip back in place, only the missing button can keep this press silent.
    settings->purchaseClip = test::toneClip(0.3f, "purchase_click");
    auto* bare = h.make("Label")->addComponent<C_ButtonSound>();
    bare->onPointerDown(ui::PointerEventData{});
    EXPECT_TRUE(clicks().empty());
}
