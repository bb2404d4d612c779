// The mix: bus volumes and the mute as a voice hears them, the settings page's volumes from the
// store and its steppers, and the duck and limiter on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioTestUtil.h"
#include "Harness.h"
#include "game/data/PrefKeys.h"
#include "game/flow/Settingspage.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixDynamics.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Text.h"
#include "presentation/C_AudioSource.h"
#include "presentation/SoundManager.h"

using namespace wf;

namespace {

// A tone too quiet to duck anything (the duck releases on the device's clock, not the test's).
std::shared_ptr<AudioClip> quietTone(const char* name) {
    std::vector<int16_t> s(4 * 44100);
    for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 50) % 2 ? 2000 : -2000;
    return AudioClip::fromSamples(name, 1, 44100, std::move(s));
}

// A sound device (the null output on a machine without sound) with a listener, so sources get
// voices and the gains they play at can be read.
struct Mix : ::testing::Test {
    test::Harness h{test::frameTime(0.01)};
    AudioSystem audio{test::deviceOutput()};
    Mix() {
        prefs::deleteAll();
        h.engine().addSystem(&audio);
        h.make("Main Camera")->addComponent<AudioListener>();
    }
    ~Mix() override {
        h.engine().removeSystem(&audio);
        prefs::deleteAll();
    }
    AudioSource* playing(const char* name, AudioBus bus, float volume, bool loop = false) {
        auto* s = h.make(name)->addComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = quietTone(name);
        s->bus = bus;
        s->loop = loop;
        s->volume = volume;
        s->play();
        return s;
    }
    // The music and jingle sources of a sound manager, as a scene authors them (on the effects
    // bus: the manager moves them).
    SoundManager* manager() {
        GameObject* o = h.make("SoundManager");
        auto* m = o->addComponent<SoundManager>();
        for (auto [field, name] : {std::pair{&SoundManager::BgSource, "Bg"},
                                   std::pair{&SoundManager::ButtonSource, "Click"}}) {
            auto* s = h.make(name, o)->addComponent<AudioSource>();
            s->playOnAwake = false;
            s->loop = field == &SoundManager::BgSource;
            s->volume = 0.5f;
            s->clip = quietTone(name);
            m->*field = s;
        }
        return m;
    }
};

}  // namespace

TEST_F(Mix, AVoicePlaysAtItsVolumeTimesItsBusAndTheListenerAndMuteSilencesEverything) {
    if (audio.voiceCount() == 0) GTEST_SKIP() << "no voices on this machine";
    struct Case {
        AudioBus bus;
        bool loop;
        float music, effects, listener;
        bool ignoresListener, muted;
        float expected;  // of a source at volume 0.8
    };
    const Case cases[] = {
        {AudioBus::Effects, false, 0.5f, 1.0f, 1.0f, false, false, 0.8f},
        {AudioBus::Music, true, 0.5f, 1.0f, 1.0f, false, false, 0.4f},
        {AudioBus::Music, false, 0.5f, 1.0f, 0.5f, false, false, 0.2f},
        // A looping effect is a bed under the one-shots.
        {AudioBus::Effects, true, 1.0f, 0.5f, 1.0f, false, false, 0.8f * 0.5f * 0.63f},
        // The result screen's counting ignores the listener volume, not its bus...
        {AudioBus::Effects, false, 1.0f, 0.25f, 0.0f, true, false, 0.2f},
        // ...nor the mute.
        {AudioBus::Effects, false, 1.0f, 1.0f, 1.0f, true, true, 0.0f},
        {AudioBus::Music, true, 1.0f, 1.0f, 1.0f, false, true, 0.0f},
    };
    for (const Case& c : cases) {
        AudioSource* s = playing("Tone", c.bus, 0.8f, c.loop);
        s->ignoreListenerVolume = c.ignoresListener;
        AudioMixer::setBusVolume(AudioBus::Music, c.music);
        AudioMixer::setBusVolume(AudioBus::Effects, c.effects);
        AudioListener::setVolume(c.listener);
        AudioMixer::setMuted(c.muted);
        h.frames(1);
        ASSERT_TRUE(audio.hasVoice(*s));
        EXPECT_NEAR(audio.voiceGain(*s), c.expected, 1e-5)
            << "bus " << int(c.bus) << " muted " << c.muted << " listener " << c.listener;
        GameObject::destroy(&s->gameObject());
        h.frames(1);
    }
}

TEST_F(Mix, BadVolumesAreRefusedOrClamped) {
    AudioMixer::setBusVolume(AudioBus::Music, 0.4f);
    AudioMixer::setBusVolume(AudioBus::Music, std::nanf(""));
    EXPECT_EQ(AudioMixer::busVolume(AudioBus::Music), 0.4f);
    AudioMixer::setBusVolume(AudioBus::Music, 7.0f);
    EXPECT_EQ(AudioMixer::busVolume(AudioBus::Music), 1.0f);
    AudioMixer::setBusVolume(AudioBus::Effects, -1.0f);
    EXPECT_EQ(AudioMixer::busVolume(AudioBus::Effects), 0.0f);
}

// A restart with the music turned down must not open with loud music: the stored volumes are in
// the mix before the manager's music starts, and the page's steppers change it while it plays.
TEST_F(Mix, StoredVolumesApplyAtStartAndTheSettingsStepsChangeThemLive) {
    if (audio.voiceCount() == 0) GTEST_SKIP() << "no voices on this machine";
    prefs::setInt(PrefKeys::MusicVolume, 30);
    prefs::setInt(PrefKeys::EffectsVolume, 70);
    Settingspage::applyStoredSettings();
    SoundManager* m = manager();
    m->BgPlay(true);
    h.frames(1);
    EXPECT_NEAR(audio.voiceGain(*m->BgSource), 0.5f * 0.3f, 1e-5) << "the music's first frame";

    GameObject* page = h.make("Settings");
    page->setActive(false);
    auto* settings = page->addComponent<Settingspage>();
    settings->Musiclabel = h.make("MusicCaption", page)->addComponent<ui::Text>();
    settings->Effectslabel = h.make("EffectsCaption", page)->addComponent<ui::Text>();
    page->setActive(true);
    EXPECT_EQ(settings->Musiclabel->text, "MUSIC 30%");
    EXPECT_EQ(settings->Effectslabel->text, "EFFECTS 70%");

    settings->Musicupclicked();
    h.frames(1);
    EXPECT_EQ(settings->Musiclabel->text, "MUSIC 40%");
    EXPECT_EQ(prefs::getInt(PrefKeys::MusicVolume), 40);
    EXPECT_NEAR(audio.voiceGain(*m->BgSource), 0.5f * 0.4f, 1e-5) << "live";

    // The ends hold; the click of each press plays on the effects bus.
    for (int i = 0; i < 12; ++i) settings->Effectsupclicked();
    EXPECT_EQ(prefs::getInt(PrefKeys::EffectsVolume), 100);
    for (int i = 0; i < 12; ++i) settings->Musicdownclicked();
    EXPECT_EQ(settings->Musiclabel->text, "MUSIC 0%");
    h.frames(1);
    EXPECT_EQ(audio.voiceGain(*m->BgSource), 0.0f);
    EXPECT_NEAR(audio.voiceGain(*m->ButtonSource), 0.5f, 1e-5);

    // Mute wins over every volume.
    settings->Musicupclicked();
    Settingspage::setMuted(true);
    h.frames(1);
    EXPECT_EQ(audio.voiceGain(*m->BgSource), 0.0f);
    EXPECT_EQ(audio.voiceGain(*m->ButtonSource), 0.0f);
}

TEST_F(Mix, AStoredVolumeOutOfRangePlaysAtTheNearestEndAndSaysSo) {
    struct Case {
        int stored;
        float applied;
    };
    for (const Case& c : {Case{-20, 0.0f}, Case{250, 1.0f}}) {
        log::Capture capture;
        prefs::setInt(PrefKeys::MusicVolume, c.stored);
        Settingspage::applyStoredSettings();
        EXPECT_EQ(AudioMixer::busVolume(AudioBus::Music), c.applied) << c.stored;
        bool said = false;
        for (auto& l : capture.lines())
            said |= l.level == log::Level::Error && l.text.find("MusicVolume") != std::string::npos;
        EXPECT_TRUE(said) << c.stored;
    }
    prefs::deleteKey(PrefKeys::MusicVolume);
    Settingspage::applyStoredSettings();
    EXPECT_EQ(AudioMixer::busVolume(AudioBus::Music), 1.0f) << "absent: full";
}

namespace {
using Role = VoiceAhead::Role;
}  // namespace

// A crash pushes the music and the engine down at once and lets them back over half a second; a
// click is too short to move them.
TEST(MixDynamics, LoudEffectsDuckTheBedsAndShortOnesDoNot) {
    MixDynamics d;
    std::vector<VoiceAhead> voices{VoiceAhead::steady(0.3f, 0.2f, Role::Ducked),
                                   VoiceAhead::steady(0.4f, 0.3f, Role::Ducked)};
    // A click: loud, but for 70 ms of the window.
    voices.push_back(VoiceAhead::steady(0.8f, 0.04f, Role::Key));
    d.update(voices, 0.016);
    EXPECT_EQ(d.duckGain(), 1.0f);
    voices.back() = VoiceAhead::steady(0.9f, 0.35f, Role::Key);  // a crash
    d.update(voices, 0.016);
    float ducked = d.duckGain();
    EXPECT_LT(ducked, 0.6f);
    EXPECT_GE(ducked, d.settings().duckFloor);
    voices.pop_back();
    d.update(voices, 0.016);
    EXPECT_GT(d.duckGain(), ducked);
    EXPECT_LT(d.duckGain(), 0.7f) << "back smoothly, not at once";
    for (int i = 0; i < 250; ++i) d.update(voices, 0.016);
    EXPECT_EQ(d.duckGain(), 1.0f);
}

// Whatever the voices add up to, the mix at the limiter's gain stays under the ceiling in every
// stretch of the look-ahead; peaks that come one after another are not turned down as if they
// came together; the gain climbs back once there is room.
TEST(MixDynamics, TheLimiterKeepsEveryStretchUnderTheCeiling) {
    MixDynamics d;
    const float ceiling = d.settings().ceiling;
    auto loudestStretch = [&](const std::vector<VoiceAhead>& v) {
        double most = 0;
        for (int k = 0; k < VoiceAhead::kSlots; ++k) {
            double sum = 0;
            for (auto& a : v) sum += a.peaks[k] * (a.role == Role::Ducked ? d.duckGain() : 1.0f);
            most = std::max(most, sum);
        }
        return most * d.limiterGain();
    };
    // Crashes one after another, each at full scale in its own stretch, over two beds.
    std::vector<VoiceAhead> voices{VoiceAhead::steady(0.5f, 0.2f, Role::Ducked),
                                   VoiceAhead::steady(0.3f, 0.2f, Role::Ducked)};
    for (int n = 0; n < VoiceAhead::kSlots; ++n) {
        VoiceAhead crash = VoiceAhead::steady(0.1f, 0.3f, Role::Key);
        crash.peaks[n] = 1.0f;
        voices.push_back(crash);
        d.update(voices, 0.016);
        EXPECT_LE(loudestStretch(voices), ceiling + 1e-5) << n + 1 << " crashes";
    }
    // Their peaks never meet: far less than 24 full-scale voices at once would take.
    EXPECT_GT(d.limiterGain(), 4.0f / VoiceAhead::kSlots);
    voices.assign({VoiceAhead::steady(0.4f, 0.1f, Role::Plain)});
    d.update(voices, 0.016);
    EXPECT_LT(d.limiterGain(), 0.5f) << "no jump back up";
    for (int i = 0; i < 200; ++i) d.update(voices, 0.016);
    EXPECT_EQ(d.limiterGain(), 1.0f);
    // Nothing that is not a number gets through.
    voices.assign({VoiceAhead::steady(std::nanf(""), std::nanf(""), Role::Key),
                   VoiceAhead::steady(2.0f, 0.1f, Role::Plain)});
    d.update(voices, 0.016);
    EXPECT_NEAR(d.limiterGain(), ceiling / 2.0f, 1e-5);
    EXPECT_FALSE(std::isnan(d.duckGain()));
}
