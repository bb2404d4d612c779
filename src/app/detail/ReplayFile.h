// Internal: what a recording holds and how it is written and read.
//
// A recording is one JSON object a line: the header (what the session started from), then its
// rows in frame order (a frame time that changed, the app going to the background or back, a
// latched frame of input that changed, a press aimed at an object), then the end line (the frame
// count and the final state's digest). Beside it, FILE.store holds the starting store and
// FILE.<name> each start file. Numbers that must come back bit for bit are written as exact
// hexadecimal texts.
#pragma once

#include <bitset>
#include <cstdint>
#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"

namespace wf::app::detail {

using Frame = input::InputSystem::Frame;

inline constexpr int kFormat = 2;
// A recording's frames are read line by line; a store copy is read whole.
inline constexpr files::Kind kStoreCopy{"store copy", size_t{64} << 20};
// Beside the store, the data folder's files the rules read at start: the store's write-ahead log
// (a session after a crash finds its last writes there) and the stored consent answer. A
// recording keeps each as FILE.<name>; only these names are ever written from one.
inline constexpr const char* kStartFiles[] = {"prefs.sqlite3-wal", "consent.json"};

// The largest frame number a recording may hold: over a century at a thousand frames a second,
// and far from where frame arithmetic would overflow.
inline constexpr int64_t kMaxFrame = int64_t{1} << 42;

std::string storeFile(const std::string& dataDir);

// Writes `bytes` as the whole of `path`; false with a line in `error` when any of it failed to
// reach the file.
bool writeWhole(const std::string& path, std::string_view bytes, std::string& error);
// Closes `out` and says whether everything written to it reached `path`; the reason is errno's,
// so set it to 0 before opening `out` and make no other calls while writing.
bool closeWritten(std::ofstream& out, const std::string& path, std::string& error);

// A whole number within lo..hi, or nothing (a fraction, out of range, not a number).
std::optional<int64_t> wholeNumber(const data::Json& v, int64_t lo, int64_t hi);

// 16 hex digits of a 64-bit FNV-1a hash.
std::string digestOf(std::string_view bytes);

// Numbers as exact hexadecimal, so a replayed frame has the recorded bits.
std::string exact(double v);
// 0 for anything but a text.
double parseExact(const data::Json* j);

// ---- frames

// A latched frame in a few dozen bytes: the log keeps one per change of input.
struct Packed {
    unsigned char pointer = 0;  // held, pressed, released, pressed last
    float x = 0, y = 0;
    std::bitset<input::kKeyCount> keys, pressed, released;
    float axis[4] = {0, 0, 0, 0};
    bool operator==(const Packed&) const = default;
};

Packed pack(const Frame& f);
Frame unpack(const Packed& p);
data::Json encode(const Packed& p);
// A damaged file may say anything: positions stay finite, axes within -1..1, keys known.
Packed decode(const data::Json& j);

// ---- presses aimed at objects

// An object named the way a replaying process finds it again: its scene, its path and, among the
// objects of that scene with the same path, which one (in the scene's order).
struct ObjectName {
    bool keptScene = false;
    std::string path;
    int nth = 0;
};

struct PressRow {
    int64_t frame = 0;
    input::ObjectPress kind = input::ObjectPress::Click;
    ObjectName target;
};

const char* pressName(input::ObjectPress k);
std::optional<input::ObjectPress> pressOf(const std::string& s);

// ---- rows

// One line after the header.
struct Row {
    enum class Kind { Time, App, Input, Press, End } kind = Kind::Time;
    int64_t frame = 0;  // the end line: the session's frame count
    double dt = 0;
    input::AppState app = input::AppState::Foreground;
    Packed in;
    PressRow press;
    std::string digest;  // the end line's final state
};

enum class RowRead {
    Row,      // `row` holds it
    Skipped,  // a row this build does not play (no frame, an unknown kind, a frame time out of
              // range)
    Refused,  // a line no recording holds (not JSON, a frame or index out of range); why in
              // `error`, and the rest is not to be trusted
};
RowRead readRow(std::string_view line, Row& row, std::string& error);

// ---- the header

// What a recording starts with, read from its first line.
struct Header {
    std::string build;
    uint64_t seed = 1;
    std::string persona;
    bool offline = true;
    bool headless = true;
    bool hasAdSim = false;
    std::string adSim;
    std::string storeDigest;  // empty: the session began without a store
    std::vector<std::pair<std::string, std::string>> startFiles;  // name, digest
    std::optional<int64_t> clock;
    std::string zone;
    int zoneOffset = 0;
    std::optional<std::pair<int, int>> screen;
    int64_t watchFrom = 0;
    double frameTime = 1.0 / 60.0;
};

// Reads the first line of `in`; nothing with a line in `error` when it is not a header or holds a
// frame out of range.
std::optional<Header> readHeader(std::istream& in, const std::string& file, std::string& error);

}  // namespace wf::app::detail
