/*
 * Translates between the text of a recording and the values a session works with. A recording is a
 * header line, read by readHeader, followed by one JSON object per line, read by readRow. A frame
 * of input goes through pack and encode on its way to the text and through decode and unpack on
 * its way back; each pair has to agree on its bits, letters and order. Floating-point values that
 * must come back exactly are kept as hexadecimal text. Unusable values are refused with a reason,
 * skipped or replaced by a default, depending on how much of the replay hangs on them.
 */
#include "app/detail/ReplayFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "retention/TickStamp.h"

namespace wf::app::detail {

using input::kKeyCount;
using input::ObjectPress;

std::string storeFile(const std::string& dataDir) {
    return dataDir + "/prefs.sqlite3";
}

bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
    // Cleared so that closeWritten does not report the reason of some earlier, unrelated failure.
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return closeWritten(out, path, error);
}

bool closeWritten(std::ofstream& out, const std::string& path, std::string& error) {
    // Written bytes may still sit in the stream's buffer, so a full disk can show up only here.
    // The failure state also remembers a failed open or write, so this one check covers all three.
    out.close();
    if (!out.fail()) return true;
    error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
}

std::optional<int64_t> wholeNumber(const data::Json& v, int64_t lo, int64_t hi) {
    // Integers are compared as integers, since large ones would be rounded as doubles. A number in
    // floating-point form passes only when it is whole: 5.0 gives 5 and 5.5 gives nothing.
    if (v.type() == data::Json::Type::Integer) {
        const long long n = v.integer();
        return n >= lo && n <= hi ? std::optional<int64_t>(n) : std::nullopt;
    }
    if (!v.isNumber()) return std::nullopt;
    const double d = v.number();
    // Compared as doubles first: a cast of one out of range is undefined.
    if (!(d >= double(lo) && d <= double(hi)) || d != std::floor(d)) return std::nullopt;
    return static_cast<int64_t>(d);
}

std::string digestOf(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    // Each byte is mixed in before the multiplication, so the order of the bytes counts as well as
    // their values. Bytes are taken as unsigned, so the result does not depend on whether char is
    // signed.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen digits and the closing zero; leading zeros are kept, so digests have one length and
    // can be compared as text.
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
}

std::string exact(double v) {
    char b[40];
    // %a writes the binary value without rounding, and strtod reads the same double back: 0.5 is
    // written as 0x1p-1.
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

double parseExact(const data::Json* j) {
    // A missing value or one that is not text reads as 0, a plain JSON number included. Callers
    // for whom 0 is no good value have to check for it.
    return j && j->isString() ? std::strtod(j->text().c_str(), nullptr) : 0.0;
}

// ---- frames -------------------------------------------------------------------------------------

namespace {

// Every frame is packed and hardly a key is down in one: look at eight keys at a time and set
// the bits of those down alone (key 0 is no key).
void packKeys(const bool (&down)[kKeyCount], std::bitset<kKeyCount>& bits) {
    // The last group may be shorter than eight; `eight` starts at zero, so the bytes not copied
    // count as keys that are up. Bits are only ever set, so the caller has to pass an empty set.
    for (int base = 0; base < kKeyCount; base += 8) {
        const int end = std::min(base + 8, kKeyCount);
        uint64_t eight = 0;
        std::memcpy(&eight, down + base, static_cast<size_t>(end - base));
        if (eight == 0) continue;
        for (int i = std::max(base, 1); i < end; ++i)
            if (down[i]) bits.set(static_cast<size_t>(i));
    }
}

}  // namespace

Packed pack(const Frame& f) {
    Packed p;
    // Four flags share one byte: held is 1, pressed 2, released 4 and pressed-last 8. A pointer
    // that went down in this frame and is held gives 1 + 2 = 3, which encode writes as "HP".
    p.pointer = static_cast<unsigned char>(f.pointerHeld | f.pointerPressed << 1 |
                                           f.pointerReleased << 2 | f.pointerPressedLast << 3);
    p.x = f.pointerPos.x;
    p.y = f.pointerPos.y;
    packKeys(f.keys, p.keys);
    packKeys(f.keyPressed, p.pressed);
    packKeys(f.keyReleased, p.released);
    p.axis[0] = f.axis[0];
    p.axis[1] = f.axis[1];
    // The raw axes follow the two others in one array of four. unpack, encode and decode rely on
    // this order.
    p.axis[2] = f.axisRaw[0];
    p.axis[3] = f.axisRaw[1];
    return p;
}

Frame unpack(const Packed& p) {
    Frame f;
    f.pointerHeld = p.pointer & 1;
    f.pointerPressed = p.pointer & 2;
    f.pointerReleased = p.pointer & 4;
    f.pointerPressedLast = p.pointer & 8;
    f.pointerPos = {p.x, p.y};
    // Starts at 1 like packKeys, so key 0 keeps the value a new Frame has.
    for (int i = 1; i < kKeyCount; ++i) {
        f.keys[i] = p.keys[i];
        f.keyPressed[i] = p.pressed[i];
        f.keyReleased[i] = p.released[i];
    }
    f.axis[0] = p.axis[0];
    f.axis[1] = p.axis[1];
    f.axisRaw[0] = p.axis[2];
    f.axisRaw[1] = p.axis[3];
    return f;
}

namespace {

data::Json keyList(const std::bitset<kKeyCount>& keys) {
    data::Json a = data::Json::array();
    for (int i = 1; i < kKeyCount; ++i)
        if (keys[i]) a.push(i);
    return a;
}

void readKeyList(const data::Json* a, std::bitset<kKeyCount>& keys) {
    // Emptied first, so a missing or malformed list means that no key is down. Numbers outside 1
    // to kKeyCount - 1 are dropped one by one, and the rest of the list still counts.
    keys.reset();
    if (!a || !a->isArray()) return;
    for (const data::Json& k : a->items())
        if (k.isNumber() && k.number() >= 1 && k.number() < kKeyCount)
            keys[static_cast<size_t>(k.number())] = true;
}

}  // namespace

data::Json encode(const Packed& p) {
    std::string flags;
    // The position of a letter in HPRL is the number of its bit in `pointer`; decode uses the same
    // string, so the two must change together.
    for (int bit = 0; bit < 4; ++bit)
        if (p.pointer & (1 << bit)) flags += "HPRL"[bit];
    data::Json j = data::Json::object();
    j.set("p", flags)
        .set("x", exact(p.x))
        .set("y", exact(p.y))
        .set("k", keyList(p.keys))
        .set("kp", keyList(p.pressed))
        .set("kr", keyList(p.released))
        .set("a", data::Json(std::vector<std::string>{exact(p.axis[0]), exact(p.axis[1]),
                                                      exact(p.axis[2]), exact(p.axis[3])}));
    return j;
}

Packed decode(const data::Json& j) {
    Packed p;
    const std::string flags = j.find("p") && j.find("p")->isString() ? j.find("p")->text() : "";
    for (int bit = 0; bit < 4; ++bit)
        if (flags.find("HPRL"[bit]) != std::string::npos) p.pointer |= 1 << bit;
    // strtod also accepts texts such as "inf" and "nan"; they become 0 here and do not reach the
    // pointer position or the axes.
    auto finite = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
    p.x = finite(parseExact(j.find("x")));
    p.y = finite(parseExact(j.find("y")));
    readKeyList(j.find("k"), p.keys);
    readKeyList(j.find("kp"), p.pressed);
    readKeyList(j.find("kr"), p.released);
    // The axes are taken as a set of four or not at all, which leaves them as a new Packed has
    // them. Each is held between -1 and 1, so a recorded 2 plays as 1.
    if (const data::Json* a = j.find("a"); a && a->isArray() && a->items().size() == 4)
        for (int i = 0; i < 4; ++i)
            p.axis[i] = std::clamp(finite(parseExact(&a->items()[i])), -1.0f, 1.0f);
    return p;
}

// ---- presses aimed at objects -------------------------------------------------------------------

const char* pressName(ObjectPress k) {
    switch (k) {
        case ObjectPress::Click:
            return "click";
        case ObjectPress::Down:
            return "down";
        case ObjectPress::Up:
            return "up";
    }
    return "click";
}

std::optional<ObjectPress> pressOf(const std::string& s) {
    // Compares against pressName, so the words are spelled in one place. The list here has to name
    // every kind that is to be read back.
    for (ObjectPress k : {ObjectPress::Click, ObjectPress::Down, ObjectPress::Up})
        if (s == pressName(k)) return k;
    return std::nullopt;
}

// ---- rows ---------------------------------------------------------------------------------------

RowRead readRow(std::string_view line, Row& row, std::string& error) {
    auto j = data::Json::parse(line);
    if (!j || !j->isObject()) {
        error = "a line that is not JSON";
        return RowRead::Refused;
    }
    // Starts from a blank row, so nothing of the line before remains. Skipped and Refused can
    // leave it partly filled: its contents count only when the result is Row.
    row = Row{};
    if (const data::Json* e = j->find("end"); e && e->isNumber()) {
        const auto frames = wholeNumber(*e, 0, kMaxFrame);
        if (!frames) {
            error = "an end frame out of range (" + e->dump() + ")";
            return RowRead::Refused;
        }
        row.kind = Row::Kind::End;
        row.frame = *frames;
        const data::Json* d = j->find("digest");
        row.digest = d && d->isString() ? d->text() : "";
        return RowRead::Row;
    }
    const data::Json* f = j->find("f");
    // A line without a frame number is passed over, while one with a number out of range stops the
    // reading.
    if (!f || !f->isNumber()) return RowRead::Skipped;
    const auto frame = wholeNumber(*f, 0, kMaxFrame);
    if (!frame) {
        error = "a frame number out of range (" + f->dump() + ")";
        return RowRead::Refused;
    }
    row.frame = *frame;
    // The first key that fits decides the kind, in the order dt, app, in, press; a line that holds
    // both dt and in is read as a time only.
    if (const data::Json* dt = j->find("dt")) {
        row.kind = Row::Kind::Time;
        row.dt = parseExact(dt);
        // NaN fails this test too, so the line is skipped and not played as a frame time.
        if (!(row.dt >= 0.0 && row.dt < 10.0)) return RowRead::Skipped;
    } else if (const data::Json* app = j->find("app"); app && app->isString()) {
        row.kind = Row::Kind::App;
        row.app =
            app->text() == "background" ? input::AppState::Background : input::AppState::Foreground;
    } else if (const data::Json* in = j->find("in"); in && in->isObject()) {
        row.kind = Row::Kind::Input;
        row.in = decode(*in);
    } else if (const data::Json* p = j->find("press"); p && p->isString()) {
        auto kind = pressOf(p->text());
        const data::Json* path = j->find("path");
        const data::Json* nth = j->find("nth");
        const data::Json* scene = j->find("scene");
        if (!kind || !path || !path->isString()) return RowRead::Skipped;
        // A press without an index means the first object, 0. An index that is there but negative,
        // fractional or above INT_MAX refuses the line, since it could only hit the wrong object.
        std::optional<int64_t> index = 0;
        if (nth && nth->isNumber()) index = wholeNumber(*nth, 0, INT_MAX);
        if (!index) {
            error = "an object index out of range (" + nth->dump() + ")";
            return RowRead::Refused;
        }
        row.kind = Row::Kind::Press;
        row.press = {row.frame,
                     *kind,
                     {scene && scene->isString() && scene->text() == "kept", path->text(),
                      static_cast<int>(*index)}};
    } else {
        return RowRead::Skipped;
    }
    return RowRead::Row;
}

// ---- the header ---------------------------------------------------------------------------------

std::optional<Header> readHeader(std::istream& in, const std::string& file, std::string& error) {
    std::string line;
    if (!std::getline(in, line)) {
        error = file + ": empty";
        return std::nullopt;
    }
    auto j = data::Json::parse(line);
    const data::Json* format = j ? j->find("replay") : nullptr;
    // Only the exact format number is accepted, and lines that are not JSON end here as well, so
    // `j` can be used freely below.
    if (!format || !format->isNumber() || format->number() != kFormat) {
        error = file + ": not a recording of this game (format " + std::to_string(kFormat) + ")";
        return std::nullopt;
    }
    Header h;
    auto text = [&](const char* key) {
        const data::Json* v = j->find(key);
        return v && v->isString() ? v->text() : std::string();
    };
    auto number = [&](const char* key, double fallback) {
        const data::Json* v = j->find(key);
        return v && v->isNumber() ? v->number() : fallback;
    };
    h.build = text("build");
    // Read from text, the form sessionHeader writes it in. A missing or unreadable seed becomes 0.
    h.seed = std::strtoull(text("seed").c_str(), nullptr, 10);
    h.persona = text("persona");
    if (const data::Json* o = j->find("offline")) h.offline = o->boolean();
    if (const data::Json* o = j->find("headless")) h.headless = o->boolean();
    if (const data::Json* a = j->find("adSim"); a && a->isString()) {
        h.hasAdSim = true;
        h.adSim = a->text();
    }
    h.storeDigest = text("store");
    if (const data::Json* f = j->find("startFiles"))
        for (const char* name : kStartFiles)
            if (const data::Json* d = f->find(name); d && d->isString())
                h.startFiles.emplace_back(name, d->text());
    // Stays unset when the text does not parse; the replay then neither freezes the clock nor
    // changes the time zone.
    if (auto c = retention::tickstamp::parse(text("clock"))) h.clock = *c;
    h.zone = text("tz");
    // Held within a day either way before the cast, because converting a double too large for an
    // int is undefined.
    h.zoneOffset = static_cast<int>(std::clamp(number("tzOffset", 0), -86400.0, 86400.0));
    if (const data::Json* s = j->find("screen"); s && s->isArray() && s->items().size() == 2) {
        // Texts of any length: read as long as they stay within a screen's size.
        auto side = [](const data::Json& v) {
            const std::string& t = v.text();
            // The largest side allowed, 16384, has five digits. A longer text counts as 0, which
            // drops the screen without atoi ever seeing a number too large for it.
            return t.size() <= 5 ? std::atoi(t.c_str()) : 0;
        };
        const int w = side(s->items()[0]);
        const int hgt = side(s->items()[1]);
        if (w > 0 && hgt > 0 && w <= 16384 && hgt <= 16384) h.screen = {{w, hgt}};
    }
    if (const data::Json* w = j->find("watch"); w && w->isNumber()) {
        const auto from = wholeNumber(*w, 0, kMaxFrame);
        // An absent mark leaves the default, but one out of range refuses the recording, as there
        // would be no telling where to start watching.
        if (!from) {
            error = file + ": the frame to watch from is out of range (" + w->dump() + ")";
            return std::nullopt;
        }
        h.watchFrom = *from;
    }
    const double ft = parseExact(j->find("frameTime"));
    // A missing value reads as 0 and so fails this test, which keeps the header's default frame
    // time.
    if (ft > 0 && ft < 1) h.frameTime = ft;
    return h;
}

}  // namespace wf::app::detail
