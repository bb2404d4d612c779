/*
 * Turns a session's starting state into a recording header, turns a header back into options and a
 * data folder, and digests the state a session ends in. For a replay, prepareReplay comes first:
 * it fills the options from the header and points dataDir at a temporary folder, and
 * SessionTap::make then builds the replayer from those options. For an ordinary session, make
 * freezes the wall clock, composes the header, copies the store and start files, and hands them to
 * the session log. Failures travel as a line of text in `error` beside a false or null result.
 */
#include "app/Replay.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/detail/ReplayFile.h"
#include "app/detail/Replayer.h"
#include "app/detail/SessionLog.h"
#include "app/detail/TimeZone.h"
#include "game/data/PrefKeys.h"
#include "game/flow/C_GameManager.h"
#include "game/vehicle/C_CarController.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"
#include "platform/prefs/Prefs.h"
#include "retention/TickStamp.h"

namespace wf::app {

namespace fs = std::filesystem;
using detail::digestOf;
using detail::exact;
using detail::Header;
using detail::kFormat;
using detail::kStartFiles;
using detail::kStoreCopy;
using detail::readHeader;
using detail::Replayer;
using detail::SessionLog;
using detail::storeFile;
using detail::writeWhole;

// Clang is asked about before GCC because it defines __GNUC__ as well and would otherwise pass for
// gcc. The text is compared as a whole, so a debug and an optimised build of the same version
// count as different builds.
std::string buildIdentity() {
#ifdef NDEBUG
    const char* kind = "optimised";
#else
    const char* kind = "debug";
#endif
#if defined(__clang__)
    const std::string compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    const std::string compiler = "gcc " __VERSION__;
#else
    const std::string compiler = "unknown compiler";
#endif
    return versionText() + " (" + compiler + ", " + kind + ")";
}

std::string finalStateDigest() {
    std::ostringstream s;
    std::vector<std::string> keys = prefs::keys();
    // Sorted, so that the digest depends on what is stored and not on the order the keys come back
    // in.
    std::sort(keys.begin(), keys.end());
    for (const std::string& k : keys) {
        // The window is the desk's, not the session's: a replay without one must still agree.
        if (k == PrefKeys::WindowWidth || k == PrefKeys::WindowHeight || k == PrefKeys::FullScreen)
            continue;
        // A key does not tell which type it holds, so its string, integer and float readings all
        // go in. The float is written in hexadecimal, which keeps its last bit: two values that
        // look alike when rounded to decimals still give different text.
        s << k << '=' << prefs::getString(k) << '|' << prefs::getInt(k) << '|'
          << exact(prefs::getFloat(k)) << '\n';
    }
    if (C_GameManager* gm = C_GameManager::Instance())
        s << "score " << gm->score << ' ' << gm->crashScore << ' ' << gm->Flipscore << ' '
          << gm->Dragscore << ' ' << gm->bonusScore << ' ' << exact(gm->distance) << '\n';
    // Whole lines are collected and sorted because the order in which the scene lists its cars is
    // no part of the state. Cars that share a name fall into order by their position text.
    std::vector<std::string> poses;
    for (C_CarController* car : findObjectsOfType<C_CarController>()) {
        const Vec3 p = car->transform().position();
        const Quat q = car->transform().rotation();
        poses.push_back(car->gameObject().name() + ' ' + exact(p.x) + ' ' + exact(p.y) + ' ' +
                        exact(p.z) + ' ' + exact(q.x) + ' ' + exact(q.y) + ' ' + exact(q.z) + ' ' +
                        exact(q.w));
    }
    std::sort(poses.begin(), poses.end());
    for (const std::string& p : poses) s << p << '\n';
    return digestOf(s.str());
}

namespace {

// The session's settings as the recording says they were.
void takeSettings(const Header& h, Options& o) {
    if (h.build != buildIdentity())
        log::info("replay: recorded by " + h.build + ", played by " + buildIdentity() +
                  "; the final state tells whether the rules still agree");
    o.seed = h.seed;
    o.seedGiven = true;
    o.persona = h.persona;
    // The recorded presses drive the session; nobody else does.
    o.autoplayRuns = 0;
    o.offline = h.offline;
    // The recorded headless flag goes to an option of its own and leaves o.headless alone, so a
    // session recorded headless can be watched in a window and the other way round.
    o.replayHeadlessRules = h.headless;
    o.replayScreen = h.screen;
    // The recorded size becomes the window's only when there is a window. replayScreen is set
    // either way, and renderOptions uses it as the virtual size. windowGiven keeps the size stored
    // in the preferences from taking over.
    if (h.screen && !o.headless) {
        o.windowWidth = h.screen->first;
        o.windowHeight = h.screen->second;
        o.windowGiven = true;
    }
    o.replayClock = h.clock;
}

// Puts the recording's copy `sidecar` of the session's `what` at `target` once it proves to be
// the one recorded.
bool placeCopy(const std::string& sidecar, const std::string& digest, const std::string& target,
               const std::string& what, std::string& error) {
    auto copy = files::read(sidecar, kStoreCopy);
    if (!copy) {
        error = (what == "store" ? "the recording's store copy: "
                                 : "the recording's copy of " + what + ": ") +
                copy.error;
        return false;
    }
    // Checked before anything is written, so a sidecar that differs from the recorded one does not
    // reach the replay's folder.
    if (digestOf(copy.bytes) != digest) {
        error = sidecar + " is not the " + what + " the recording began with";
        return false;
    }
    if (writeWhole(target, copy.bytes, error)) return true;
    // writeWhole has left its reason in `error`; this puts in front of it which copy was being
    // placed.
    error = "the replay's " + what + ": " + error;
    return false;
}

// A fresh data folder holding the recorded store, start files and ad simulation, so the replay
// never touches the player's.
bool layOutDataFolder(const Header& h, Options& o, std::string& error) {
    std::error_code ec;
    // mkdtemp needs the six X at the end and overwrites them in place, so `dir` holds the real
    // folder name afterwards.
    std::string dir = (fs::temp_directory_path(ec) / "wreckfield-replay-XXXXXX");
    if (!mkdtemp(dir.data())) {
        error = "cannot make a data folder for the replay under " + dir;
        return false;
    }
    o.dataDir = dir;
    // An empty digest means the session began without a store, so nothing is copied. Otherwise a
    // recording run.wfr has its store in run.wfr.store, and a start file follows the same pattern
    // with its own name. After a failure `placed` stays false and later copies are not tried,
    // which keeps the first reason in `error`.
    bool placed = h.storeDigest.empty() ||
                  placeCopy(o.replayFile + ".store", h.storeDigest, storeFile(dir), "store", error);
    for (const auto& [name, digest] : h.startFiles)
        placed =
            placed && placeCopy(o.replayFile + "." + name, digest, dir + "/" + name, name, error);
    if (placed && h.hasAdSim) {
        // The settings travel inside the header, so they are written out to a file and the option
        // is turned to it, whatever path it held before.
        o.adSimFile = dir + "/adsim.json";
        placed = writeWhole(o.adSimFile, h.adSim, error);
        if (!placed) error = "the replay's ad simulation: " + error;
    }
    // A replay from half its starting state would only differ: none at all, and nothing left.
    if (!placed) fs::remove_all(dir, ec);
    return placed;
}

}  // namespace

bool prepareReplay(Options& o, std::string& error) {
    std::ifstream in(o.replayFile);
    if (!in) {
        error = "cannot open the recording " + o.replayFile;
        return false;
    }
    auto h = readHeader(in, o.replayFile, error);
    if (!h) return false;
    // Options change only once the header has been accepted. A failure after this point leaves
    // them partly filled, so the caller has to give up on false.
    takeSettings(*h, o);
    if (!layOutDataFolder(*h, o, error)) return false;
    // Last, once nothing can fail any more, because it changes the whole process. A header without
    // a readable clock leaves the zone as it is.
    if (h->clock) detail::applyZone(h->zone, h->zoneOffset, *h->clock);
    return true;
}

namespace {

// Needs options that prepareReplay has filled, since the clock to freeze comes from them.
std::unique_ptr<SessionTap> makeReplayer(const Options& o, std::string& error) {
    if (o.replayClock) retention::wallclock::freeze(*o.replayClock);
    std::ifstream in(o.replayFile);
    std::string first;
    // Takes the header line off the stream, which then moves into the replayer standing at the
    // first row.
    if (!in || !std::getline(in, first)) {
        error = "cannot read the recording " + o.replayFile;
        return nullptr;
    }
    int64_t watchFrom = 0;
    double frameTime = 1.0 / 60.0;
    std::istringstream again(first + "\n");
    std::string ignored;
    // The header is parsed a second time for two values the options do not carry. A failure here
    // is ignored and leaves the defaults, frame 0 and a sixtieth of a second.
    if (auto h = readHeader(again, o.replayFile, ignored)) {
        watchFrom = h->watchFrom;
        frameTime = h->frameTime;
    }
    return std::make_unique<Replayer>(o.replayFile, std::move(in), watchFrom, frameTime,
                                      !o.headless, o.replaySpeed);
}

// The recording's first line as the session starts, at the wall clock's moment `clock`.
data::Json sessionHeader(const Options& o, int64_t clock) {
    // The keys have to match those readHeader looks up. Clock and seed are written as text, so
    // that large 64-bit numbers lose no digits on a way through a double. The frame time is
    // hexadecimal text, such as 0x1.1111111111111p-6 for a sixtieth.
    data::Json h = data::Json::object();
    h.set("replay", kFormat)
        .set("clock", std::to_string(clock))
        .set("tz", detail::zoneName())
        .set("tzOffset", retention::tickstamp::zoneOffsetSeconds(clock))
        .set("build", buildIdentity())
        .set("seed", std::to_string(o.seed))
        .set("persona", o.persona)
        .set("autoplay", o.autoplayRuns)
        .set("offline", o.offline)
        .set("headless", o.headless)
        .set("frameTime", exact(1.0 / 60.0));
    if (!o.adSimFile.empty()) {
        auto a = files::read(o.adSimFile, files::kSettingsFile);
        if (a) h.set("adSim", a.bytes);  // unreadable settings are refused by the ad layer too
    }
    return h;
}

// The starting store's bytes, its digest put in the header: empty for a first start, nothing
// when it cannot be read (an error when the session is to be recorded).
std::optional<std::string> copyStore(const Options& o, const std::string& dataDir, data::Json& h,
                                     std::string& error) {
    std::optional<std::string> store;
    auto copy = files::read(storeFile(dataDir), kStoreCopy);
    if (copy) {
        h.set("store", digestOf(copy.bytes));
        store = std::move(copy.bytes);
    } else if (copy.status == files::ReadResult::Status::Missing) {
        store = std::string();  // a first start: the replay starts without a store too
    } else if (!o.recordFile.empty()) {
        // Only a session with --record stops here. Without it play goes on, and the store stays
        // without a value, unlike the empty text of a first start.
        error = "cannot copy the store: " + copy.error;
    } else {
        log::info("replay: the store cannot be copied (" + copy.error +
                  "); this session cannot be saved as a replay");
    }
    // A digest of no bytes is still 16 digits, so an existing but empty store would make the
    // replay look for a sidecar. The empty text puts it on a par with a first start.
    if (store && store->empty()) h.set("store", std::string());
    return store;
}

SessionLog::StartFiles copyStartFiles(const std::string& dataDir, data::Json& h) {
    SessionLog::StartFiles startFiles;
    data::Json digests = data::Json::object();
    for (const char* name : kStartFiles) {
        auto file = files::read(dataDir + "/" + name, kStoreCopy);
        // Missing and empty files are both left out, so the replay starts without them. An
        // unreadable one costs only a log line, even when recording.
        if (file && !file.bytes.empty()) {
            digests.set(name, digestOf(file.bytes));
            startFiles.emplace_back(name, std::move(file.bytes));
        } else if (!file && file.status != files::ReadResult::Status::Missing) {
            log::info(std::string("replay: ") + name + " cannot be copied (" + file.error +
                      "); a replay of this session may differ");
        }
    }
    h.set("startFiles", std::move(digests));
    return startFiles;
}

}  // namespace

std::unique_ptr<SessionTap> SessionTap::make(const Options& o, const std::string& dataDir,
                                             std::string& error) {
    // The wall clock is an input of the rules (daily gift, offline earnings): a session reads one
    // moment throughout, and its replay reads the same.
    if (!o.replayFile.empty()) return makeReplayer(o, error);
    const int64_t clock =
        retention::wallclock::utcTicksNow() +
        static_cast<int64_t>(o.clockOffsetHours * double(retention::tickstamp::kTicksPerHour));
    // Frozen before the header is composed, so the moment written there is the one the session
    // goes on to read.
    retention::wallclock::freeze(clock);
    data::Json h = sessionHeader(o, clock);
    std::string storeError;
    std::optional<std::string> store = copyStore(o, dataDir, h, storeError);
    if (!storeError.empty()) {
        error = storeError;
        return nullptr;
    }
    SessionLog::StartFiles startFiles = copyStartFiles(dataDir, h);
    if (!o.recordFile.empty()) {
        // Opening creates or empties the file, so a path that cannot be written is refused before
        // play and not after it.
        std::ofstream probe(o.recordFile);
        if (!probe) {
            error = "cannot write the recording " + o.recordFile;
            return nullptr;
        }
    }
    return std::make_unique<SessionLog>(o, dataDir, std::move(h), std::move(store),
                                        std::move(startFiles));
}

std::string saveLastRun(std::string& error) {
    // Asked first, so that a replay is named as the reason and not the lack of a session log.
    if (Replayer::playing) {
        error = "a replay is playing";
        return "";
    }
    if (!SessionLog::instance) {
        error = "no session is being logged";
        return "";
    }
    return SessionLog::instance->saveLastRun(error);
}

}  // namespace wf::app
