#include "app/detail/Replayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

#include "app/detail/ReplayObjects.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace wf::app::detail {

void PressPlayer::lateFrame() {
    replayer_.playPresses();
}

Replayer::Replayer(std::string file, std::ifstream in, int64_t watchFrom, double frameTime,
                   bool watched, double speed)
    : file_(std::move(file)),
      in_(std::move(in)),
      watchFrom_(watchFrom),
      dt_(frameTime),
      presses_(*this),
      save_([] { toast("This is a replay: it is not saved again"); }) {
    if (watched) {
        viewer_ = std::make_unique<Viewer>();
        viewer_->setSpeed(speed);
    }
    readNext();
    input::setLatchTap([this](Frame& f) { onFrame(f); });
    playing = true;
}

Replayer::~Replayer() {
    input::setLatchTap(nullptr);
    playing = false;
}

bool Replayer::takeRenderer(EngineSystem& renderer) {
    if (!viewer_) return false;
    viewer_->drawWith(renderer);
    return true;
}

void Replayer::run(Engine& engine, double) {
    engine.setStartFrame();
    pace_.restart(time::realtimeSinceStartup());
    while (!engine.quitRequested() && (endFrame_ < 0 || frames_ < endFrame_)) {
        advance();
        // A replay saved during a frame holds that frame's time row before the end line, which
        // is read only now: the frame it ends at is not played.
        if (endFrame_ >= 0 && frames_ >= endFrame_) break;
        if (!haveNext_ && endFrame_ < 0 && frames_ > lastRowFrame_) break;  // cut short
        const bool drawn = drawsNext(engine);
        if (viewer_ && drawn) {
            viewer_->status(frames_, watchFrom_);
            waitWhilePaused(engine);
        }
        engine.frame(dt_);
        if (drawn) hold();
    }
}

// Whether the frame about to run is drawn, watched: those the wall clock leaves time for at the
// viewer's speed, and few of those before the part to watch, which runs flat out. Headless nothing
// is drawn and nothing waits.
bool Replayer::drawsNext(const Engine& engine) {
    if (!viewer_) return true;
    const double now = time::realtimeSinceStartup();
    // The frame lasts what the engine lets it: an overlong recorded one is clipped as it was then.
    const double dt = std::clamp(dt_, 0.0, engine.config().maxFrameTime);
    if (frames_ == watchFrom_) {
        watchedSince_ = {now, time::unscaledTime(), time::gameTime()};
        pace_.restart(now);
    }
    const bool watching = frames_ >= watchFrom_;
    const bool draw =
        pace_.draws(now, dt, watching ? viewer_->speed() : 0.0) || (watching && viewer_->paused);
    viewer_->setDrawing(draw);
    return draw;
}

// Paused, the window still draws and its keys and mouse still reach the viewer.
void Replayer::waitWhilePaused(Engine& engine) {
    if (!viewer_->paused || frames_ < watchFrom_) return;
    while (viewer_->paused && !engine.quitRequested()) {
        pumpOnly();
        viewer_->status(frames_, watchFrom_);
        viewer_->redraw();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    pace_.restart(time::realtimeSinceStartup());
}

// A drawn frame stays on screen until the wall clock reaches it at the viewer's speed.
void Replayer::hold() {
    if (!viewer_ || frames_ <= watchFrom_) return;
    const double wait = pace_.holdAfterDrawn(time::realtimeSinceStartup());
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

int Replayer::finish() {
    input::setLatchTap(nullptr);
    const std::string digest = finalStateDigest();
    std::printf("replay: %lld frames, final state %s\n", static_cast<long long>(frames_),
                digest.c_str());
    if (watchedSince_) {
        // The speed is of the recording's own time; slow motion and pauses make less game time.
        const double wall = time::realtimeSinceStartup() - watchedSince_->wall;
        const double recorded = time::unscaledTime() - watchedSince_->recorded;
        const double game = time::gameTime() - watchedSince_->game;
        std::printf("replay: watched %.2f s of the recording (%.2f s of game time) in %.2f s\n",
                    recorded, game, wall);
    }
    if (refused_) {
        log::error("replay: " + file_ + " is damaged; it played only to frame " +
                   std::to_string(frames_));
        return 1;
    }
    if (expectedDigest_.empty()) {
        log::error("replay: " + file_ + " has no end line (the recording was cut short)");
        return 1;
    }
    if (frames_ != endFrame_ || digest != expectedDigest_ || unresolved_ > 0) {
        std::printf("replay: DIFFERS from the recording (%lld frames, final state %s)\n",
                    static_cast<long long>(endFrame_), expectedDigest_.c_str());
        return 1;
    }
    std::printf("replay: matches the recording\n");
    return 0;
}

void Replayer::playPresses() {
    for (const PressRow& r : due_) {
        GameObject* go = findNamed(r.target);
        if (!go) {
            ++unresolved_;
            log::error("replay: frame " + std::to_string(r.frame) + ": no object " + r.target.path +
                       " to " + pressName(r.kind));
            continue;
        }
        input::pressObject(r.kind, *go);
    }
    due_.clear();
}

// Reads the next row into the look-ahead; the end line, when it comes, says where to stop.
void Replayer::readNext() {
    std::string line, error;
    haveNext_ = false;
    while (std::getline(in_, line)) {
        ++line_;
        switch (readRow(line, next_, error)) {
            case RowRead::Skipped:
                continue;
            case RowRead::Refused:
                log::error("replay: " + file_ + " line " + std::to_string(line_) + ": " + error +
                           "; the rest is ignored");
                refused_ = true;
                return;
            case RowRead::Row:
                break;
        }
        if (next_.kind == Row::Kind::End) {
            endFrame_ = next_.frame;
            expectedDigest_ = next_.digest;
            return;
        }
        haveNext_ = true;
        lastRowFrame_ = next_.frame;
        return;
    }
}

// Takes the rows of the frame about to run.
void Replayer::advance() {
    while (haveNext_ && next_.frame <= frames_) {
        switch (next_.kind) {
            case Row::Kind::Time:
                dt_ = next_.dt;
                break;
            case Row::Kind::Input:
                current_ = unpack(next_.in);
                break;
            case Row::Kind::App:
                dueApps_.push_back(next_.app);
                break;
            case Row::Kind::Press:
                due_.push_back(next_.press);
                break;
            case Row::Kind::End:
                break;
        }
        readNext();
    }
}

// A frame's input while paused: the window's events reach the viewer, and the rules see a
// frame with nothing new in it.
void Replayer::pumpOnly() {
    input::InputSystem* in = input::InputSystem::current();
    if (!in) return;
    pumping_ = true;
    in->frameBegin();
    pumping_ = false;
}

void Replayer::onFrame(Frame& f) {
    if (viewer_) viewer_->read(f);
    if (pumping_) {
        Frame still = current_;
        still.pointerPressed = still.pointerReleased = still.pointerPressedLast = false;
        std::fill(std::begin(still.keyPressed), std::end(still.keyPressed), false);
        std::fill(std::begin(still.keyReleased), std::end(still.keyReleased), false);
        f = still;
        return;
    }
    for (input::AppState s : dueApps_)
        if (deliverAppState_) deliverAppState_(s);
    dueApps_.clear();
    f = current_;
    save_.latched(f);
    ++frames_;
}

}  // namespace wf::app::detail
