// Internal: the replay of a recording. It reads the rows one ahead of the frame that runs, puts
// each recorded latched frame in place of the devices' one, hands the recorded app state
// changes to the app at their frames and makes the recorded object presses at the point of the
// frame where the autoplay made them. Watched, it paces the frames by the viewer's speed from the
// frame the recording is to be watched from, drawing those the wall clock leaves time for;
// headless it runs flat out. At the end it compares
// the frame count and the final state with the recorded ones.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Replay.h"
#include "app/detail/ReplayFile.h"
#include "app/detail/ReplayViewer.h"
#include "app/detail/SaveTrigger.h"
#include "app/detail/WatchPace.h"
#include "platform/core/Engine.h"

namespace wf::app::detail {

class Replayer;

// Makes the recorded presses of a frame at the point of the frame where the autoplay made them.
class PressPlayer final : public EngineSystem {
public:
    explicit PressPlayer(Replayer& r) : replayer_(r) {}
    const char* systemName() const override { return "replay presses"; }
    void lateFrame() override;

private:
    Replayer& replayer_;
};

class Replayer final : public SessionTap {
public:
    // True while a replay plays (a replay is not saved as one).
    static inline bool playing = false;

    // `in` stands after the header; `watched` makes a viewer, starting at `speed`.
    Replayer(std::string file, std::ifstream in, int64_t watchFrom, double frameTime, bool watched,
             double speed);
    ~Replayer() override;

    EngineSystem* pressPlayer() override { return &presses_; }
    // The viewer's window coming and going is not the recorded player's.
    bool appStateChanged(input::AppState) override { return false; }
    EngineSystem* viewer() override { return viewer_.get(); }
    bool takeRenderer(EngineSystem& renderer) override;

    void run(Engine& engine, double) override;
    int finish() override;

    // The presses due this frame.
    void playPresses();

private:
    void readNext();
    void advance();
    void waitWhilePaused(Engine& engine);
    bool drawsNext(const Engine& engine);
    void hold();
    void pumpOnly();
    void onFrame(Frame& f);

    std::string file_;
    std::ifstream in_;
    int64_t watchFrom_;
    double dt_;
    Row next_;
    bool haveNext_ = false;
    int64_t line_ = 1;      // of the file, the header being the first
    bool refused_ = false;  // a line no recording holds stopped the reading
    int64_t lastRowFrame_ = 0;
    Frame current_;
    std::vector<PressRow> due_;
    std::vector<input::AppState> dueApps_;
    int unresolved_ = 0;
    int64_t frames_ = 0;
    int64_t endFrame_ = -1;
    std::string expectedDigest_;
    bool pumping_ = false;
    struct Moment {
        double wall, recorded, game;
    };
    std::optional<Moment> watchedSince_;
    PressPlayer presses_;
    std::unique_ptr<Viewer> viewer_;
    WatchPace pace_;
    SaveTrigger save_;
};

}  // namespace wf::app::detail
