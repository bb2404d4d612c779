// Reading local files whole, with a size cap that fits their kind.
//
// Every file the game reads from the disk (data assets, scenes, settings, sounds, documents
// given on the command line) goes through read(): a file larger than its kind allows, a folder,
// or a device that never ends (/dev/zero) is refused with one line that names the file, instead
// of filling memory.
//
//   auto r = files::read(path, files::kSettingsFile);
//   if (!r) { log::error(r.error); return defaults; }
//   use(r.bytes);
#pragma once

#include <cstddef>
#include <string>

namespace wf::files {

// A kind of local file and the most bytes one may hold.
struct Kind {
    const char* name;
    size_t maxBytes;
};

// Scenes and templates: the largest level is about 0.4 MB.
inline constexpr Kind kSceneFile{"scene file", size_t{16} << 20};
// Project settings, data assets, animation controllers, unit and document settings.
inline constexpr Kind kDataFile{"data file", size_t{4} << 20};
// Developer settings given on the command line (ad simulation).
inline constexpr Kind kSettingsFile{"settings file", size_t{1} << 20};
// A common configuration document; the same cap as a downloaded one.
inline constexpr Kind kConfigDocument{"configuration document", size_t{1} << 20};
inline constexpr Kind kSoundFile{"sound file", size_t{64} << 20};
// Pictures in the assets (PNG, JPEG); the largest is about 35 KB.
inline constexpr Kind kImageFile{"image file", size_t{16} << 20};

struct ReadResult {
    enum class Status { Ok, Missing, NotAFile, TooLarge, Failed };
    Status status = Status::Failed;
    std::string bytes;
    // One line naming the file and the reason; empty when Ok.
    std::string error;
    explicit operator bool() const { return status == Status::Ok; }
};

// The whole file, or why not. Never reads more than kind.maxBytes + 1 bytes.
ReadResult read(const std::string& path, const Kind& kind);

}  // namespace wf::files
