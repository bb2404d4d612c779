#include "app/Replay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/CommandLine.h"
#include "game/flow/C_GameManager.h"
#include "game/vehicle/C_CarController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "retention/TickStamp.h"

namespace wf::app {
namespace {

using Frame = input::InputSystem::Frame;
using input::kKeyCount;
constexpr int kFormat = 1;
// A recording's frames are read line by line; a store copy is read whole.
constexpr files::Kind kStoreCopy{"store copy", size_t{64} << 20};

uint64_t fnv(std::string_view bytes, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex16(uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

// Floats as exact hexadecimal, so a replayed frame has the recorded bits.
std::string exact(float v) {
    char b[40];
    std::snprintf(b, sizeof b, "%a", static_cast<double>(v));
    return b;
}

float parseExact(const data::Json& j) {
    return j.isString() ? std::strtof(j.text().c_str(), nullptr) : 0.0f;
}

data::Json keyList(const bool (&keys)[kKeyCount]) {
    data::Json a = data::Json::array();
    for (int i = 1; i < kKeyCount; ++i)
        if (keys[i]) a.push(i);
    return a;
}

void readKeyList(const data::Json* a, bool (&keys)[kKeyCount]) {
    std::fill(std::begin(keys), std::end(keys), false);
    if (!a || !a->isArray()) return;
    for (const data::Json& k : a->items())
        if (k.isNumber() && k.number() >= 1 && k.number() < kKeyCount)
            keys[static_cast<int>(k.number())] = true;
}

data::Json encode(const Frame& f) {
    data::Json j = data::Json::object();
    j.set("p", std::string(f.pointerHeld ? "H" : "") + (f.pointerPressed ? "P" : "") +
                   (f.pointerReleased ? "R" : "") + (f.pointerPressedLast ? "L" : ""))
        .set("x", exact(f.pointerPos.x))
        .set("y", exact(f.pointerPos.y))
        .set("k", keyList(f.keys))
        .set("kp", keyList(f.keyPressed))
        .set("kr", keyList(f.keyReleased))
        .set("a", data::Json(std::vector<std::string>{exact(f.axis[0]), exact(f.axis[1]),
                                                      exact(f.axisRaw[0]), exact(f.axisRaw[1])}));
    return j;
}

Frame decode(const data::Json& j) {
    Frame f;
    const std::string p = j.find("p") && j.find("p")->isString() ? j.find("p")->text() : "";
    f.pointerHeld = p.find('H') != std::string::npos;
    f.pointerPressed = p.find('P') != std::string::npos;
    f.pointerReleased = p.find('R') != std::string::npos;
    f.pointerPressedLast = p.find('L') != std::string::npos;
    if (const data::Json* x = j.find("x")) f.pointerPos.x = parseExact(*x);
    if (const data::Json* y = j.find("y")) f.pointerPos.y = parseExact(*y);
    readKeyList(j.find("k"), f.keys);
    readKeyList(j.find("kp"), f.keyPressed);
    readKeyList(j.find("kr"), f.keyReleased);
    if (const data::Json* a = j.find("a"); a && a->isArray() && a->items().size() == 4) {
        f.axis[0] = parseExact(a->items()[0]);
        f.axis[1] = parseExact(a->items()[1]);
        f.axisRaw[0] = parseExact(a->items()[2]);
        f.axisRaw[1] = parseExact(a->items()[3]);
    }
    return f;
}

std::string storeFile(const std::string& dataDir) {
    return dataDir + "/prefs.sqlite3";
}

// What a recording starts with, read from its first line.
struct Header {
    std::string build;
    uint64_t seed = 1;
    std::string persona;
    int autoplayRuns = 0;
    bool offline = true;
    bool hasAdSim = false;
    std::string adSim;
    std::string storeDigest;  // empty: the session began without a store
    std::optional<int64_t> clock;
};

std::optional<Header> readHeader(std::istream& in, const std::string& file, std::string& error) {
    std::string line;
    if (!std::getline(in, line)) {
        error = file + ": empty";
        return std::nullopt;
    }
    auto j = data::Json::parse(line);
    const data::Json* format = j ? j->find("replay") : nullptr;
    if (!format || !format->isNumber() || format->number() != kFormat) {
        error = file + ": not a recording of this game (format " + std::to_string(kFormat) + ")";
        return std::nullopt;
    }
    Header h;
    auto text = [&](const char* key) {
        const data::Json* v = j->find(key);
        return v && v->isString() ? v->text() : std::string();
    };
    h.build = text("build");
    h.seed = std::strtoull(text("seed").c_str(), nullptr, 10);
    h.persona = text("persona");
    if (const data::Json* r = j->find("autoplay"); r && r->isNumber())
        h.autoplayRuns = std::clamp(static_cast<int>(r->number()), 0, 100000);
    if (const data::Json* o = j->find("offline")) h.offline = o->boolean();
    if (const data::Json* a = j->find("adSim"); a && a->isString()) {
        h.hasAdSim = true;
        h.adSim = a->text();
    }
    h.storeDigest = text("store");
    if (auto c = retention::tickstamp::parse(text("clock"))) h.clock = *c;
    return h;
}

class Recorder final : public SessionTap {
public:
    Recorder(std::string file, std::ofstream out) : file_(std::move(file)), out_(std::move(out)) {
        input::setLatchTap([this](Frame& f) { onFrame(f); });
    }
    ~Recorder() override { input::setLatchTap(nullptr); }

    int finish() override {
        input::setLatchTap(nullptr);
        data::Json end = data::Json::object();
        end.set("end", static_cast<long long>(frames_)).set("digest", finalStateDigest());
        out_ << end.dump() << "\n";
        out_.flush();
        if (!out_) {
            log::error("record: cannot write " + file_);
            return 1;
        }
        log::info("record: " + std::to_string(frames_) + " frames into " + file_);
        return 0;
    }

private:
    void onFrame(Frame& f) {
        data::Json j = encode(f);
        std::string line = j.dump();
        if (line != last_) {
            data::Json row = data::Json::object();
            row.set("f", static_cast<long long>(frames_)).set("in", std::move(j));
            out_ << row.dump() << "\n";
            last_ = std::move(line);
        }
        ++frames_;
    }

    std::string file_;
    std::ofstream out_;
    std::string last_;
    int64_t frames_ = 0;
};

class Replayer final : public SessionTap {
public:
    Replayer(std::string file, std::ifstream in) : file_(std::move(file)), in_(std::move(in)) {
        readNext();
        input::setLatchTap([this](Frame& f) { onFrame(f); });
    }
    ~Replayer() override { input::setLatchTap(nullptr); }

    int finish() override {
        input::setLatchTap(nullptr);
        const std::string digest = finalStateDigest();
        std::printf("replay: %lld frames, final state %s\n", static_cast<long long>(frames_),
                    digest.c_str());
        if (expectedDigest_.empty()) {
            log::error("replay: " + file_ + " has no end line (the recording was cut short)");
            return 1;
        }
        if (frames_ != endFrame_ || digest != expectedDigest_) {
            std::printf("replay: DIFFERS from the recording (%lld frames, final state %s)\n",
                        static_cast<long long>(endFrame_), expectedDigest_.c_str());
            return 1;
        }
        std::printf("replay: matches the recording\n");
        return 0;
    }

private:
    // Reads up to the next frame change (or the end line).
    void readNext() {
        std::string line;
        nextAt_ = -1;
        while (std::getline(in_, line)) {
            auto j = data::Json::parse(line);
            if (!j || !j->isObject()) {
                log::error("replay: " + file_ + ": a line that is not JSON; the rest is ignored");
                return;
            }
            if (const data::Json* e = j->find("end"); e && e->isNumber()) {
                endFrame_ = static_cast<int64_t>(e->number());
                const data::Json* d = j->find("digest");
                expectedDigest_ = d && d->isString() ? d->text() : "";
                return;
            }
            const data::Json* f = j->find("f");
            const data::Json* in = j->find("in");
            if (f && f->isNumber() && in && in->isObject()) {
                nextAt_ = static_cast<int64_t>(f->number());
                next_ = decode(*in);
                return;
            }
        }
    }

    void onFrame(Frame& f) {
        while (nextAt_ >= 0 && nextAt_ <= frames_) {
            current_ = next_;
            readNext();
        }
        f = current_;
        ++frames_;
        // A session played by hand ends where its recording does.
        if (endFrame_ >= 0 && frames_ >= endFrame_) Engine::get().quit();
    }

    std::string file_;
    std::ifstream in_;
    Frame current_;
    Frame next_;
    int64_t nextAt_ = -1;
    int64_t frames_ = 0;
    int64_t endFrame_ = -1;
    std::string expectedDigest_;
};

}  // namespace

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
    std::sort(keys.begin(), keys.end());
    for (const std::string& k : keys)
        s << k << '=' << prefs::getString(k) << '|' << prefs::getInt(k) << '|'
          << exact(prefs::getFloat(k)) << '\n';
    if (C_GameManager* gm = C_GameManager::Instance())
        s << "score " << gm->score << ' ' << gm->crashScore << ' ' << gm->Flipscore << ' '
          << gm->Dragscore << ' ' << gm->bonusScore << ' ' << exact(gm->distance) << '\n';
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
    return hex16(fnv(s.str()));
}

bool prepareReplay(Options& o, std::string& error) {
    std::ifstream in(o.replayFile);
    if (!in) {
        error = "cannot open the recording " + o.replayFile;
        return false;
    }
    auto h = readHeader(in, o.replayFile, error);
    if (!h) return false;
    if (h->build != buildIdentity())
        log::info("replay: recorded by " + h->build + ", played by " + buildIdentity() +
                  "; the final state tells whether the rules still agree");
    o.seed = h->seed;
    o.seedGiven = true;
    o.persona = h->persona;
    o.autoplayRuns = h->autoplayRuns;
    o.offline = h->offline;
    // A fresh data folder holding the recorded store, so the replay never touches the player's.
    std::error_code ec;
    std::string dir = (std::filesystem::temp_directory_path(ec) / "wreckfield-replay-XXXXXX");
    if (!mkdtemp(dir.data())) {
        error = "cannot make a data folder for the replay under " + dir;
        return false;
    }
    o.dataDir = dir;
    o.replayClock = h->clock;
    if (!h->storeDigest.empty()) {
        auto copy = files::read(o.replayFile + ".store", kStoreCopy);
        if (!copy) {
            error = "the recording's store copy: " + copy.error;
            return false;
        }
        if (hex16(fnv(copy.bytes)) != h->storeDigest) {
            error = o.replayFile + ".store is not the store the recording began with";
            return false;
        }
        std::ofstream(storeFile(dir), std::ios::binary) << copy.bytes;
    }
    if (h->hasAdSim) {
        o.adSimFile = dir + "/adsim.json";
        std::ofstream(o.adSimFile) << h->adSim;
    }
    return true;
}

std::unique_ptr<SessionTap> SessionTap::make(const Options& o, const std::string& dataDir,
                                             std::string& error) {
    // The wall clock is an input of the rules (daily gift, offline earnings): a recorded session
    // reads one moment throughout, and its replay reads the same.
    if (!o.replayFile.empty()) {
        if (o.replayClock) retention::wallclock::freeze(*o.replayClock);
        std::ifstream in(o.replayFile);
        std::string skipped;
        if (!in || !std::getline(in, skipped)) {
            error = "cannot read the recording " + o.replayFile;
            return nullptr;
        }
        return std::make_unique<Replayer>(o.replayFile, std::move(in));
    }
    if (o.recordFile.empty()) return nullptr;
    const int64_t clock =
        retention::wallclock::utcTicksNow() +
        static_cast<int64_t>(o.clockOffsetHours * double(retention::tickstamp::kTicksPerHour));
    retention::wallclock::freeze(clock);
    data::Json h = data::Json::object();
    h.set("replay", kFormat)
        .set("clock", std::to_string(clock))
        .set("build", buildIdentity())
        .set("seed", std::to_string(o.seed))
        .set("persona", o.persona)
        .set("autoplay", o.autoplayRuns)
        .set("offline", o.offline);
    if (!o.adSimFile.empty()) {
        auto a = files::read(o.adSimFile, files::kSettingsFile);
        if (a) h.set("adSim", a.bytes);  // unreadable settings are refused by the ad layer too
    }
    auto store = files::read(storeFile(dataDir), kStoreCopy);
    if (store) {
        std::ofstream copy(o.recordFile + ".store", std::ios::binary);
        copy << store.bytes;
        if (!copy) {
            error = "cannot write the store copy " + o.recordFile + ".store";
            return nullptr;
        }
        h.set("store", hex16(fnv(store.bytes)));
    } else if (store.status != files::ReadResult::Status::Missing) {
        error = "cannot copy the store: " + store.error;
        return nullptr;
    }
    std::ofstream out(o.recordFile);
    if (!out) {
        error = "cannot write the recording " + o.recordFile;
        return nullptr;
    }
    out << h.dump() << "\n";
    return std::make_unique<Recorder>(o.recordFile, std::move(out));
}

}  // namespace wf::app
