/*
 * Loads JSON files and reads values out of them, turning bad input into log lines instead of
 * exceptions. load() reads the bytes and passes them to parse(); guard() wraps later reading code
 * that may still throw. The to... functions convert one value with range checks and leave their
 * output alone on failure. Reader builds on them: a missing key gives the fallback silently, while
 * a value of the wrong type is logged and then treated the same way.
 */
#include "platform/data/JsonFile.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "platform/core/Log.h"

namespace wf::jsonfile {
namespace {

// Joins a place and a key: "cars" and "name" give "cars.name", "cars" and "[2]" give "cars[2]". If
// either is empty, the other stands alone without a dot.
std::string field(std::string_view where, std::string_view key) {
    std::string f(where);
    if (!f.empty() && !key.empty() && key.front() != '[') f += '.';
    f += key;
    return f;
}

}  // namespace

std::optional<Json> load(const std::string& path, const files::Kind& kind, bool quietWhenMissing) {
    files::ReadResult r = files::read(path, kind);
    if (!r) {
        // The quiet flag covers a missing file only; any other read failure is logged regardless.
        if (!(quietWhenMissing && r.status == files::ReadResult::Status::Missing))
            log::error(r.error);
        return std::nullopt;
    }
    return parse(r.bytes, path);
}

// parse_error derives from exception, so it has to be caught first. Only its byte position is
// logged, since its message can quote the file's text.
std::optional<Json> parse(std::string_view text, const std::string& source) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        log::error(source + ": not valid JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const Json::exception& e) {
        log::error(source + ": not valid JSON");
    }
    return std::nullopt;
}

// Only the library's exceptions are caught; others pass through. What read() stored before the
// throw stays as it is, so a caller that gets false may hold partly filled data.
bool guard(const std::string& source, const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const Json::exception& e) {
        // The library's text names the type it met; no raw file bytes go into the line.
        log::error(source + ": damaged: " + e.what() + "; the rest of the file is not read");
    }
    return false;
}

bool toFloat(const Json& v, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // Checked before the cast, as a double beyond the float range cannot be converted safely: 1e39
    // is refused.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(d);
    return true;
}

bool toInt(const Json& v, int& out) {
    // Must come before the signed test, because is_number_integer() is also true for unsigned
    // values and a huge one would wrap when read as int64_t.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT_MAX)) return false;
        out = static_cast<int>(u);
        return true;
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < INT_MIN || i > INT_MAX) return false;
        out = static_cast<int>(i);
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The cast drops the fraction, so the bounds lie one whole step outside the int range:
        // 2147483647.9 passes and becomes 2147483647, while 2147483648.0 is refused.
        if (!std::isfinite(d) || d <= double(INT_MIN) - 1.0 || d >= double(INT_MAX) + 1.0)
            return false;
        out = static_cast<int>(d);
        return true;
    }
    return false;
}

// Read into a local first, so a bad third element does not leave out half changed.
bool toVec3(const Json& v, Vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    Vec3 r;
    for (size_t i = 0; i < 3; ++i)
        if (!toFloat(v[i], r[static_cast<int>(i)])) return false;
    out = r;
    return true;
}

std::string shortText(const Json& v) {
    // Small flat lists and objects are written out; others by their size, since writing out a
    // damaged one could take any time and stack.
    if (v.is_structured()) {
        // Flat means at most eight entries, none of them a list or object. A list of twelve
        // numbers is thus reported as "a list of 12 items".
        bool flat = v.size() <= 8;
        for (const Json& item : v) flat = flat && !item.is_structured();
        if (!flat)
            return (v.is_array() ? "a list of " : "an object of ") + std::to_string(v.size()) +
                   (v.is_array() ? " items" : " keys");
    }
    std::string s = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The result is at most 40 characters: 37 of the value and three dots.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return s;
}

// The pointer leads into obj and is good only while obj lives unchanged. A parent that is no
// object looks the same as a missing key.
const Json* Reader::member(const Json& obj, std::string_view key) const {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// A text "big" under wheels.radius gives: source, then wheels.radius: expected a number, got
// "big"; the default applies.
void Reader::wrongType(std::string_view where, std::string_view key, std::string_view what,
                       const Json& got) const {
    log::error(source_ + ": " + field(where, key) + ": expected " + std::string(what) + ", got " +
               shortText(got) + "; the default applies");
}

void Reader::error(std::string_view where, std::string_view message) const {
    log::error(source_ + ": " + (where.empty() ? std::string() : std::string(where) + ": ") +
               std::string(message));
}

// A key set to null counts as present, so it is logged as a wrong type before the fallback is
// returned.
float Reader::number(const Json& obj, std::string_view key, float fallback,
                     std::string_view where) const {
    const Json* v = member(obj, key);
    if (!v) return fallback;
    float out;
    if (toFloat(*v, out)) return out;
    wrongType(where, key, "a number", *v);
    return fallback;
}

int Reader::integer(const Json& obj, std::string_view key, int fallback,
                    std::string_view where) const {
    const Json* v = member(obj, key);
    if (!v) return fallback;
    int out;
    if (toInt(*v, out)) return out;
    wrongType(where, key, "a whole number", *v);
    return fallback;
}

// Stricter than the Bool fields of FieldJsonReader: 0 and 1 are not taken as flags here.
bool Reader::flag(const Json& obj, std::string_view key, bool fallback,
                  std::string_view where) const {
    const Json* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    wrongType(where, key, "true or false", *v);
    return fallback;
}

std::string Reader::text(const Json& obj, std::string_view key, std::string fallback,
                         std::string_view where) const {
    const Json* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_string()) return v->get<std::string>();
    wrongType(where, key, "a text", *v);
    return fallback;
}

// False covers both a missing key and a bad value. out is untouched in either case, so the caller
// can put its default there beforehand.
bool Reader::vec3(const Json& obj, std::string_view key, Vec3& out, std::string_view where) const {
    const Json* v = member(obj, key);
    if (!v) return false;
    if (toVec3(*v, out)) return true;
    wrongType(where, key, "[x, y, z] numbers", *v);
    return false;
}

// Null means missing or of the wrong type, so callers must test the pointer before looping over
// it.
const Json* Reader::array(const Json& obj, std::string_view key, std::string_view where) const {
    const Json* v = member(obj, key);
    if (!v) return nullptr;
    if (v->is_array()) return v;
    wrongType(where, key, "a list", *v);
    return nullptr;
}

// The result points into obj, so it can serve as the obj of further reads as long as the document
// lives.
const Json* Reader::object(const Json& obj, std::string_view key, std::string_view where) const {
    const Json* v = member(obj, key);
    if (!v) return nullptr;
    if (v->is_object()) return v;
    wrongType(where, key, "an object", *v);
    return nullptr;
}

}  // namespace wf::jsonfile
