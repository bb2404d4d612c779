#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "AudioTestUtil.h"
#include "Harness.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "presentation/GameSounds.h"

using namespace wf;

namespace {

int infoLinesMentioning(const log::Capture& c, const std::string& word) {
    int n = 0;
    for (auto& l : c.lines())
        if (l.level == log::Level::Info && l.text.find(word) != std::string::npos) ++n;
    return n;
}

// Every error line, joined: empty when there were none.
std::string errors(const log::Capture& c) {
    std::string out;
    for (auto& l : c.lines())
        if (l.level == log::Level::Error) out += l.text + "\n";
    return out;
}

}  // namespace

TEST(AudioDevice, AMachineWithoutSoundRunsSilentOnTheNullOutput) {
    test::Harness h;
    AudioSystem audio(test::deviceOutput());
    if (audio.outputKind() == AudioSystem::OutputKind::Device)
        GTEST_SKIP() << "this machine has a sound device (" << audio.outputName() << ")";
    h.engine().addSystem(&audio);
    EXPECT_EQ(audio.outputKind(), AudioSystem::OutputKind::Silent);
    EXPECT_EQ(infoLinesMentioning(h.log(), "audio:"), 1);
    EXPECT_EQ(infoLinesMentioning(h.log(), "silent"), 1);
    EXPECT_EQ(errors(h.log()), "");
    EXPECT_GT(audio.voiceCount(), 0);
    // The game goes on: sources get voices and end on time.
    auto* s = h.make("S")->addComponent<AudioSource>();
    s->clip = test::toneClip(0.2f);
    s->play();
    h.frames(1);
    EXPECT_TRUE(audio.hasVoice(*s));
    h.seconds(0.25);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(audio.hasVoice(*s));
    EXPECT_EQ(audio.voicesInUse(), 0);
    h.engine().removeSystem(&audio);
}

TEST(AudioDevice, ADeviceThatWillNotOpenFallsBackToASilentOutput) {
    test::Harness h;
    AudioSystem audio(test::deviceOutput(64, "Wreckfield No Such Device"));
    h.engine().addSystem(&audio);
    EXPECT_EQ(audio.outputKind(), AudioSystem::OutputKind::Silent);
    EXPECT_EQ(infoLinesMentioning(h.log(), "No Such Device"), 1);
    EXPECT_EQ(errors(h.log()), "");
    auto* s = h.make("S")->addComponent<AudioSource>();
    s->clip = test::toneClip(0.1f);
    s->loop = true;
    s->play();
    h.frames(3);
    EXPECT_TRUE(audio.hasVoice(*s));
    h.engine().removeSystem(&audio);
}

TEST(AudioDevice, EnginesComeAndGoOneAfterAnother) {
    for (int round = 0; round < 3; ++round) {
        test::Harness h;
        AudioSystem audio(test::deviceOutput());
        h.engine().addSystem(&audio);
        auto* s = h.make("S")->addComponent<AudioSource>();
        s->clip = presentation::synthesizeGameSound("button_click");
        s->play();
        h.frames(2);
        EXPECT_TRUE(audio.hasVoice(*s)) << "round " << round;
        EXPECT_EQ(errors(h.log()), "") << "round " << round;
        h.engine().removeSystem(&audio);
    }
}

// A pile-up: far more one-shots than voices, next to a looping engine and music.
TEST(AudioDevice, APileUpOfOneShotsNeverTakesTheLoopsVoices) {
    test::Harness h;
    constexpr int kVoices = 16;
    AudioSystem audio(test::deviceOutput(kVoices));
    h.engine().addSystem(&audio);
    ASSERT_EQ(audio.voiceCount(), kVoices);
    h.make("Main Camera")->addComponent<AudioListener>();

    auto* engine = h.make("Engine")->addComponent<AudioSource>();
    engine->clip = presentation::synthesizeGameSound("engine_loop");
    engine->loop = true;
    engine->spatialBlend = 1.0f;
    engine->minDistance = 5.0f;
    engine->maxDistance = 50.0f;
    engine->volume = 0.0f;  // silent for now, still keeps its voice
    engine->transform().setPosition({0, 0, 40});
    engine->play();
    auto* music = h.make("Music")->addComponent<AudioSource>();
    music->clip = presentation::synthesizeGameSound("music_menu");
    music->loop = true;
    music->play();
    h.frames(1);

    // Each crash its own clip: copies of one clip are capped on their own (below).
    auto crash = presentation::synthesizeGameSound("crash_1");
    auto another = [&] {
        return AudioClip::fromSamples("crash", 1, crash->sampleRate(), crash->samples());
    };
    std::vector<AudioSource*> shots;
    for (int i = 0; i < 200; ++i) {
        auto* s = h.make("Crash")->addComponent<AudioSource>();
        s->clip = another();
        s->spatialBlend = 1.0f;
        s->minDistance = 5.0f;
        s->maxDistance = 50.0f;
        s->transform().setPosition({0, 0, 5.0f + 0.2f * i});  // later ones farther away
        s->play();
        shots.push_back(s);
    }
    h.frames(2);
    EXPECT_EQ(errors(h.log()), "");
    EXPECT_EQ(audio.voicesInUse(), kVoices);
    EXPECT_TRUE(audio.hasVoice(*engine));
    EXPECT_TRUE(audio.hasVoice(*music));
    // The voices left go to the loudest (nearest) crashes; every crash plays on in state.
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(shots[i]->isPlaying()) << i;
        EXPECT_EQ(audio.hasVoice(*shots[i]), i < kVoices - 2) << i;
    }
    // A loud crash arriving late takes over the quietest voice.
    auto* late = h.make("Late")->addComponent<AudioSource>();
    late->clip = another();
    late->play();
    h.frames(1);
    EXPECT_TRUE(audio.hasVoice(*late));
    EXPECT_FALSE(audio.hasVoice(*shots[kVoices - 3]));
    EXPECT_TRUE(audio.hasVoice(*shots[0]));

    // When the crashes end, their voices come back and only the loops hold one.
    h.seconds(crash->length() + 0.1);
    EXPECT_EQ(audio.voicesInUse(), 2);
    // Destroying a source frees its voice at once.
    GameObject::destroy(&music->gameObject());
    h.frames(1);
    EXPECT_EQ(audio.voicesInUse(), 1);
    h.engine().removeSystem(&audio);
}

// A crash for every contact of a pile-up: one clip many times over. Its newest copies play (the
// louder of those that start together), older ones play on in state without taking a voice
// back, and other sounds are untouched.
TEST(AudioDevice, OneClipPlaysAtMostTwiceAtOnceNewestFirst) {
    test::Harness h{test::frameTime(0.02)};
    AudioSystem audio(test::deviceOutput(16));
    h.engine().addSystem(&audio);
    h.make("Main Camera")->addComponent<AudioListener>();
    auto crash = test::toneClip(2.0f, "crash");
    auto shot = [&](float distance) {
        auto* s = h.make("Crash")->addComponent<AudioSource>();
        s->clip = crash;
        s->spatialBlend = 1.0f;
        s->minDistance = 5.0f;
        s->maxDistance = 50.0f;
        s->transform().setPosition({0, 0, distance});
        s->play();
        return s;
    };
    std::vector<AudioSource*> shots;
    for (int i = 0; i < 5; ++i) {
        shots.push_back(shot(5.0f));
        h.frames(1);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(shots[i]->isPlaying()) << i;
        EXPECT_EQ(audio.hasVoice(*shots[i]), i >= 3) << i;
    }
    // Started together: the nearer two.
    AudioSource* far = shot(40.0f);
    AudioSource* nearer = shot(6.0f);
    AudioSource* nearest = shot(5.0f);
    h.frames(2);
    EXPECT_TRUE(audio.hasVoice(*nearest));
    EXPECT_TRUE(audio.hasVoice(*nearer));
    EXPECT_FALSE(audio.hasVoice(*far));
    EXPECT_FALSE(audio.hasVoice(*shots[4]));
    auto* click = h.make("Click")->addComponent<AudioSource>();
    click->clip = test::toneClip(0.5f, "click");
    click->play();
    h.frames(1);
    EXPECT_TRUE(audio.hasVoice(*click));
    EXPECT_EQ(audio.voicesInUse(), 3);
    h.engine().removeSystem(&audio);
}

TEST(AudioDevice, ListenerPauseReleasesVoicesAndResumesWhereItWas) {
    test::Harness h;
    AudioSystem audio(test::deviceOutput());
    h.engine().addSystem(&audio);
    auto* s = h.make("S")->addComponent<AudioSource>();
    s->clip = test::toneClip(1.0f);
    auto* label = h.make("Label")->addComponent<AudioSource>();
    label->clip = test::toneClip(1.0f);
    label->ignoreListenerPause = true;
    s->play();
    label->play();
    h.frames(1);
    AudioListener::setPause(true);
    h.frames(1);
    EXPECT_FALSE(audio.hasVoice(*s));
    EXPECT_TRUE(audio.hasVoice(*label));
    AudioListener::setPause(false);
    h.frames(1);
    EXPECT_TRUE(audio.hasVoice(*s));
    h.engine().removeSystem(&audio);
}

// Runs the wave probe in `mode` through OpenAL Soft's wave writer (the backend is chosen once per
// process, so in a process of its own) and reads back what the mixer wrote. Null, and the test
// skipped, when the wave backend cannot be opened here.
std::shared_ptr<AudioClip> captureProbe(const std::string& mode) {
    test::TempDir dir("wf-audio-wave");
    std::string wav = (dir.path() / "out.wav").string();
    std::string conf = (dir.path() / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\nchannels = stereo\nfrequency = 44100\n[wave]\nfile = " << wav
                        << "\n";
    std::string cmd = "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf + "' '" WF_AUDIO_WAVE_PROBE "' " +
                      mode + " 2>'" + (dir.path() / "probe.log").string() + "'";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) return nullptr;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(wav, std::ios::binary);
    EXPECT_TRUE(in) << "no wave file written";
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string err;
    auto clip = AudioClip::decode("out", reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size(), &err);
    EXPECT_TRUE(clip) << err;
    return clip;
}

#define CAPTURE_OR_SKIP(var, mode)                                                       \
    auto var = captureProbe(mode);                                                       \
    if (!var && !HasFailure()) GTEST_SKIP() << "the wave backend cannot be opened here"; \
    ASSERT_TRUE(var)

// OpenAL Soft's wave writer proves a played clip reaches the mixer as real samples.
TEST(AudioDevice, APlayedClipIsWrittenToTheWaveOutput) {
    CAPTURE_OR_SKIP(clip, "jingle");
    ASSERT_GT(clip->frames(), 11025u);  // at least a quarter second
    int peak = 0, loud = 0;
    for (int16_t v : clip->samples()) {
        peak = std::max(peak, std::abs(int(v)));
        loud += std::abs(int(v)) > 2000;
    }
    EXPECT_GT(peak, 8000);
    EXPECT_GT(loud, 1000);
}

// Music, an engine and two dozen full-scale one-shots close to the listener add up to many
// times full scale; the mix must turn itself down before any of it reaches the output.
TEST(AudioDevice, ManyLoudSourcesNeverReachFullScale) {
    CAPTURE_OR_SKIP(clip, "pileup");
    int peak = 0, atFullScale = 0;
    for (int16_t v : clip->samples()) {
        peak = std::max(peak, std::abs(int(v)));
        atFullScale += std::abs(int(v)) >= 32767;
    }
    EXPECT_EQ(atFullScale, 0) << "peak " << peak;
    EXPECT_GT(peak, 32767 / 4) << "limited, not silenced";
}

// A loop's seam must pass through the device as any other sample does: a voice restarted, a
// position set again or a gain jump would show as a step no sine of this pitch can make.
TEST(AudioDevice, ALoopingClipJoinsWithoutAClick) {
    CAPTURE_OR_SKIP(clip, "loop");
    const auto& s = clip->samples();
    size_t first = 0, last = s.size();
    while (first < s.size() && std::abs(s[first]) < 100) ++first;
    while (last > first && std::abs(s[last - 1]) < 100) --last;
    // Past the start and before the stop, each of which may step.
    first += 2 * 4410;
    last = last > 2 * 4410 ? last - 2 * 4410 : 0;
    ASSERT_GT(last, first + 2 * 22050) << "less than half a second of tone";
    int peak = 0, step = 0;
    for (size_t i = first; i < last; ++i) peak = std::max(peak, std::abs(int(s[i])));
    for (size_t i = first + 2; i < last; i += 2)  // stereo: each channel on its own
        step = std::max(step, std::abs(int(s[i]) - int(s[i - 2])));
    // A 441 Hz sine moves at most 2 pi 441 / 44100 of its peak from one sample to the next.
    double slope = 6.283185307179586 * 441.0 / 44100.0 * peak;
    EXPECT_GT(peak, 4000);
    EXPECT_LT(step, 1.25 * slope) << "peak " << peak;
}
