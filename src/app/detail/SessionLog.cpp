/*
 * Keeps four lists for the running session (frame times, app state changes, packed input, object
 * presses), each entry tagged with its frame, and merges them into a text recording on demand.
 * run() notes the frame time and drives the engine; the taps set in the constructor add input and
 * presses while the frame runs. They share frames_, which onFrame() raises at the latch: what
 * comes before it is tagged frames_, what comes after it frames_ - 1. Writing only reads the
 * lists, so a replay can be saved while the session goes on.
 */
#include "app/detail/SessionLog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/detail/ReplayObjects.h"
#include "game/flow/C_GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Overlay.h"

namespace wf::app::detail {

namespace fs = std::filesystem;

SessionLog::SessionLog(const Options& o, std::string dataDir, data::Json header,
                       std::optional<std::string> store, StartFiles startFiles)
    : recordFile_(o.recordFile),
      dataDir_(std::move(dataDir)),
      header_(std::move(header)),
      store_(std::move(store)),
      startFiles_(std::move(startFiles)),
      realtime_(!o.headless),
      save_([this] { saveNow(); }) {
    instance = this;
    input::setLatchTap([this](Frame& f) { onFrame(f); });
    input::setObjectPressTap([this](input::ObjectPress k, GameObject& go) {
        // The latch has already counted this frame: in frame 7 frames_ is 8 by now, and the press
        // is stored under 7.
        presses_.push_back({frames_ - 1, k, nameOf(go)});
    });
    // The level scene opens on its menus, where a player may spend minutes: the last run is
    // watched from the frame its Play was pressed in.
    C_GameManager::OnGameStarted.subscribe(
        this, [this] { runStart_ = std::max<int64_t>(0, frames_ - 1); });
}

SessionLog::~SessionLog() {
    input::setLatchTap(nullptr);
    input::setObjectPressTap(nullptr);
    C_GameManager::OnGameStarted.unsubscribe(this);
    if (instance == this) instance = nullptr;
}

void SessionLog::run(Engine& engine, double quitAfter) {
    engine.setStartFrame();
    double last = time::realtimeSinceStartup();
    const double fixed = engine.config().fixedFrameTime;
    while (!engine.quitRequested()) {
        double dt = fixed;
        if (realtime_) {
            const double now = time::realtimeSinceStartup();
            dt = now - last;
            last = now;
        }
        // A row is stored only when the time changes. lastDt_ starts at -1, so the first frame
        // gets one; a headless session at a fixed 1/60 s then stores no other. It is pushed before
        // frame(), whose latch raises frames_.
        if (dt != lastDt_) {
            times_.push({frames_, dt});
            lastDt_ = dt;
        }
        engine.frame(dt);
        if (quitAfter > 0.0 && time::gameTime() >= quitAfter) break;
    }
}

bool SessionLog::appStateChanged(input::AppState s) {
    apps_.push_back({frames_, s});
    return true;
}

int SessionLog::finish() {
    input::setLatchTap(nullptr);
    input::setObjectPressTap(nullptr);
    if (recordFile_.empty()) return 0;
    std::string error;
    if (!write(recordFile_, std::nullopt, error)) {
        log::error("record: " + error);
        return 1;
    }
    log::info("record: " + std::to_string(frames_) + " frames into " + recordFile_);
    return 0;
}

bool SessionLog::write(const std::string& file, std::optional<int64_t> watchFrom,
                       std::string& error) {
    // A copy, so that the watch frame of one saved replay does not stay in header_ and turn up in
    // the full recording finish() writes later.
    data::Json h = header_;
    if (watchFrom) h.set("watch", static_cast<long long>(*watchFrom));
    // The copies come first: if one fails, the recording itself is not opened.
    if (!writeCopies(file, error)) return false;
    data::Json end = data::Json::object();
    end.set("end", static_cast<long long>(frames_)).set("digest", finalStateDigest());
    errno = 0;
    std::ofstream out(file);
    out << h.dump() << "\n";
    writeRows(out);
    out << end.dump() << "\n";
    return closeWritten(out, file, error);
}

// Puts what the session started from beside the recording: for run.wfr the store goes to
// run.wfr.store. An empty store writes no copy and is no error. The first failure ends it, leaving
// the copies already made.
bool SessionLog::writeCopies(const std::string& file, std::string& error) const {
    if (store_ && !store_->empty() && !writeWhole(file + ".store", *store_, error)) {
        error = "the store copy: " + error;
        return false;
    }
    for (const auto& [name, bytes] : startFiles_)
        if (!writeWhole(file + "." + name, bytes, error)) {
            error = "the copy of " + name + ": " + error;
            return false;
        }
    return true;
}

void SessionLog::writeRows(std::ostream& out) const {
    size_t t = 0, a = 0, i = 0, p = 0;
    // Per frame: its time, the app's comings and goings, its input, then the presses made
    // during it.
    for (;;) {
        // Merges four lists, each already in frame order: the lowest frame at their heads is next,
        // and each pass writes one row. With times at 0 and 5, input at 0 and a press at 5, the
        // rows are 0 dt, 0 in, 5 dt, 5 press.
        int64_t next = INT64_MAX;
        if (t < times_.size()) next = std::min(next, times_[t].frame);
        if (a < apps_.size()) next = std::min(next, apps_[a].first);
        if (i < inputs_.size()) next = std::min(next, inputs_[i].frame);
        if (p < presses_.size()) next = std::min(next, presses_[p].frame);
        if (next == INT64_MAX) break;
        data::Json row = data::Json::object();
        row.set("f", static_cast<long long>(next));
        if (t < times_.size() && times_[t].frame == next) {
            row.set("dt", exact(times_[t++].dt));
        } else if (a < apps_.size() && apps_[a].first == next) {
            const bool foreground = apps_[a++].second == input::AppState::Foreground;
            row.set("app", std::string(foreground ? "foreground" : "background"));
        } else if (i < inputs_.size() && inputs_[i].frame == next) {
            row.set("in", encode(inputs_[i++].in));
        } else {
            // One of the four heads has frame next, so with the other three ruled out it is this
            // one.
            const PressRow& r = presses_[p++];
            row.set("press", std::string(pressName(r.kind)))
                .set("scene", std::string(r.target.keptScene ? "kept" : "active"))
                .set("path", r.target.path)
                .set("nth", r.target.nth);
        }
        out << row.dump() << "\n";
    }
}

std::string SessionLog::saveLastRun(std::string& error) {
    if (!store_) {
        error = "this session began without a readable store; it cannot be replayed";
        return "";
    }
    const fs::path dir = fs::path(dataDir_) / "replays";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot make " + dir.string() + ": " + ec.message();
        return "";
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    fs::path file = dir / (std::string(stamp) + ".wfr");
    // Two saves within one second share a stamp; the second gets -2 and the third -3 instead of
    // overwriting the first.
    for (int n = 2; fs::exists(file, ec); ++n)
        file = dir / (std::string(stamp) + "-" + std::to_string(n) + ".wfr");
    if (!write(file.string(), runStart_, error)) return "";
    return file.string();
}

void SessionLog::onFrame(Frame& f) {
    if (frames_ == 0) {
        header_.set("screen",
                    data::Json(std::vector<std::string>{std::to_string(render::screenWidth()),
                                                        std::to_string(render::screenHeight())}));
        screen_ = {render::screenWidth(), render::screenHeight()};
    } else if (!resizedNoted_ && (render::screenWidth() != screen_.first ||
                                  render::screenHeight() != screen_.second)) {
        resizedNoted_ = true;
        log::info(
            "record: the screen changed size; a replay lays the screens out at the "
            "first size");
    }
    // Runs before this frame's input is stored and counted: a save made at the latch of frame 100
    // holds input up to frame 99 and gives 100 as its frame count.
    save_.latched(f);
    const Packed p = pack(f);
    // Frame 0 is stored even when it equals the initial last_, so the input rows have a starting
    // state.
    if (frames_ == 0 || !(p == last_)) {
        inputs_.push({frames_, p});
        last_ = p;
    }
    ++frames_;
}

void SessionLog::saveNow() {
    std::string error;
    const std::string file = saveLastRun(error);
    if (file.empty()) {
        log::error("replay: not saved: " + error);
        toast("Replay not saved");
        return;
    }
    toast("Replay saved to " + file);
}

}  // namespace wf::app::detail
