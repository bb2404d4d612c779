#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/Assets.h"
#include "presentation/GameSounds.h"

using namespace wf;

namespace {

std::vector<uint8_t> wavBytes(int format, int channels, int rate, int bits,
                              const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    tag("RIFF");
    put32(uint32_t(36 + data.size()));
    tag("WAVE");
    tag("LIST");  // an unknown chunk first: must be skipped
    put32(3);
    for (uint8_t b : {'a', 'b', 'c', '\0'}) out.push_back(b);
    tag("fmt ");
    put32(16);
    put16(uint16_t(format));
    put16(uint16_t(channels));
    put32(uint32_t(rate));
    put32(uint32_t(rate * channels * bits / 8));
    put16(uint16_t(channels * bits / 8));
    put16(uint16_t(bits));
    tag("data");
    put32(uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

TEST(AudioClip, WavRoundTripKeepsSamplesRateAndChannels) {
    std::vector<int16_t> pcm{0, 1000, -1000, 32767, -32768, 5, 7, -7};
    auto clip = AudioClip::fromSamples("tone", 2, 22050, pcm);
    ASSERT_TRUE(clip);
    std::vector<uint8_t> bytes = clip->encodeWav();
    std::string err;
    auto back = AudioClip::decode("back", bytes.data(), bytes.size(), &err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(back->channels(), 2);
    EXPECT_EQ(back->sampleRate(), 22050);
    EXPECT_EQ(back->frames(), 4u);
    EXPECT_EQ(back->samples(), pcm);
    EXPECT_FLOAT_EQ(back->length(), 4.0f / 22050.0f);
}

TEST(AudioClip, DecodesEveryPcmWidthAndFloatToSixteenBit) {
    struct Case {
        const char* what;
        int format, bits;
        std::vector<uint8_t> data;
        std::vector<int16_t> expect;
    };
    float half = 0.5f, over = 3.0f;
    std::vector<uint8_t> floats(8);
    std::memcpy(floats.data(), &half, 4);
    std::memcpy(floats.data() + 4, &over, 4);
    const Case cases[] = {
        {"8-bit", 1, 8, {128, 255, 0}, {0, 127 << 8, -32768}},
        {"24-bit", 1, 24, {0x00, 0x34, 0x12, 0x00, 0x00, 0x80}, {0x1234, -32768}},
        {"32-bit", 1, 32, {0, 0, 0x34, 0x12}, {0x1234}},
        {"float, clamped", 3, 32, floats, {16384, 32767}},
    };
    for (const auto& c : cases) {
        auto bytes = wavBytes(c.format, 1, 8000, c.bits, c.data);
        std::string err;
        auto clip = AudioClip::decode("x", bytes.data(), bytes.size(), &err);
        ASSERT_TRUE(clip) << c.what << ": " << err;
        EXPECT_EQ(clip->samples(), c.expect) << c.what;
    }
}

TEST(AudioClip, BadDataIsRefusedWithAReason) {
    auto good = wavBytes(1, 1, 8000, 16, {1, 0, 2, 0});
    std::vector<uint8_t> noData(good.begin(), good.begin() + 12 + 12 + 24);  // RIFF, LIST, fmt
    std::vector<uint8_t> shortFmt(good.begin(), good.begin() + 12 + 12 + 10);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"garbage", {'h', 'e', 'l', 'l', 'o', '!', '!', '!', 0, 0, 0, 0, 0}, "not a WAV"},
        {"broken ogg", {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8}, "OGG"},
        {"six channels", wavBytes(1, 6, 8000, 16, std::vector<uint8_t>(24)), "channels"},
        {"adpcm", wavBytes(2, 1, 8000, 4, {1, 2}), "unsupported"},
        {"rate zero", wavBytes(1, 1, 0, 16, {1, 0}), "sample rate"},
        {"no data chunk", noData, "no data"},
        {"cut format chunk", shortFmt, "WAV"},
    };
    for (const auto& c : cases) {
        std::string err;
        auto clip = AudioClip::decode("x", c.bytes.data(), c.bytes.size(), &err);
        EXPECT_FALSE(clip) << c.what;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    }
}

TEST(AudioClip, TruncatedDataKeepsWhatArrived) {
    auto bytes = wavBytes(1, 1, 8000, 16, {1, 0, 2, 0, 3, 0});
    bytes.resize(bytes.size() - 1);  // half of the last sample gone
    auto clip = AudioClip::decode("x", bytes.data(), bytes.size());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), (std::vector<int16_t>{1, 2}));
}

TEST(AudioClip, ResourcePathsPreferFilesThenBuiltInSounds) {
    test::TempDir dir("wf-audio-assets");
    std::filesystem::create_directories(dir.path() / "resources/Audio");
    auto custom = AudioClip::fromSamples("ignored", 1, 8000, std::vector<int16_t>(800, 100));
    ASSERT_TRUE(custom->writeWav((dir.path() / "resources/Audio/engine_loop.wav").string()));
    std::ofstream((dir.path() / "resources/Audio/explosion.ogg").string()) << "not a sound";

    test::HarnessOptions opts;
    opts.assetsDir = dir.str();
    test::Harness h(opts);
    assets::clear();
    assets::setRoot(dir.str());
    audio::registerAssetLoader();
    presentation::installGameSounds();

    auto fromFile = assets::load<AudioClip>("Audio/engine_loop");
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->name(), "engine_loop");
    EXPECT_EQ(fromFile->sampleRate(), 8000);
    EXPECT_FLOAT_EQ(fromFile->length(), 0.1f);

    // A broken file is reported and the built-in sound of that name stands in.
    auto broken = assets::load<AudioClip>("Audio/explosion");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->name(), "explosion");
    EXPECT_EQ(broken->sampleRate(), 44100);
    EXPECT_TRUE(h.log().containsError("explosion.ogg"));

    auto builtIn = assets::load<AudioClip>("Audio/crash_2");
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->name(), "crash_2");
    EXPECT_GT(builtIn->length(), 0.3f);

    EXPECT_FALSE(assets::load<AudioClip>("Audio/no_such_sound"));
    EXPECT_FALSE(assets::load<AudioClip>("Textures/engine_loop"));
    assets::clear();
}

// The limiter reads what a voice is about to play from these: a loop's loud start must show up
// in a look-ahead that runs past its end, a one-shot's end must read as silence, and no block
// may report less than its loudest sample.
TEST(AudioClip, LevelsAheadWrapRoundLoopsAndStopAtTheEndOfOneShots) {
    // Stereo, 1000 frames: a loud first block (one sample at -30000, on the right), quiet after.
    std::vector<int16_t> s(2000, 1000);
    s[2 * 10 + 1] = -30000;
    auto clip = AudioClip::fromSamples("levels", 2, 44100, std::move(s));
    ASSERT_TRUE(clip);
    const float loud = 30000.0f / 32767.0f, quiet = 1000.0f / 32767.0f;
    struct Case {
        size_t from, frames;
        bool loop;
        float peak;
    };
    const Case cases[] = {
        {0, 20, false, loud},      // the loud sample itself
        {300, 200, false, quiet},  // past the first block
        {900, 200, false, quiet},  // runs off the end of a one-shot
        {900, 200, true, loud},    // ...and round to the start of a loop
        {2005, 10, true, loud},    // a position past the end of a loop wraps
        {1500, 10, false, 0.0f},   // and of a one-shot is silence
        {300, 5000, true, loud},   // longer than the clip: all of it
        {0, 0, true, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(clip->peakAhead(c.from, c.frames, c.loop), c.peak, 1e-4)
            << c.from << "+" << c.frames << (c.loop ? " looping" : "");
    // Mean square: the quiet level throughout, silence past the end of a one-shot counting.
    EXPECT_NEAR(clip->meanSquareAhead(300, 512, true), quiet * quiet, 1e-6);
    EXPECT_NEAR(clip->meanSquareAhead(744, 512, false), quiet * quiet / 2, 1e-6);
    EXPECT_NEAR(clip->meanSquareAhead(0, 256, false), (511 * quiet * quiet + loud * loud) / 512,
                1e-6);
}

TEST(AudioClip, ADeferredClipKnowsItsLengthAndIsMadeOnceWhenFirstRead) {
    // What the render gives against the 800 frames promised: the clip keeps its promised
    // length.
    struct Case {
        size_t made;
        bool reported;
    } cases[] = {{800, false}, {480, true}, {1120, true}};
    for (const Case& c : cases) {
        test::Harness h;
        int renders = 0;
        auto clip = AudioClip::deferred("d", 1, 8000, 800, [&] {
            ++renders;
            return std::vector<float>(c.made, 0.5f);
        });
        ASSERT_TRUE(clip);
        EXPECT_FLOAT_EQ(clip->length(), 0.1f);
        EXPECT_FALSE(clip->hasSamples());
        EXPECT_EQ(renders, 0);
        // The level meters are a reader too.
        EXPECT_NEAR(clip->peakAhead(0, 10, false), 0.5f, 1e-3f) << c.made;
        EXPECT_NEAR(clip->peakAhead(768, 32, false), c.made >= 800 ? 0.5f : 0.0f, 1e-3f) << c.made;
        EXPECT_EQ(clip->samples().size(), 800u);
        EXPECT_TRUE(clip->hasSamples());
        EXPECT_EQ(clip->encodeWav().size(), 44u + 1600u);
        EXPECT_EQ(renders, 1);
        EXPECT_FLOAT_EQ(clip->length(), 0.1f);
        EXPECT_EQ(h.log().containsError("'d'"), c.reported) << c.made;
    }
}

// Built-in sounds a device will play are made while loading; with nothing to play them, only
// their length is there until something reads their samples.
TEST(AudioClip, BuiltInSoundsAreMadeWhileLoadingOnlyForADevice) {
    test::TempDir dir("wf-audio-builtin");
    for (auto output : {AudioSystemOptions::Output::None, AudioSystemOptions::Output::Device}) {
        test::HarnessOptions opts;
        opts.assetsDir = dir.str();
        test::Harness h(opts);
        AudioSystemOptions o;
        o.output = output;
        AudioSystem audio(o);
        assets::clear();
        assets::setRoot(dir.str());
        audio::registerAssetLoader();
        presentation::installGameSounds();
        auto clip = assets::load<AudioClip>("Audio/crash_2");
        ASSERT_TRUE(clip);
        bool device = audio.outputKind() != AudioSystem::OutputKind::None;
        EXPECT_EQ(device, output == AudioSystemOptions::Output::Device);
        EXPECT_EQ(clip->hasSamples(), device);
        EXPECT_NEAR(clip->length(), 0.9f, 1e-4f);
        assets::clear();
    }
}
