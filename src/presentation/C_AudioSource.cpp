/*
 * Builds a sound as an object of its own. The object takes the owner's pose, gets its source
 * configured, is played and scheduled for destruction if asked, and is finally moved from the
 * owner into a group child, which is looked up by name and made on first use. newSound goes
 * through the same factory, with playing always on.
 */
#include "presentation/C_AudioSource.h"

#include "platform/core/Object.h"

namespace wf {

AudioSource* C_AudioSource::NewAudioSource(GameObject* go, const std::string& audioName,
                                           float minDistance, float maxDistance, float volume,
                                           std::shared_ptr<AudioClip> audioClip, bool loop,
                                           bool playNow, bool destroyAfterFinished) {
    GameObject* obj = GameObject::create(audioName);
    if (go) {
        obj->transform().setPositionAndRotation(go->transform().position(),
                                                go->transform().rotation());
        obj->transform().setParent(&go->transform(), true);
    } else {
        obj->transform().setPositionAndRotation(Vec3{}, Quat{});
    }
    auto* source = obj->addComponent<AudioSource>();
    source->minDistance = minDistance;
    source->maxDistance = maxDistance;
    source->volume = volume;
    source->clip = audioClip;
    source->loop = loop;
    source->dopplerLevel = 0.5f;
    // Only a pair of zeros gives flat sound: distances 0 and 0 blend to 0, while 0 and 25 blend to
    // 1.
    source->spatialBlend = (minDistance == 0.0f && maxDistance == 0.0f) ? 0.0f : 1.0f;
    if (playNow) {
        source->playOnAwake = true;
        source->play();
    } else {
        source->playOnAwake = false;
    }
    // The delay is one clip length even when loop is set, so a sound meant to keep looping needs
    // destroyAfterFinished off.
    if (destroyAfterFinished) GameObject::destroy(obj, audioClip ? audioClip->length() : 0.0f);
    if (go) {
        Transform* group = nullptr;
        for (Transform* child : go->transform().children()) {
            // The new object is already a child of go, and audioName may equal the group's name,
            // so it must not be taken for its own parent.
            if (child != &obj->transform() && child->gameObject().name() == kGroupName) {
                group = child;
                break;
            }
        }
        if (group) {
            obj->transform().setParent(group, true);
        } else {
            GameObject* made = GameObject::create(kGroupName, &go->transform());
            made->transform().setLocalPosition(Vec3{});
            made->transform().setLocalRotation(Quat{});
            obj->transform().setParent(&made->transform(), false);
        }
    }
    return source;
}

AudioSource* newSound(GameObject* host, const std::shared_ptr<AudioClip>& clip,
                      const SoundOptions& opts) {
    // Checked before clip->name() is read below.
    if (!host || !clip) return nullptr;
    AudioSource* src =
        C_AudioSource::NewAudioSource(host, clip->name(), opts.minDistance, opts.maxDistance,
                                      opts.volume, clip, opts.loop, true, opts.destroyAfterPlay);
    if (src && opts.ignoreListener) {
        src->ignoreListenerPause = true;
        src->ignoreListenerVolume = true;
    }
    return src;
}

}  // namespace wf
