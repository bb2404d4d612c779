/*
 * Gives the game flow its way to ads and sounds without tying callers to the managers behind them.
 * Ad calls go through ads(), which returns the port set by setAdPort or else a default one that
 * forwards to AdManager. The sound helpers do nothing or return null when their manager, settings
 * or clip is absent.
 */
#include "game/flow/FlowServices.h"

#include "ads/AdManager.h"
#include "game/data/C_Settings.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "presentation/C_AudioSource.h"
#include "presentation/SoundManager.h"

namespace wf::flow {
namespace {

class DefaultAdPort final : public AdPort {
public:
    bool available() override { return AdManager::instance != nullptr; }
    void runPage(PageType page, int lvlNo, int score) override {
        if (auto* m = AdManager::instance) m->RunActions(page, lvlNo, score);
    }
    void runAction(Actiontype action, int lvlNo, int score) override {
        if (auto* m = AdManager::instance) m->RunActions(action, lvlNo, score);
    }
    // Without a manager the callback is dropped uncalled, so callers test available() first.
    void showRewardVideoWithCallback(std::function<void(bool)> callback) override {
        if (auto* m = AdManager::instance) m->ShowRewardVideoWithCallback(std::move(callback));
    }
    void showToast(const std::string& text) override {
        if (auto* m = AdManager::instance) m->ShowToast(text);
    }
    // The ad layer has no privacy page yet.
    void privacyPolicyClick() override {}
};

DefaultAdPort& defaultPort() {
    static DefaultAdPort p;
    return p;
}
// Null stands for the default port, so setAdPort(nullptr) restores it.
AdPort*& currentPort() {
    static AdPort* p = nullptr;
    return p;
}

}  // namespace

AdPort& ads() {
    AdPort* p = currentPort();
    return p ? *p : defaultPort();
}

// The port is not owned: it must outlive its use here or be reset first.
void setAdPort(AdPort* port) {
    currentPort() = port;
}

void clickSound() {
    if (auto* s = SoundManager::Instance) s->ButtonPlay();
}

void explosionSound() {
    if (auto* s = SoundManager::Instance) s->ExplosionPlay();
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
    // Accepts the null that the clip getters may return; callers must expect null back.
    if (!host || !clip) return nullptr;
    AudioSource* src =
        C_AudioSource::NewAudioSource(host, clip->name(), opts.minDistance, opts.maxDistance,
                                      opts.volume, clip, opts.loop, true, opts.destroyAfterPlay);
    // Lets the sound play on while the listener is paused or turned down.
    if (src && opts.ignoreListener) {
        src->ignoreListenerPause = true;
        src->ignoreListenerVolume = true;
    }
    return src;
}

}  // namespace wf::flow
