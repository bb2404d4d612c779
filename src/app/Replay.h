// Recording and replaying play sessions.
//
// Every session keeps a log of what decides it, in memory, from its first frame: the build, the
// seed and persona, the starting store (a copy and its digest, with the store's write-ahead log
// and the stored consent answer when there are any), the ad simulation settings, the
// wall clock and time zone, whether it ran headless and at what screen size, every frame's
// time, every latched frame of input that changed and every press the autoplay aimed at a UI
// object. --record writes the log at the end; the result screen's SAVE REPLAY button (or R, or
// F5) writes it into the data folder's replays/ at once, marked to be watched from the start of
// the last run.
//
// A run cannot be replayed from its own start alone: the ad layer, the random streams and the
// clocks carry state across runs that the store does not hold. So a saved run replays the
// session from its start and shows it from the run's first frame on.
//
// A replay starts from the recorded store and settings, with the autoplay switched off, puts
// the recorded frames in place of the devices', makes the recorded object presses at the
// moment they were made and, at the end, compares the digest of the final state with the
// recorded one. Headless it runs as fast as it can; in a window it can be watched at 0.25x to
// 4x (Left/Right or -/+), paused (Space), and seen through the chase camera or a free orbit
// camera (C; drag to turn, wheel to zoom).
//
// The log grows by one entry per frame only where the frame time changes (a window) and
// otherwise per change of input; its storage comes in blocks, so frames do not allocate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "platform/input/AppState.h"

namespace wf {
class Engine;
class EngineSystem;
}  // namespace wf

namespace wf::app {

// A build's identity, written into recordings and checked by replays.
std::string buildIdentity();

// The digest of the state that matters at the end of a session: every stored value, the scores of
// the run in progress and the poses of the vehicles. 16 hex digits.
std::string finalStateDigest();

// Reads a recording's header into `o` (seed, persona, ad simulation, clock, the rules it ran
// under, screen size), applies its time zone to the process and lays out a fresh data folder
// with the recorded store. False with a line in `error` when the file is unusable.
bool prepareReplay(Options& o, std::string& error);

// Installed for the life of every session: the session log, or the replay of one.
class SessionTap {
public:
    // Call before the store is opened (it copies the starting store).
    static std::unique_ptr<SessionTap> make(const Options& o, const std::string& dataDir,
                                            std::string& error);
    virtual ~SessionTap() = default;
    // A replay's engine system that makes the recorded object presses again; add it where the
    // autoplay would be, so they land at the same point of the frame. Null while recording.
    virtual EngineSystem* pressPlayer() { return nullptr; }
    // A watched replay's engine system for the view (camera, status line); add it after the
    // renderer. Null otherwise.
    virtual EngineSystem* viewer() { return nullptr; }
    // A watched replay's viewer runs the renderer in its own place, to leave out the drawing of
    // the frames it passes over: true when it took it (then add the viewer only).
    virtual bool takeRenderer(EngineSystem&) { return false; }
    // The app going to the background and back (the window's focus): true when it reaches the
    // game now. A session log keeps it in the log; a replay keeps the window's own to itself
    // and hands the recorded ones, at their frames, to `deliver`.
    virtual bool appStateChanged(input::AppState) { return true; }
    void setAppStateDelivery(std::function<void(input::AppState)> deliver) {
        deliverAppState_ = std::move(deliver);
    }
    // The frame loop: the wall clock's frame times (or the fixed one) while recording, the
    // recorded ones in a replay. `quitAfter` as Engine::run.
    virtual void run(Engine& engine, double quitAfter) = 0;
    // At the end of the session, with the store still open: writes the recording (--record) or
    // checks the replay; returns the exit code (0, or 1 when a replay diverged or a file failed).
    virtual int finish() = 0;

protected:
    std::function<void(input::AppState)> deliverAppState_;
};

// Writes the session so far as a replay to watch from the last run's start, into
// <dataDir>/replays/<local date-time>.wfr (its store copy beside it). Returns the file, or empty
// with a line in `error` (no session log, a replay playing, a file that cannot be written).
std::string saveLastRun(std::string& error);

}  // namespace wf::app
