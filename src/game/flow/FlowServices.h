// The optional collaborators of the game flow: the ad layer and the sound manager. Every call
// is safe when the collaborator is absent; it then does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ads/AdEnums.h"

namespace wf::flow {

using PageType = AdManagerEnums::PageType;
using Actiontype = AdManagerEnums::Actiontype;

// The ad layer as the game flow sees it. The default port forwards to AdManager::instance when
// it exists; tests and tools may put another in its place.
class AdPort {
public:
    virtual ~AdPort() = default;
    // The ad layer's instance exists.
    virtual bool available() = 0;
    virtual void runPage(PageType page, int lvlNo, int score) = 0;
    virtual void runAction(Actiontype action, int lvlNo, int score) = 0;
    // The callback gets true for a video watched to the end; it may never be called.
    virtual void showRewardVideoWithCallback(std::function<void(bool)> callback) = 0;
    virtual void showToast(const std::string& text) = 0;
    virtual void privacyPolicyClick() = 0;
};

AdPort& ads();
// Replaces the port; null restores the default one.
void setAdPort(AdPort* port);

// Each call is skipped when its collaborator does not exist.
inline void adPage(PageType page, int lvlNo) {
    if (ads().available()) ads().runPage(page, lvlNo, 0);
}
inline void adAction(Actiontype action, int lvlNo) {
    if (ads().available()) ads().runAction(action, lvlNo, 0);
}

// The click and explosion sounds of the sound manager, when it exists.
void clickSound();
void explosionSound();

}  // namespace wf::flow

namespace wf {
class AudioClip;
class AudioSource;
class GameObject;
}  // namespace wf

namespace wf::flow {

// A sound made through the game's audio-source factory, when it exists: on `host`, named after
// the clip, playing at once, destroyed after the clip's length when `destroyAfterPlay`. Null
// without a clip, a host or the factory.
struct SoundOptions {
    float minDistance = 0;
    float maxDistance = 0;
    float volume = 1;
    bool loop = false;
    bool destroyAfterPlay = true;
    // Heard while the game is paused or muted (result-screen label sounds).
    bool ignoreListener = false;
};
AudioSource* newSound(GameObject* host, const std::shared_ptr<AudioClip>& clip,
                      const SoundOptions& opts);

// Result-screen clips of the settings asset, null when it has none.
std::shared_ptr<AudioClip> labelSlideClip();
std::shared_ptr<AudioClip> countingPointsClip();

}  // namespace wf::flow
