// Sounds made in code for resource paths "Audio/<name>" that have no file (or a broken one).
// The game installs its synthesiser; by default there are none and such a path loads nothing.
#pragma once

#include <memory>
#include <string_view>

#include "platform/core/Port.h"

namespace wf {

class AudioClip;

class BuiltInSoundPort {
public:
    virtual ~BuiltInSoundPort() = default;
    // The sound of that name, or null for a name it does not know.
    virtual std::shared_ptr<AudioClip> make(std::string_view /*name*/) { return nullptr; }
};

}  // namespace wf
