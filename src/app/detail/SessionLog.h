// Internal: the log every session keeps of what decides it, from its first frame, and its
// writing as a recording (at the end with --record, or at once for the last run's replay).
//
// Entries are kept only where something changed (a frame time, a latched frame of input) and the
// larger ones live in blocks, so a frame allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Replay.h"
#include "app/detail/ReplayFile.h"
#include "app/detail/SaveTrigger.h"

namespace wf::app::detail {

// Grows by whole blocks, so an entry a frame does not allocate.
template <typename T, size_t N = 4096>
class Blocks {
public:
    void push(const T& v) {
        if (size_ == blocks_.size() * N) blocks_.push_back(std::make_unique<std::array<T, N>>());
        (*blocks_[size_ / N])[size_ % N] = v;
        ++size_;
    }
    const T& operator[](size_t i) const { return (*blocks_[i / N])[i % N]; }
    size_t size() const { return size_; }

private:
    std::vector<std::unique_ptr<std::array<T, N>>> blocks_;
    size_t size_ = 0;
};

class SessionLog final : public SessionTap {
public:
    using StartFiles = std::vector<std::pair<std::string, std::string>>;  // name, bytes

    // The session being logged, if any.
    static inline SessionLog* instance = nullptr;

    // `header` is the recording's first line so far; `store` the starting store's bytes (empty:
    // there was none; nothing: it could not be read, and the session cannot be saved).
    SessionLog(const Options& o, std::string dataDir, data::Json header,
               std::optional<std::string> store, StartFiles startFiles);
    ~SessionLog() override;

    void run(Engine& engine, double quitAfter) override;
    // Heard while the frame's input is pumped, before its latch: it belongs to that frame.
    bool appStateChanged(input::AppState s) override;
    int finish() override;

    // The session so far as a recording in `file`, to be watched from `watchFrom` when given.
    bool write(const std::string& file, std::optional<int64_t> watchFrom, std::string& error);
    // Writes it into the data folder's replays/, watched from the last run's start.
    std::string saveLastRun(std::string& error);

private:
    struct InputRow {
        int64_t frame;
        Packed in;
    };
    struct TimeRow {
        int64_t frame;
        double dt;
    };

    void onFrame(Frame& f);
    void saveNow();
    bool writeCopies(const std::string& file, std::string& error) const;
    void writeRows(std::ostream& out) const;

    std::string recordFile_;
    std::string dataDir_;
    data::Json header_;
    std::optional<std::string> store_;
    StartFiles startFiles_;
    bool realtime_;
    Blocks<InputRow> inputs_;
    Blocks<TimeRow> times_;
    std::vector<PressRow> presses_;  // a handful a run: the vector may grow
    std::vector<std::pair<int64_t, input::AppState>> apps_;
    Packed last_;
    double lastDt_ = -1;
    int64_t frames_ = 0;
    int64_t runStart_ = 0;
    std::pair<int, int> screen_{0, 0};
    bool resizedNoted_ = false;
    SaveTrigger save_;
};

}  // namespace wf::app::detail
