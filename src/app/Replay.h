// Recording and replaying play sessions. A recording holds what decides a session: the build,
// the seed and persona, the starting store (a copy and its digest), the ad simulation settings
// and every frame of input as the rules read it, taken where the input module latches a frame.
// A replay starts from the same store and settings, puts the recorded frames in place of the
// devices' and, at the end, compares the digest of the final state with the recorded one.
//
// The autoplay presses buttons through the event system, past the input latch; a session it
// played replays by running the same seeded autoplay on the recorded frames, so the digest
// checks that its choices and the rules came out the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace wf::app {

// A build's identity, written into recordings and checked by replays.
std::string buildIdentity();

// The digest of the state that matters at the end of a session: every stored value, the scores of
// the run in progress and the poses of the vehicles. 16 hex digits.
std::string finalStateDigest();

// Reads a recording's header into `o` (seed, persona, runs, ad simulation) and lays out a fresh
// data folder with the recorded store. False with a line in `error` when the file is unusable.
bool prepareReplay(Options& o, std::string& error);

// Installed for the life of a session when --record or --replay was given.
class SessionTap {
public:
    // Call before the store is opened (it copies the starting store).
    static std::unique_ptr<SessionTap> make(const Options& o, const std::string& dataDir,
                                            std::string& error);
    virtual ~SessionTap() = default;
    // At the end of the session, with the store still open: writes the recording's end or checks
    // the replay; returns the exit code (0, or 1 when a replay diverged or a file failed).
    virtual int finish() = 0;
};

}  // namespace wf::app
