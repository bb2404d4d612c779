// What the fuzz targets share: a log that keeps quiet, and a scratch folder for the readers
// that only take files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/core/Log.h"

namespace wf::fuzz {

// Log lines are still formatted (their texts carry outside bytes too) but never printed;
// call clear() after each input so the capture does not grow.
inline log::Capture& quietLog() {
    static auto* capture = new log::Capture();
    return *capture;
}

// A fresh folder, removed at exit: below $WF_FUZZ_SCRATCH when set (fuzz/run.sh sets it and
// removes it afterwards, so that runs that crashed leave nothing), else in memory when the
// system has a memory file system, else in the temp folder.
inline const std::filesystem::path& scratchDir() {
    // Left allocated: the exit hook below still needs it after static objects are gone.
    static const auto* dir = [] {
        std::error_code ec;
        const char* given = std::getenv("WF_FUZZ_SCRATCH");
        std::string base = given && *given ? given
                           : std::filesystem::is_directory("/dev/shm", ec)
                               ? "/dev/shm"
                               : std::filesystem::temp_directory_path().string();
        std::filesystem::create_directories(base, ec);
        std::string pattern = base + "/wf-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(scratchDir(), e);
        });
        return new std::filesystem::path(pattern);
    }();
    return *dir;
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace wf::fuzz
