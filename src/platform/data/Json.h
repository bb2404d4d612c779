// JSON values for settings files, reports and tool output, so modules above the platform read
// and write JSON without the parser's own types.
//
//   std::optional<data::Json> doc = data::Json::parse(text);   // nothing for text that is not JSON
//   if (doc && doc->isObject())
//       if (const data::Json* key = doc->find("appKey"); key && key->isString()) use(key->text());
//
//   data::Json report = data::Json::object();
//   report.set("coins", 1200).set("ok", true);
//   out << report.dump(2);
//
// Objects keep one value per key and write their keys in sorted order; numbers are 64-bit
// integers or doubles.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wf {
class FieldVisitor;
}

namespace wf::data {

class Json {
public:
    enum class Type { Null, Bool, Integer, Number, String, Array, Object };

    // ---- making values
    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool v) : type_(Type::Bool), integer_(v ? 1 : 0) {}
    Json(int v) : type_(Type::Integer), integer_(v) {}
    Json(long v) : type_(Type::Integer), integer_(v) {}
    Json(long long v) : type_(Type::Integer), integer_(v) {}
    Json(double v) : type_(Type::Number), number_(v) {}
    Json(float v) : Json(static_cast<double>(v)) {}
    Json(std::string v) : type_(Type::String), text_(std::move(v)) {}
    Json(const char* v) : Json(std::string(v)) {}
    Json(std::vector<std::string> items);  // an array of texts
    static Json array();
    static Json object();

    // Sets a member (replacing one of the same key); a value that is not an object becomes one.
    Json& set(std::string key, Json value);
    // Appends an item; a value that is not an array becomes one.
    Json& push(Json value);

    // ---- reading values
    // Nothing when the text is not one JSON value.
    static std::optional<Json> parse(std::string_view text);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    // The member of that key; null when there is none or this is not an object.
    const Json* find(std::string_view key) const;
    // The items of an array, the values of an object's members; empty for anything else.
    const std::vector<Json>& items() const { return items_; }
    // The text of a string value; empty for anything else.
    const std::string& text() const { return text_; }
    bool boolean() const { return type_ == Type::Bool && integer_ != 0; }
    double number() const { return type_ == Type::Integer ? double(integer_) : number_; }
    long long integer() const;

    // Compact with indent < 0, else one member per line indented by that many spaces.
    std::string dump(int indent = -1) const;

private:
    friend struct JsonAccess;
    Type type_ = Type::Null;
    long long integer_ = 0;
    double number_ = 0;
    std::string text_;
    std::vector<Json> items_;
    std::vector<std::string> keys_;  // an object's keys, in the order of items_
};

// The declared fields of a value as an object: scalars, nested structs and lists; fields of
// other kinds (references, assets, vectors) as null.
Json fieldsJson(const std::function<void(FieldVisitor&)>& visitFields);

}  // namespace wf::data
