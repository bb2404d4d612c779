/*
 * Tests the sound manager, the screen components that call it, and the factory for single sources,
 * by stepping simulated time and reading each source's play state and position. The manager is
 * reached through a static Instance, so the screen tests build one before they add or show a
 * component. Music and jingles obey the stored sound status while clicks and explosions do not.
 * The factory tests need no manager and follow the objects it makes, from their place under an
 * owner to their removal.
 */
#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "Harness.h"
#include "game/data/C_API.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/Registry.h"
#include "platform/prefs/Prefs.h"
#include "presentation/C_AudioSource.h"
#include "presentation/SoundManager.h"
#include "presentation/WinSound.h"
#include "presentation/menuSound.h"

using namespace wf;

namespace {

struct Sound : ::testing::Test {
    test::Harness h{test::frameTime(0.01)};
    AudioSystem audio;
    Sound() {
        // The stored sound status must not leak in from an earlier test: one test below relies on
        // it being absent.
        prefs::deleteAll();
        h.engine().addSystem(&audio);
    }
    ~Sound() override {
        // audio is declared after h and so is destroyed before it. Removing it here, while both
        // are alive, keeps the engine from being left with a pointer to a dead system.
        h.engine().removeSystem(&audio);
        prefs::deleteAll();
    }

    // The object and its clip share one name. With playOnAwake off, the source stays silent until
    // a test or a component starts it.
    AudioSource* authored(GameObject* on, const char* name, float seconds, bool loop) {
        auto* s = h.make(name, on)->addComponent<AudioSource>();
        s->playOnAwake = false;
        s->loop = loop;
        s->clip = test::toneClip(seconds, name);
        return s;
    }
    // A sound manager with its five sources, as a scene authors it.
    SoundManager* manager() {
        GameObject* o = h.make("SoundManager");
        auto* m = o->addComponent<SoundManager>();
        // The tests' waits depend on these lengths: the 0.1 s click must still be running after
        // 0.05 s, and the 1 s win jingle must be over after 1.5 s.
        m->BgSource = authored(o, "Bg", 8.0f, true);
        m->LvlWinSource = authored(o, "Win", 1.0f, false);
        m->LvlFailSource = authored(o, "Fail", 1.0f, false);
        m->ButtonSource = authored(o, "Button", 0.1f, false);
        m->ExplosionSource = authored(o, "Explosion", 2.0f, false);
        return m;
    }
};

}  // namespace

TEST_F(Sound, TheFirstManagerStaysTheInstanceUntilItIsDestroyed) {
    SoundManager* first = manager();
    EXPECT_EQ(SoundManager::Instance, first);
    SoundManager* second = manager();
    EXPECT_EQ(SoundManager::Instance, first);
    // Removing the manager that is not the instance must leave the instance alone. The frame that
    // follows lets the destruction take effect before the check.
    GameObject::destroy(&second->gameObject());
    h.frames(1);
    EXPECT_EQ(SoundManager::Instance, first);
    GameObject::destroy(&first->gameObject());
    h.frames(1);
    EXPECT_EQ(SoundManager::Instance, nullptr);
}

TEST_F(Sound, MusicAndJinglesFollowTheSoundStatus) {
    SoundManager* m = manager();
    using Play = void (SoundManager::*)(bool);
    // Pairs a manager call with the source it drives, so the same steps run for music and both
    // jingles.
    struct Case {
        const char* what;
        Play play;
        Ref<AudioSource> SoundManager::*source;
    };
    const Case cases[] = {{"music", &SoundManager::BgPlay, &SoundManager::BgSource},
                          {"won", &SoundManager::WinPlay, &SoundManager::LvlWinSource},
                          {"failed", &SoundManager::FailPlay, &SoundManager::LvlFailSource}};
    for (const auto& c : cases) {
        AudioSource* s = (m->*c.source).get();
        // Needed on each pass, because the pass before leaves the status at 0.
        C_API::SetSoundStatus(1);
        (m->*c.play)(true);
        EXPECT_TRUE(s->isPlaying()) << c.what;
        // Even the shortest clip here lasts 1 s, so all are still playing after 0.3 s. A restart
        // would put the time back near 0 and fail the 0.25 check.
        h.seconds(0.3);
        (m->*c.play)(true);  // already playing: not restarted
        EXPECT_GT(s->time(), 0.25f) << c.what;
        (m->*c.play)(false);
        EXPECT_FALSE(s->isPlaying()) << c.what;

        // Status 0 stops it if playing and never starts it.
        (m->*c.play)(true);
        // The source is playing at this point, so the next call has to stop it although it passes
        // true. The call after that finds it stopped and must not start it; the two frames would
        // show a late start.
        C_API::SetSoundStatus(0);
        (m->*c.play)(true);
        EXPECT_FALSE(s->isPlaying()) << c.what;
        (m->*c.play)(true);
        h.frames(2);
        EXPECT_FALSE(s->isPlaying()) << c.what;
    }
}

TEST_F(Sound, AnAbsentSoundStatusCountsAsOn) {
    SoundManager* m = manager();
    m->BgPlay(true);
    EXPECT_TRUE(m->BgSource->isPlaying());
}

TEST_F(Sound, ClicksAndTheExplosionRestartWhateverTheStatus) {
    SoundManager* m = manager();
    C_API::SetSoundStatus(0);
    m->ButtonPlay();
    EXPECT_TRUE(m->ButtonSource->isPlaying());
    // Halfway through the 0.1 s click, so the second press arrives while the first still sounds
    // and the reset to 0 can be seen.
    h.seconds(0.05);
    EXPECT_GT(m->ButtonSource->time(), 0.04f);
    m->ButtonPlay();  // a quick second press starts the click over
    EXPECT_FLOAT_EQ(m->ButtonSource->time(), 0.0f);
    EXPECT_TRUE(m->ButtonSource->isPlaying());
    m->ExplosionPlay();
    h.seconds(1.0);
    m->ExplosionPlay();
    EXPECT_FLOAT_EQ(m->ExplosionSource->time(), 0.0f);
}

TEST_F(Sound, MissingSourcesMakeTheCallsDoNothing) {
    auto* m = h.make("Bare")->addComponent<SoundManager>();
    m->BgPlay(true);
    m->WinPlay(false);
    m->FailPlay(true);
    m->ButtonPlay();
    m->ExplosionPlay();
    EXPECT_FALSE(m->BgSource);
    // An unwired source is a permitted setup, so the calls must not log an error either.
    for (auto& l : h.log().lines()) EXPECT_NE(l.level, log::Level::Error) << l.text;
}

TEST_F(Sound, ScenesCanNameTheComponentsAndWireTheManagersCalls) {
    registerSoundComponents();
    for (const char* type :
         {"SoundManager", "WinSound", "menuSound", "AudioSource", "AudioListener"})
        EXPECT_TRUE(registry::has(type)) << type;
    SoundManager* m = manager();
    // Arguments travel as text: an empty string for a call without parameters, "true" or "false"
    // for a bool.
    EXPECT_TRUE(registry::callMethod(m->gameObject(), "SoundManager", "ButtonPlay", ""));
    EXPECT_TRUE(m->ButtonSource->isPlaying());
    EXPECT_TRUE(registry::callMethod(m->gameObject(), "SoundManager", "BgPlay", "true"));
    EXPECT_TRUE(m->BgSource->isPlaying());
    EXPECT_TRUE(registry::callMethod(m->gameObject(), "SoundManager", "BgPlay", "false"));
    EXPECT_FALSE(m->BgSource->isPlaying());
}

TEST_F(Sound, TheWinScreenPlaysTheJingleAgainAfterFourSecondsWhileShown) {
    SoundManager* m = manager();
    GameObject* screen = h.make("WinScreen");
    screen->setActive(false);
    // Added while the screen is inactive, so that showing the screen is what starts the jingle.
    screen->addComponent<WinSound>();
    screen->setActive(true);
    AudioSource* jingle = m->LvlWinSource.get();
    EXPECT_TRUE(jingle->isPlaying());
    h.seconds(1.5);
    EXPECT_FALSE(jingle->isPlaying());
    // 1.5 + 2.6 = 4.1 s since the screen was shown: the second start at 4 s is 0.1 s old and the 1
    // s jingle is still sounding.
    h.seconds(2.6);  // past 4 s: once more
    EXPECT_TRUE(jingle->isPlaying());
    screen->setActive(false);
    EXPECT_FALSE(jingle->isPlaying());

    // Closed before the second start: the jingle stays off.
    screen->setActive(true);
    h.seconds(1.5);
    screen->setActive(false);
    h.seconds(4.0);
    EXPECT_FALSE(jingle->isPlaying());

    // Sound status turned off meanwhile: no second start.
    screen->setActive(true);
    C_API::SetSoundStatus(0);
    // A second start at 4 s would still be heard at 4.5 s, so silence here means that it did not
    // happen.
    h.seconds(4.5);
    EXPECT_FALSE(jingle->isPlaying());
}

TEST_F(Sound, TheMenuStartsTheMusicAndLeavesItPlaying) {
    SoundManager* m = manager();
    GameObject* menu = h.make("Menu");
    menu->addComponent<menuSound>();
    // No frame has run yet: adding the component to an active object is enough to start the music.
    EXPECT_TRUE(m->BgSource->isPlaying());
    menu->setActive(false);
    h.seconds(0.2);
    EXPECT_TRUE(m->BgSource->isPlaying());
    menu->setActive(true);  // shown again: the music goes on, not restarted
    EXPECT_GT(m->BgSource->time(), 0.15f);
}

TEST_F(Sound, WithoutAManagerTheComponentsDoNothing) {
    GameObject* o = h.make("Screens");
    o->addComponent<WinSound>();
    o->addComponent<menuSound>();
    // Long enough to pass the win screen's second start at 4 s, so the delayed call also meets the
    // missing manager.
    h.seconds(4.5);
    o->setActive(false);
    EXPECT_EQ(SoundManager::Instance, nullptr);
}

// ---- the factory ------------------------------------------------------------------------------

TEST_F(Sound, FactoryDistancesChooseStereoOrPositional) {
    struct Case {
        float minD, maxD, blend;
    };
    // Only 0 and 0 gives plain stereo. The last case shows that a minimum of 0 with a real maximum
    // is still positional.
    for (Case c : {Case{0, 0, 0.0f}, Case{5, 50, 1.0f}, Case{0, 50, 1.0f}}) {
        AudioSource* s = C_AudioSource::NewAudioSource(nullptr, "S", c.minD, c.maxD, 0.7f,
                                                       test::toneClip(1.0f), true, true, false);
        EXPECT_FLOAT_EQ(s->spatialBlend, c.blend) << c.minD << ", " << c.maxD;
        EXPECT_FLOAT_EQ(s->minDistance, c.minD);
        EXPECT_FLOAT_EQ(s->maxDistance, c.maxD);
        EXPECT_FLOAT_EQ(s->volume, 0.7f);
        EXPECT_FLOAT_EQ(s->dopplerLevel, 0.5f);
        EXPECT_TRUE(s->loop);
        EXPECT_TRUE(s->playOnAwake);
        EXPECT_TRUE(s->isPlaying());
    }
    // The second of the three flags decides whether the source starts at once; here it is off.
    AudioSource* later = C_AudioSource::NewAudioSource(nullptr, "Later", 5, 50, 1,
                                                       test::toneClip(1.0f), false, false, false);
    EXPECT_FALSE(later->playOnAwake);
    EXPECT_FALSE(later->isPlaying());
}

TEST_F(Sound, FactorySourcesOfOneOwnerShareOneGroup) {
    GameObject* car = h.make("Car");
    car->transform().setPosition({10, 2, 30});
    car->transform().setEulerAngles({0, 90, 0});
    AudioSource* engine = C_AudioSource::NewAudioSource(car, "engine_loop", 5, 50, 0,
                                                        test::toneClip(1.0f), true, true, false);
    AudioSource* wind = C_AudioSource::NewAudioSource(car, "wind_loop", 5, 50, 0,
                                                      test::toneClip(1.0f), true, true, false);
    ASSERT_EQ(car->transform().childCount(), 1u);
    // The first call makes this group under the owner and the second reuses it, hence one child of
    // the car with two sources inside.
    Transform* group = car->transform().child(0);
    EXPECT_EQ(group->gameObject().name(), "All Audio Sources");
    ASSERT_EQ(group->childCount(), 2u);
    EXPECT_EQ(&engine->transform(), group->child(0));
    EXPECT_EQ(&wind->transform(), group->child(1));
    EXPECT_EQ(engine->gameObject().name(), "engine_loop");
    for (AudioSource* s : {engine, wind}) {
        EXPECT_NEAR(distance(s->transform().position(), Vec3{10, 2, 30}), 0.0f, 1e-4f);
        // The car's 90 degree yaw turns forward from +z to +x, so this shows that the sources take
        // the owner's rotation as well as its position.
        EXPECT_NEAR(s->transform().forward().x, 1.0f, 1e-4f);
    }
    // The sources follow their owner.
    car->transform().setPosition({0, 0, 100});
    EXPECT_NEAR(distance(wind->transform().position(), Vec3{0, 0, 100}), 0.0f, 1e-4f);
}

TEST_F(Sound, FactoryOneShotsDestroyThemselvesAfterTheirClip) {
    GameObject* car = h.make("Car");
    AudioSource* crash = C_AudioSource::NewAudioSource(car, "crash_1", 5, 50, 1,
                                                       test::toneClip(0.5f), false, true, true);
    // A Ref turns false once its object is destroyed, so it can be tested later, when the raw
    // crash and click pointers may no longer be used.
    Ref<GameObject> crashObject = &crash->gameObject();
    AudioSource* click = C_AudioSource::NewAudioSource(nullptr, "purchase_click", 0, 0, 1,
                                                       test::toneClip(0.2f), false, true, true);
    Ref<GameObject> clickObject = &click->gameObject();
    EXPECT_EQ(clickObject->transform().parent(), nullptr);
    EXPECT_NEAR(clickObject->transform().position().length(), 0.0f, 1e-6f);
    Ref<GameObject> silent =
        &C_AudioSource::NewAudioSource(nullptr, "nothing", 0, 0, 1, nullptr, false, true, true)
             ->gameObject();
    h.frames(1);
    EXPECT_FALSE(silent) << "a clipless one-shot goes at once";
    EXPECT_TRUE(clickObject);
    // With the frame above this makes 0.26 s: past the 0.2 s click but inside the 0.5 s crash. The
    // next wait reaches 0.56 s and ends the crash too.
    h.seconds(0.25);
    EXPECT_FALSE(clickObject);
    EXPECT_TRUE(crashObject);
    h.seconds(0.3);
    EXPECT_FALSE(crashObject);
    // The group stays for the next sound.
    ASSERT_EQ(car->transform().childCount(), 1u);
    EXPECT_EQ(car->transform().child(0)->childCount(), 0u);
}
