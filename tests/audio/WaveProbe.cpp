// audio_wave_probe: plays one synthesised sound on the sound device for half a second of real
// time and closes it. Run with ALSOFT_DRIVERS=wave and an ALSOFT_CONF naming the output file.
// Exit 0 when it played on a device, 3 when no real device could be opened.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "presentation/GameSounds.h"

int main() {
    using namespace wf;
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
            auto* source = GameObject::create("Probe")->addComponent<AudioSource>();
            source->clip = presentation::synthesizeGameSound("level_won");
            source->play();
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
            while (std::chrono::steady_clock::now() < until) {
                engine.frame(1.0 / 60.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        }
        engine.removeSystem(&audio);
    }
    return rc;
}
