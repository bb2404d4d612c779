/*
 * Checks that sources keep correct playback state with no output device: when they end, where they
 * stand in the clip, and how pitch, looping, pausing and one-shots affect both. A shared fixture
 * registers an audio system with a headless engine, and the tests advance that engine by frames,
 * then compare elapsed engine time with the length worked out from clip and pitch. Tolerances sit
 * just above one or two 0.01 s frames. Listener volume and pause are static state, which
 * constructing an audio system resets.
 */
#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "Harness.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Time.h"

using namespace wf;

namespace {

// Headless engine (frames of 0.01 s) with the audio system as the game adds it: no device.
struct HeadlessAudio : ::testing::Test {
    test::Harness h{test::frameTime(0.01)};
    AudioSystem audio;
    HeadlessAudio() { h.engine().addSystem(&audio); }
    // Runs before the members are destroyed, so the engine lets go of the system while both still
    // exist.
    ~HeadlessAudio() override { h.engine().removeSystem(&audio); }

    AudioSource* source(float clipSeconds) {
        auto* s = h.make("Source")->addComponent<AudioSource>();
        s->clip = test::toneClip(clipSeconds);
        return s;
    }
    // Seconds until the source stops playing (or `limit`).
    double playTime(AudioSource* s, double limit = 10.0) {
        // Unscaled time is read before and after, so the result is engine time, not wall time. A
        // source that is already silent gives about 0.
        double start = time::unscaledTime();
        h.until([&] { return !s->isPlaying(); }, limit);
        return time::unscaledTime() - start;
    }
};

}  // namespace

TEST_F(HeadlessAudio, OpensNoDevice) {
    EXPECT_EQ(audio.outputKind(), AudioSystem::OutputKind::None);
    EXPECT_EQ(audio.voiceCount(), 0);
}

TEST_F(HeadlessAudio, AClipPlaysForItsLengthOverPitch) {
    struct Case {
        float seconds, pitch;
        double expect;
    };
    // Expected time is length / pitch: 0.5 / 2 = 0.25 s and 0.3 / 0.5 = 0.6 s.
    for (Case c : {Case{0.5f, 1.0f, 0.5}, Case{0.5f, 2.0f, 0.25}, Case{0.3f, 0.5f, 0.6}}) {
        AudioSource* s = source(c.seconds);
        s->pitch = c.pitch;
        s->play();
        EXPECT_TRUE(s->isPlaying());
        EXPECT_NEAR(playTime(s), c.expect, 0.011) << "length " << c.seconds << " pitch " << c.pitch;
        // A finished clip reads position 0, not its length.
        EXPECT_FLOAT_EQ(s->time(), 0.0f);
    }
}

TEST_F(HeadlessAudio, PitchChangedWhilePlayingCountsFromTheChange) {
    AudioSource* s = source(1.0f);
    s->play();
    h.seconds(0.5);
    s->pitch = 2.0f;  // the remaining half second now takes a quarter
    EXPECT_NEAR(playTime(s), 0.25, 0.021);
}

// A source that fell quiet for a while has its clock moved on again once it plays: a pitch
// change then still counts from the change, however it came back.
TEST_F(HeadlessAudio, ASourceBackFromSilenceFollowsItsPitchAgain) {
    struct Case {
        const char* name;
        void (*quiet)(AudioSource&);
        void (*back)(AudioSource&);
    };
    // The first case needs no action to fall quiet: 0.5 s plus the 1.0 s wait outlasts its 1.0 s
    // clip.
    const Case cases[] = {
        {"finished, played again", [](AudioSource&) {}, [](AudioSource& s) { s.play(); }},
        {"stopped, played again", [](AudioSource& s) { s.stop(); },
         [](AudioSource& s) { s.play(); }},
        {"paused, resumed", [](AudioSource& s) { s.pause(); }, [](AudioSource& s) { s.unPause(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* s = source(1.0f);
        s->playOneShot(test::toneClip(0.1f));
        s->play();
        h.seconds(0.5);
        c.quiet(*s);
        h.seconds(1.0);  // long enough for the clip and the one-shot to be over
        // Must be read before back() runs, because resuming ends the paused state. It decides
        // whether 0.5 s of clip is left or a full 1.0 s.
        const bool resumed = s->isPaused();
        c.back(*s);
        const double left = resumed ? 0.5 : 1.0;
        h.seconds(left / 2);
        s->pitch = 2.0f;  // the remaining half now takes a quarter of it
        // With 1.0 s left, 0.5 s plays at normal pitch and the other 0.5 s at double pitch takes
        // 0.25 s, which is left / 4.
        EXPECT_NEAR(playTime(s), left / 4, 0.021);
        GameObject::destroyImmediate(&s->gameObject());
    }
}

TEST_F(HeadlessAudio, LoopsPlayOnAndReportTheirPositionWithinTheClip) {
    AudioSource* s = source(0.4f);
    s->loop = true;
    s->play();
    h.seconds(1.0);
    EXPECT_TRUE(s->isPlaying());
    // 1.0 s into a 0.4 s loop is two full passes (0.8 s) plus 0.2 s.
    EXPECT_NEAR(s->time(), 0.2f, 0.02f);
    // Turning the loop off lets the current pass finish.
    s->loop = false;
    EXPECT_NEAR(playTime(s), 0.2, 0.021);
}

TEST_F(HeadlessAudio, PauseKeepsThePositionAndPlayRestarts) {
    AudioSource* s = source(1.0f);
    s->play();
    h.seconds(0.3);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    // Longer than the whole clip, so a position that kept moving during the pause would show.
    h.seconds(2.0);
    EXPECT_NEAR(s->time(), 0.3f, 0.011f);
    s->unPause();
    EXPECT_NEAR(playTime(s), 0.7, 0.021);

    s->play();
    h.seconds(0.5);
    s->play();  // from the start again
    EXPECT_NEAR(s->time(), 0.0f, 1e-4f);
    EXPECT_NEAR(playTime(s), 1.0, 0.011);
}

TEST_F(HeadlessAudio, ListenerPauseHoldsSourcesUnlessTheyIgnoreIt) {
    AudioSource* held = source(1.0f);
    AudioSource* free = source(1.0f);
    free->ignoreListenerPause = true;
    held->play();
    free->play();
    h.seconds(0.2);
    AudioListener::setPause(true);
    h.seconds(1.0);
    // A listener pause leaves isPlaying() true, unlike the source's own pause(). The free source
    // has run 1.2 s by now, past its 1.0 s clip.
    EXPECT_TRUE(held->isPlaying());
    EXPECT_NEAR(held->time(), 0.2f, 0.011f);
    EXPECT_FALSE(free->isPlaying());
    AudioListener::setPause(false);
    EXPECT_NEAR(playTime(held), 0.8, 0.021);
}

TEST_F(HeadlessAudio, EnableWithPlayOnAwakeStartsAndDisableStops) {
    GameObject* o = h.make("Engine");
    // Deactivated before the component is added, so nothing can start until the object is
    // activated below.
    o->setActive(false);
    auto* s = o->addComponent<AudioSource>();
    s->clip = test::toneClip(1.0f);
    s->play();  // inactive: refused
    EXPECT_FALSE(s->isPlaying());
    o->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    o->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->playOnAwake = false;
    o->setActive(true);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(HeadlessAudio, WithoutAClipNothingPlays) {
    auto* s = h.make("Silent")->addComponent<AudioSource>();
    s->play();
    EXPECT_FALSE(s->isPlaying());
    s->playOneShot(nullptr);
    EXPECT_EQ(s->oneShotsPlaying(), 0);
}

TEST_F(HeadlessAudio, OneShotsOverlapAndEndOnTheirOwn) {
    AudioSource* s = source(2.0f);
    s->loop = true;
    s->play();
    s->playOneShot(test::toneClip(0.2f));
    h.seconds(0.1);
    s->playOneShot(test::toneClip(0.2f));
    EXPECT_EQ(s->oneShotsPlaying(), 2);
    h.seconds(0.15);
    // At 0.25 s the first shot (0 to 0.2 s) is over, while the second (0.1 to 0.3 s) still sounds.
    EXPECT_EQ(s->oneShotsPlaying(), 1);
    h.seconds(0.1);
    EXPECT_EQ(s->oneShotsPlaying(), 0);
    EXPECT_TRUE(s->isPlaying());
    // A fifth overlapping shot replaces the oldest.
    for (int i = 0; i < AudioSource::kMaxOneShots + 1; ++i) s->playOneShot(test::toneClip(1.0f));
    EXPECT_EQ(s->oneShotsPlaying(), AudioSource::kMaxOneShots);
}

TEST_F(HeadlessAudio, ListenerVolumeIsClampedAndResetWithANewSystem) {
    AudioListener::setVolume(3.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    // Both values are moved off their defaults so that the reset by the next system is visible.
    AudioListener::setVolume(0.0f);
    AudioListener::setPause(true);
    h.engine().removeSystem(&audio);
    {
        AudioSystem next;
        EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
        EXPECT_FALSE(AudioListener::paused());
    }
    // Registered again so that the fixture's destructor removes a system the engine really holds.
    h.engine().addSystem(&audio);
}
