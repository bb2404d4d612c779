#include "game/flow/FlowServices.h"

#include "game/data/C_Settings.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

#if defined(WF_FLOW_WITH_ADS) && __has_include("ads/AdManager.h")
#include "ads/AdManager.h"
#define WF_FLOW_ADS 1
#endif

#if defined(WF_FLOW_WITH_PRESENTATION) && __has_include("presentation/SoundManager.h")
#include "presentation/C_AudioSource.h"
#include "presentation/SoundManager.h"
#define WF_FLOW_SOUND 1
#endif

namespace wf::flow {
namespace {

#ifdef WF_FLOW_ADS
// The ad layer grows its operations while the game is built; a missing one is skipped rather
// than breaking the build of the game flow.
void missing(const char* what) {
    static bool logged[4] = {};
    int i = what[0] == 'p' ? 0 : what[0] == 'a' ? 1 : what[0] == 't' ? 2 : 3;
    if (logged[i]) return;
    logged[i] = true;
    log::info(std::string("flow: the ad layer has no ") + what + " yet; the call is skipped");
}
template <typename M>
void forwardPage(M* m, PageType p, int lvl, int score) {
    if constexpr (requires { m->RunActions(p, lvl, score); })
        m->RunActions(p, lvl, score);
    else
        missing("page actions");
}
template <typename M>
void forwardAction(M* m, Actiontype a, int lvl, int score) {
    if constexpr (requires { m->RunActions(a, lvl, score); })
        m->RunActions(a, lvl, score);
    else
        missing("action rules");
}
template <typename M>
void forwardVideo(M* m, std::function<void(bool)> cb) {
    if constexpr (requires { m->ShowRewardVideoWithCallback(cb); })
        m->ShowRewardVideoWithCallback(std::move(cb));
    else
        missing("rewarded videos");
}
template <typename M>
void forwardToast(M* m, const std::string& t) {
    if constexpr (requires { m->ShowToast(t); })
        m->ShowToast(t);
    else
        missing("toasts");
}
template <typename M>
void forwardPrivacy(M* m) {
    if constexpr (requires { m->PrivayPolicyClick(); }) m->PrivayPolicyClick();
}
#endif

class DefaultAdPort final : public AdPort {
public:
#ifdef WF_FLOW_ADS
    bool available() override {
        return AdManager::instance != nullptr;
    }
    void runPage(PageType page, int lvlNo, int score) override {
        if (auto* m = AdManager::instance) forwardPage(m, page, lvlNo, score);
    }
    void runAction(Actiontype action, int lvlNo, int score) override {
        if (auto* m = AdManager::instance) forwardAction(m, action, lvlNo, score);
    }
    void showRewardVideoWithCallback(std::function<void(bool)> callback) override {
        if (auto* m = AdManager::instance) forwardVideo(m, std::move(callback));
    }
    void showToast(const std::string& text) override {
        if (auto* m = AdManager::instance) forwardToast(m, text);
    }
    void privacyPolicyClick() override {
        if (auto* m = AdManager::instance) forwardPrivacy(m);
    }
#else
    bool available() override {
        return false;
    }
    void runPage(PageType, int, int) override {}
    void runAction(Actiontype, int, int) override {}
    void showRewardVideoWithCallback(std::function<void(bool)>) override {}
    void showToast(const std::string&) override {}
    void privacyPolicyClick() override {}
#endif
};

DefaultAdPort& defaultPort() {
    static DefaultAdPort p;
    return p;
}
AdPort*& currentPort() {
    static AdPort* p = nullptr;
    return p;
}

}  // namespace

AdPort& ads() {
    AdPort* p = currentPort();
    return p ? *p : defaultPort();
}

void setAdPort(AdPort* port) {
    currentPort() = port;
}

void clickSound() {
#ifdef WF_FLOW_SOUND
    if (auto* s = SoundManager::Instance) s->ButtonPlay();
#endif
}

void explosionSound() {
#ifdef WF_FLOW_SOUND
    if (auto* s = SoundManager::Instance) s->ExplosionPlay();
#endif
}

std::shared_ptr<AudioClip> labelSlideClip() {
    C_Settings* s = C_Settings::Instance();
    return s ? s->labelSlideAudioClip : nullptr;
}

std::shared_ptr<AudioClip> countingPointsClip() {
    C_Settings* s = C_Settings::Instance();
    return s ? s->countingPointsAudioClip : nullptr;
}

AudioSource* newSound(GameObject* host, const std::shared_ptr<AudioClip>& clip,
                      const SoundOptions& opts) {
    if (!host || !clip) return nullptr;
#ifdef WF_FLOW_SOUND
    AudioSource* src =
        C_AudioSource::NewAudioSource(host, clip->name(), opts.minDistance, opts.maxDistance,
                                      opts.volume, clip, opts.loop, true, opts.destroyAfterPlay);
    if (src && opts.ignoreListener) {
        src->ignoreListenerPause = true;
        src->ignoreListenerVolume = true;
    }
    return src;
#else
    (void)opts;
    return nullptr;
#endif
}

}  // namespace wf::flow
