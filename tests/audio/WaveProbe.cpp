// audio_wave_probe [jingle|pileup|loop]: plays sounds on the sound device in real time and closes
// it. Run with ALSOFT_DRIVERS=wave and an ALSOFT_CONF naming the output file.
//   jingle  the level-won jingle, once (the default)
//   pileup  the music and an engine under two dozen full-scale one-shots, all near the listener
//   loop    a short looping tone of whole cycles, for a second
// Exit 0 when it played on a device, 3 when no real device could be opened, 2 for a bad mode.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "presentation/GameSounds.h"

namespace {

using namespace wf;

void run(Engine& engine, double seconds, const std::function<void(int)>& perFrame = {}) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int frame = 0; std::chrono::steady_clock::now() < until; ++frame) {
        if (perFrame) perFrame(frame);
        engine.frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

AudioSource* source(const char* name, std::shared_ptr<AudioClip> clip, Vec3 at = {}) {
    GameObject* o = GameObject::create(name);
    o->transform().setPosition(at);
    auto* s = o->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = std::move(clip);
    return s;
}

// Noise at full scale, every sample ±32767 or near it: the worst a clip can be.
std::shared_ptr<AudioClip> fullScaleBurst(int seed) {
    std::vector<int16_t> s(22050);
    uint32_t x = 2463534242u + seed;
    for (auto& v : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = (x & 1) ? 32767 : -32767;
    }
    return AudioClip::fromSamples("burst", 1, 44100, std::move(s));
}

void pileup(Engine& engine) {
    auto* music = source("Music", presentation::synthesizeGameSound("music_menu"));
    music->bus = AudioBus::Music;
    music->loop = true;
    music->play();
    auto* engineLoop = source("Engine", presentation::synthesizeGameSound("engine_loop"));
    engineLoop->loop = true;
    engineLoop->play();
    const char* loud[] = {"explosion", "crash_1", "crash_2", "crash_3"};
    run(engine, 1.6, [&](int frame) {
        // Two dozen one-shots, several in the same frame, some positional and close by.
        if (frame < 4 || frame % 5 != 0 || frame > 60) return;
        for (int k = 0; k < 2; ++k) {
            int n = frame + k;
            auto clip =
                n % 3 == 0 ? fullScaleBurst(n) : presentation::synthesizeGameSound(loud[n % 4]);
            auto* s = source("Shot", clip, Vec3{float(n % 5) - 2.0f, 0.0f, 1.0f});
            s->spatialBlend = n % 2 ? 1.0f : 0.0f;
            s->minDistance = 5.0f;
            s->maxDistance = 50.0f;
            s->play();
        }
    });
}

void loop(Engine& engine) {
    // 441 Hz is 100 samples a cycle; 22 cycles loop with no seam of their own.
    std::vector<int16_t> s(2200);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(std::lround(16000.0 * std::sin(6.283185307179586 * i / 100.0)));
    auto* tone = source("Tone", AudioClip::fromSamples("tone", 1, 44100, std::move(s)));
    tone->loop = true;
    tone->play();
    run(engine, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "jingle";
    if (std::strcmp(mode, "jingle") && std::strcmp(mode, "pileup") && std::strcmp(mode, "loop")) {
        std::fprintf(stderr, "probe: unknown mode %s\n", mode);
        return 2;
    }
    EngineConfig cfg;
    cfg.headless = true;
    Engine engine(cfg);
    int rc = 0;
    {
        AudioSystemOptions options;
        options.output = AudioSystemOptions::Output::Device;
        AudioSystem audio(options);
        engine.addSystem(&audio);
        if (audio.outputKind() != AudioSystem::OutputKind::Device) {
            std::fprintf(stderr, "probe: no device (%s)\n", audio.outputName().c_str());
            rc = 3;
        } else {
            GameObject::create("Main Camera")->addComponent<AudioListener>();
            if (!std::strcmp(mode, "pileup")) {
                pileup(engine);
            } else if (!std::strcmp(mode, "loop")) {
                loop(engine);
            } else {
                source("Probe", presentation::synthesizeGameSound("level_won"))->play();
                run(engine, 0.6);
            }
        }
        engine.removeSystem(&audio);
    }
    return rc;
}
