// Reading designer-edited JSON (project settings, data assets, scenes, templates, animation
// controllers, settings files) so that a damaged file never stops the game.
//
// Contract:
// - load() reads the file through files::read (capped) and parses it; any failure is one error
//   line naming the file, and nullopt.
// - A Reader reads members with a type check. A member of another type is one error line naming
//   the file and the field ("<file>: physics.gravity[1]: expected a number, got "-9.81"; the
//   default applies"); the caller's default stands. A missing member keeps the default quietly.
// - guard() runs a whole reader: a JSON error that escapes it anyway (a member read without a
//   check) becomes one error line naming the file, never an abort.
//
//   auto doc = jsonfile::load(file, files::kDataFile);
//   jsonfile::Reader r(file);
//   if (doc) jsonfile::guard(file, [&] { step = r.number(*doc, "fixedTimestep", step); });
//
// For platform modules only: it exposes the JSON library's types.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/data/LocalFile.h"

namespace wf::jsonfile {

using Json = nlohmann::json;

// The parsed file, or nullopt with an error line. A missing file is logged unless
// `quietWhenMissing` (for optional files).
std::optional<Json> load(const std::string& path, const files::Kind& kind,
                         bool quietWhenMissing = false);
// Parses text read elsewhere; nullopt with an error line naming `source`.
std::optional<Json> parse(std::string_view text, const std::string& source);

// Runs `read`; false (with an error line naming `source`) when a JSON error escaped it.
bool guard(const std::string& source, const std::function<void()>& read);

// Checked conversions of one value.
bool toFloat(const Json& v, float& out);  // a finite number within float range
bool toInt(const Json& v, int& out);      // a number within int range (fractions truncate)
bool toVec3(const Json& v, Vec3& out);    // [x, y, z] of toFloat numbers

// A value as short printable text for error lines.
std::string shortText(const Json& v);

class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}
    const std::string& source() const { return source_; }

    // The member `key` of `obj` (fallback when missing or, with an error line, of another type).
    // `where` names the object inside the file ("physics", "state Idle"), empty at the top.
    float number(const Json& obj, std::string_view key, float fallback,
                 std::string_view where = {}) const;
    int integer(const Json& obj, std::string_view key, int fallback,
                std::string_view where = {}) const;
    bool flag(const Json& obj, std::string_view key, bool fallback,
              std::string_view where = {}) const;
    std::string text(const Json& obj, std::string_view key, std::string fallback,
                     std::string_view where = {}) const;
    // True when `key` holds [x, y, z]; false (logged when present) otherwise, `out` untouched.
    bool vec3(const Json& obj, std::string_view key, Vec3& out, std::string_view where = {}) const;
    // The member when it is present and of the wanted kind; nullptr (logged when present).
    const Json* array(const Json& obj, std::string_view key, std::string_view where = {}) const;
    const Json* object(const Json& obj, std::string_view key, std::string_view where = {}) const;

    // "<source>: <where>.<key>: expected <what>, got <value>; the default applies"
    void wrongType(std::string_view where, std::string_view key, std::string_view what,
                   const Json& got) const;
    void error(std::string_view where, std::string_view message) const;

private:
    const Json* member(const Json& obj, std::string_view key) const;
    std::string source_;
};

}  // namespace wf::jsonfile
