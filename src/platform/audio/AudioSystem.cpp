#include "platform/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioRegistry.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixDynamics.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Registry.h"

namespace wf {
namespace {

constexpr int kSlots = 1 + AudioSource::kMaxOneShots;
constexpr float kMaxVelocity = 300.0f;  // a teleport must not howl through the doppler shift
// How far ahead the duck listens: long enough that a click does not pump the music.
constexpr double kKeySeconds = 0.25;
// Doppler can speed a voice up beyond its pitch; its look-ahead covers that much more.
constexpr double kDopplerMargin = 1.25;
// A one-shot heard more than this many times at once (a crash for every contact of a pile-up)
// reads as one smeared sound while every copy takes room in the mix: the newest copies play.
constexpr int kMaxCopiesOfAClip = 2;
// The looping effects (engine, wind, skid) are a bed under the one-shots, 4 dB down, so that a
// crash stands out of the drive and not only over it.
constexpr float kBedLevel = 0.63f;

// Before OpenAL starts in this process: with no sound output on the machine at all, ask for the
// null backend, so a build server does not fail to open ALSA and print its complaints. A user's
// own ALSOFT_DRIVERS always wins. Returns true when the null output was chosen here.
bool chooseDriversOnce() {
    static bool decided = false;
    static bool chose = false;
    if (decided) return chose;
    decided = true;
    if (std::getenv("ALSOFT_DRIVERS")) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (std::getenv("PULSE_SERVER")) return false;
    std::string runtime;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r)
        runtime = r;
    else
        runtime = "/run/user/" + std::to_string(::getuid());
    for (const char* sock : {"/pulse/native", "/pipewire-0"})
        if (fs::exists(runtime + sock, ec)) return false;
    if (fs::is_directory("/dev/snd", ec)) {
        for (auto& e : fs::directory_iterator("/dev/snd", ec)) {
            std::string n = e.path().filename().string();
            if (n.rfind("pcmC", 0) == 0 && !n.empty() && n.back() == 'p') return false;
        }
    }
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    chose = true;
    return true;
}

Vec3 toAl(Vec3 v) {
    return {v.x, v.y, -v.z};
}  // our z points forward, OpenAL's backward

Vec3 clampLength(Vec3 v, float max) {
    float len = v.length();
    return len > max ? v * (max / len) : v;
}

}  // namespace

struct AudioSystem::Impl final : audio::detail::VoiceOwner {
    struct Voice {
        ALuint id = 0;
        AudioSource* owner = nullptr;
        int slot = 0;
        uint32_t serial = 0;
        const AudioClip* clip = nullptr;
        bool looping = false;
        int priority = 128;
        float audibility = 0.0f;
        // What the mix stage needs: the gain before ducking and limiting, the distance's share
        // of it, the playback speed and the bus.
        float gain = 0.0f;
        float attenuation = 1.0f;
        float pitch = 1.0f;
        AudioBus bus = AudioBus::Effects;
        // Bound this frame; started by the mix stage once its gain is known.
        bool startPending = false;
        ALint startFrame = 0;
        // When the clip began, on the source's clock: the newest copies of a clip win.
        double startedAt = 0.0;
    };
    struct Buffer {
        std::weak_ptr<AudioClip> clip;
        ALuint id = 0;
    };

    Options options;
    OutputKind kind = OutputKind::None;
    std::string name;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<Voice> voices;
    std::vector<int> freeVoices;
    int inUse = 0;
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::vector<ALuint> retiredBuffers;
    bool reportedAlError = false;
    Vec3 listenerLast;
    bool listenerHasLast = false;
    MixDynamics dynamics;
    std::vector<VoiceAhead> levels;
    std::chrono::steady_clock::time_point lastMix{};
    double frameIntervals = 0.0;  // seconds between updates, the longest lately
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;

    void open();
    void close();
    void releaseVoices(AudioSource& s) override {
        for (int slot = 0; slot < kSlots; ++slot)
            if (s.voice[slot] >= 0) release(s.voice[slot]);
    }
    void release(int index) {
        Voice& v = voices[index];
        alSourceStop(v.id);
        alSourcei(v.id, AL_BUFFER, 0);
        if (v.owner) v.owner->voice[v.slot] = -1;
        v.owner = nullptr;
        v.clip = nullptr;
        v.startPending = false;
        freeVoices.push_back(index);
        --inUse;
    }
    int acquire(const AudioSource& s, int slot, float audibility);
    // False when the clip already plays kMaxCopiesOfAClip times, each newer than this copy (or
    // as new and louder); otherwise true, having stopped the least of them when there were that
    // many.
    bool makeRoomForCopy(const AudioClip* clip, double startedAt, float audibility);
    ALuint bufferFor(const std::shared_ptr<AudioClip>& clip);
    void sync(AudioSource& s, Vec3 listenerPos, Quat listenerInv, Vec3 listenerVel, float dt);
    void mix(double elapsedSeconds);
};

void AudioSystem::Impl::open() {
    bool choseNull = chooseDriversOnce();
    bool loopback = false;
    const char* want = options.deviceName.empty() ? nullptr : options.deviceName.c_str();
    device = alcOpenDevice(want);
    if (device) {
        const ALCchar* deviceName = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
        name = deviceName ? deviceName : "";
        kind = (name == "No Output") ? OutputKind::Silent : OutputKind::Device;
        if (kind == OutputKind::Silent)
            log::info(choseNull ? "audio: no sound device on this machine; the game runs silent "
                                  "(null output)"
                                : "audio: playing on the null output; the game runs silent");
        else
            log::info("audio: playing on '" + name + "'");
    } else {
        // Nothing to play on: a loopback device that is never rendered gives the same voices
        // and state without any output.
        std::string what = want ? "'" + options.deviceName + "'" : "the default sound device";
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            if (openLoopback) device = openLoopback(nullptr);
        }
        if (!device) {
            log::info("audio: cannot open " + what + "; the game runs silent without a device");
            kind = OutputKind::None;
            return;
        }
        loopback = true;
        name = "No Output";
        kind = OutputKind::Silent;
        log::info("audio: cannot open " + what + "; the game runs silent (null output)");
    }
    // A loopback device needs its format spelled out; a real one picks its own.
    ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_SHORT_SOFT,
                      ALC_FREQUENCY,
                      44100,
                      0};
    context = alcCreateContext(device, loopback ? attrs : nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        log::error("audio: cannot create a sound context; the game runs silent");
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        kind = OutputKind::None;
        name.clear();
        return;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListener3f(AL_POSITION, 0, 0, 0);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    ALfloat orientation[] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    alGetError();
    int want_voices = std::max(1, options.maxVoices);
    voices.reserve(want_voices);
    freeVoices.reserve(want_voices);
    for (int i = 0; i < want_voices; ++i) {
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        voices.push_back(Voice{.id = id});
    }
    for (int i = static_cast<int>(voices.size()) - 1; i >= 0; --i) freeVoices.push_back(i);
    buffers.reserve(64);
    levels.reserve(voices.size());
    // Every frame's gains and starts reach the mixer together, so a loud start never plays a
    // moment before the limiter has made room for it.
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        deferUpdates =
            reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        processUpdates =
            reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    alListenerf(AL_GAIN, 1.0f);
    alGetError();
}

void AudioSystem::Impl::close() {
    if (!device) return;
    for (auto* s : audio::detail::sources()) releaseVoices(*s);
    for (auto& v : voices) alDeleteSources(1, &v.id);
    voices.clear();
    freeVoices.clear();
    for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.id);
    buffers.clear();
    if (!retiredBuffers.empty())
        alDeleteBuffers(static_cast<ALsizei>(retiredBuffers.size()), retiredBuffers.data());
    retiredBuffers.clear();
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

ALuint AudioSystem::Impl::bufferFor(const std::shared_ptr<AudioClip>& clip) {
    auto it = buffers.find(clip.get());
    if (it != buffers.end()) {
        if (!it->second.clip.expired() && it->second.clip.lock() == clip) return it->second.id;
        // Another clip now lives at a freed clip's address. The old buffer may still sit on a
        // voice until that voice is rebound, so it is only deleted with the device.
        retiredBuffers.push_back(it->second.id);
        buffers.erase(it);
    }
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    ALenum fmt = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const auto& pcm = clip->samples();
    alBufferData(id, fmt, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 clip->sampleRate());
    if (alGetError() != AL_NO_ERROR) {
        log::error("audio: cannot upload clip '" + clip->name() + "' to the sound device");
        alDeleteBuffers(1, &id);
        return 0;
    }
    buffers.emplace(clip.get(), Buffer{clip, id});
    return id;
}

int AudioSystem::Impl::acquire(const AudioSource& s, int slot, float audibility) {
    if (!freeVoices.empty()) {
        int i = freeVoices.back();
        freeVoices.pop_back();
        ++inUse;
        return i;
    }
    bool wantsLoop = slot == 0 && s.loop;
    int best = -1;
    for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
        const Voice& v = voices[i];
        if (!v.owner || v.looping) continue;  // loops (engines, music) keep their voices
        if (v.priority < s.priority) continue;
        if (!wantsLoop && v.priority == s.priority && v.audibility >= audibility) continue;
        if (best < 0 || v.priority > voices[best].priority ||
            (v.priority == voices[best].priority && v.audibility < voices[best].audibility))
            best = i;
    }
    if (best < 0) return -1;
    release(best);
    freeVoices.pop_back();
    ++inUse;
    return best;
}

bool AudioSystem::Impl::makeRoomForCopy(const AudioClip* clip, double startedAt, float audibility) {
    // Copies that started within a millisecond count as together; then the louder wins.
    auto before = [](double t1, float a1, double t2, float a2) {
        return t1 < t2 - 1e-3 || (t1 <= t2 + 1e-3 && a1 < a2);
    };
    int copies = 0, least = -1;
    for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
        const Voice& v = voices[i];
        if (!v.owner || v.looping || v.clip != clip) continue;
        ++copies;
        if (least < 0 ||
            before(v.startedAt, v.audibility, voices[least].startedAt, voices[least].audibility))
            least = i;
    }
    if (copies < kMaxCopiesOfAClip) return true;
    const Voice& l = voices[least];
    if (!before(l.startedAt, l.audibility, startedAt, audibility)) return false;
    release(least);
    return true;
}

void AudioSystem::Impl::sync(AudioSource& s, Vec3 lp, Quat linv, Vec3 lvel, float dt) {
    bool busy = s.isPlaying();
    for (int slot = 0; slot < kSlots && !busy; ++slot)
        busy = s.voice[slot] >= 0 || (slot > 0 && s.oneShots()[slot - 1].active);
    if (!busy) {
        s.hasLastPosition = false;
        return;
    }
    const auto& L = audio::detail::listener();
    Vec3 pos = s.transform().position();
    Vec3 vel = (s.hasLastPosition && dt > 0.0f) ? (pos - s.lastPosition) * (1.0f / dt) : Vec3{};
    s.lastPosition = pos;
    s.hasLastPosition = true;

    bool held = L.paused && !s.ignoreListenerPause;
    float blend = std::clamp(std::isfinite(s.spatialBlend) ? s.spatialBlend : 0.0f, 0.0f, 1.0f);
    Vec3 rel = linv * (pos - lp);
    float minD = std::max(0.0f, std::isfinite(s.minDistance) ? s.minDistance : 1.0f);
    float maxD = std::max(minD, std::isfinite(s.maxDistance) ? s.maxDistance : minD);
    float dist = rel.length();
    float att = 1.0f;
    if (blend > 0.0f && minD > 0.0f && dist > minD) att = minD / std::min(dist, maxD);
    att = 1.0f + (att - 1.0f) * blend;
    float baseGain = AudioMixer::sourceGain(s);
    float alPitch = std::clamp(std::isfinite(s.pitch) ? s.pitch : 1.0f, 0.01f, 10.0f);
    Vec3 alPos = toAl(rel * blend);
    float doppler = std::isfinite(s.dopplerLevel) ? std::clamp(s.dopplerLevel, 0.0f, 5.0f) : 0.0f;
    Vec3 alVel = toAl(linv * clampLength(vel - lvel, kMaxVelocity) * (doppler * blend));

    for (int slot = 0; slot < kSlots; ++slot) {
        const std::shared_ptr<AudioClip>* clip = nullptr;
        uint32_t serial = 0;
        float scale = 1.0f;
        double position = 0.0;
        bool wanted = false;
        if (slot == 0) {
            wanted = s.isPlaying();
            clip = &s.clip;
            serial = s.playSerial();
            position = wanted ? s.rawPosition() : 0.0;
        } else {
            const auto& shot = s.oneShots()[slot - 1];
            wanted = shot.active && s.oneShotPosition(slot - 1) < shot.clip->length();
            clip = &shot.clip;
            serial = shot.serial;
            scale = shot.volumeScale;
            position = wanted ? s.oneShotPosition(slot - 1) : 0.0;
        }
        wanted = wanted && !held;
        int vi = s.voice[slot];
        if (!wanted) {
            if (vi >= 0) release(vi);
            continue;
        }
        float gain = std::clamp(baseGain * scale, 0.0f, 1.0f);
        const bool loops = slot == 0 && s.loop;
        const double startedAt =
            (s.ignoreListenerPause ? time::unscaledTime() : audio::detail::pausableClock()) -
            position;
        if (vi < 0 && !loops && !makeRoomForCopy(clip->get(), startedAt, gain * att)) continue;
        if (vi < 0) {
            vi = acquire(s, slot, gain * att);
            if (vi < 0) continue;  // plays on silently; retried next frame
            s.voice[slot] = vi;
            Voice& v = voices[vi];
            v.owner = &s;
            v.slot = slot;
            v.serial = serial - 1;  // forces the bind below
            v.startedAt = startedAt;
        }
        Voice& v = voices[vi];
        v.looping = slot == 0 && s.loop;
        v.priority = s.priority;
        v.audibility = gain * att;
        if (v.serial != serial || v.clip != clip->get()) {
            alSourceStop(v.id);
            alSourcei(v.id, AL_BUFFER, 0);
            ALuint buffer = bufferFor(*clip);
            if (!buffer) {
                release(vi);
                continue;
            }
            alSourcei(v.id, AL_BUFFER, static_cast<ALint>(buffer));
            double len = (*clip)->length();
            if (v.looping && len > 0.0) position = std::fmod(position, len);
            auto frame = std::clamp<ALint>(static_cast<ALint>(position * (*clip)->sampleRate()), 0,
                                           static_cast<ALint>((*clip)->frames()));
            alSourcei(v.id, AL_SAMPLE_OFFSET, frame);
            v.serial = serial;
            v.clip = clip->get();
            v.startPending = true;
            v.startFrame = frame;
        }
        v.gain = gain * (v.looping && s.bus == AudioBus::Effects ? kBedLevel : 1.0f);
        v.attenuation = att;
        v.pitch = alPitch;
        v.bus = s.bus;
        alSourcei(v.id, AL_LOOPING, v.looping ? AL_TRUE : AL_FALSE);
        alSourcef(v.id, AL_PITCH, alPitch);
        alSourcef(v.id, AL_ROLLOFF_FACTOR, blend > 0.0f && minD > 0.0f ? 1.0f : 0.0f);
        alSourcef(v.id, AL_REFERENCE_DISTANCE, std::max(minD, 0.001f));
        alSourcef(v.id, AL_MAX_DISTANCE, std::max(maxD, 0.001f));
        alSource3f(v.id, AL_POSITION, alPos.x, alPos.y, alPos.z);
        alSource3f(v.id, AL_VELOCITY, alVel.x, alVel.y, alVel.z);
    }
}

// The mix stage, after every source has been synced: what each voice is about to play sets the
// duck and the limiter, then every gain and every start goes to the mixer at once.
void AudioSystem::Impl::mix(double elapsed) {
    // The gains set now hold until the next frame's reach the device; look that far ahead,
    // and further when frames have lately come slowly.
    frameIntervals = std::max(elapsed, frameIntervals * 0.9);
    const double lookahead = std::clamp(1.5 * frameIntervals + 0.03, 0.06, 0.5);
    levels.clear();
    for (Voice& v : voices) {
        if (!v.owner || !v.clip) continue;
        ALint offset = v.startFrame;
        if (!v.startPending) alGetSourcei(v.id, AL_SAMPLE_OFFSET, &offset);
        const double from = std::max<ALint>(0, offset);
        const double speed = v.pitch * v.clip->sampleRate();  // clip frames a second
        const double slot = lookahead / VoiceAhead::kSlots * speed;
        const float g = v.gain * v.attenuation;
        VoiceAhead a;
        for (int k = 0; k < VoiceAhead::kSlots; ++k) {
            // Doppler may run the voice a little faster or slower than its pitch: each stretch
            // covers every frame it could reach.
            double first = from + k * slot / kDopplerMargin;
            double last = from + (k + 1) * slot * kDopplerMargin;
            a.peaks[k] = v.clip->peakAhead(static_cast<size_t>(first),
                                           static_cast<size_t>(last - first) + 1, v.looping) *
                         g;
        }
        a.rms =
            std::sqrt(v.clip->meanSquareAhead(
                static_cast<size_t>(from), static_cast<size_t>(kKeySeconds * speed), v.looping)) *
            g;
        a.role = (v.bus == AudioBus::Music || v.looping) ? VoiceAhead::Role::Ducked
                                                         : VoiceAhead::Role::Key;
        levels.push_back(a);
    }
    dynamics.update(levels, elapsed);
    if (deferUpdates) deferUpdates();
    for (Voice& v : voices) {
        if (!v.owner) continue;
        bool ducked = v.bus == AudioBus::Music || v.looping;
        alSourcef(v.id, AL_GAIN, v.gain * (ducked ? dynamics.duckGain() : 1.0f));
    }
    alListenerf(AL_GAIN, dynamics.limiterGain());
    for (Voice& v : voices) {
        if (!v.owner || !v.startPending) continue;
        alSourcePlay(v.id);
        v.startPending = false;
    }
    if (processUpdates) processUpdates();
}

// ---------------------------------------------------------------------------------------------

namespace {
AudioSystem* g_current = nullptr;
}

AudioSystem::AudioSystem(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    audio::detail::resetListener();
    audio::detail::resetMixer();
    audio::registerAssetLoader();
    audio::registerComponents();
    Engine* engine = Engine::instance();
    bool device = impl_->options.output == Options::Output::Device ||
                  (impl_->options.output == Options::Output::Auto && engine && !engine->headless());
    if (device) impl_->open();
    if (impl_->device) audio::detail::activeSystem() = impl_.get();
    g_current = this;
}

AudioSystem::~AudioSystem() {
    if (audio::detail::activeSystem() == impl_.get()) audio::detail::activeSystem() = nullptr;
    impl_->close();
    audio::detail::resetListener();
    audio::detail::resetMixer();
    if (g_current == this) g_current = nullptr;
}

AudioSystem* AudioSystem::current() {
    return g_current;
}

void AudioSystem::lateFrame() {
    // A source leaving the list hands its place to the last one, which is advanced next.
    auto& ticking = audio::detail::ticking();
    for (size_t i = 0; i < ticking.size();) {
        if (ticking[i]->advanceClock())
            ++i;
        else
            ticking[i]->stopTicking();
    }
    auto& list = audio::detail::sources();
    Impl& m = *impl_;
    if (!m.device) return;
    float dt = time::unscaledDeltaTime();
    Vec3 lp;
    Quat lq;
    Vec3 lvel;
    if (AudioListener* l = AudioListener::active()) {
        lp = l->transform().position();
        lq = l->transform().rotation();
        if (l->hasLastPosition && dt > 0.0f) lvel = (lp - l->lastPosition) * (1.0f / dt);
        l->lastPosition = lp;
        l->hasLastPosition = true;
    }
    Quat linv = lq.inverse();
    for (size_t i = 0; i < list.size(); ++i) m.sync(*list[i], lp, linv, lvel, dt);
    auto now = std::chrono::steady_clock::now();
    double elapsed = m.lastMix == std::chrono::steady_clock::time_point{}
                         ? 0.0
                         : std::chrono::duration<double>(now - m.lastMix).count();
    m.lastMix = now;
    m.mix(elapsed);
    if (!m.reportedAlError) {
        if (ALenum err = alGetError(); err != AL_NO_ERROR) {
            m.reportedAlError = true;
            log::error("audio: the sound device reported error " + std::to_string(err) +
                       "; playback may be incomplete");
        }
    }
}

AudioSystem::OutputKind AudioSystem::outputKind() const {
    return impl_->kind;
}
const std::string& AudioSystem::outputName() const {
    return impl_->name;
}
int AudioSystem::voiceCount() const {
    return static_cast<int>(impl_->voices.size());
}
int AudioSystem::voicesInUse() const {
    return impl_->inUse;
}
bool AudioSystem::hasVoice(const AudioSource& s) const {
    return impl_->device && s.voice[0] >= 0;
}
float AudioSystem::voiceGain(const AudioSource& s) const {
    if (!hasVoice(s)) return 0.0f;
    const Impl::Voice& v = impl_->voices[s.voice[0]];
    bool ducked = v.bus == AudioBus::Music || v.looping;
    return v.gain * (ducked ? impl_->dynamics.duckGain() : 1.0f);
}
float AudioSystem::duckGain() const {
    return impl_->dynamics.duckGain();
}
float AudioSystem::limiterGain() const {
    return impl_->dynamics.limiterGain();
}

namespace audio {
void registerComponents() {
    registry::add<AudioSource>();
    registry::add<AudioListener>();
}
}  // namespace audio

}  // namespace wf
