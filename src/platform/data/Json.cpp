/*
 * Implements the JSON value type on top of nlohmann::json, which stays out of the header. parse()
 * lets the library read the text and then copies the result into Json values; dump() copies the
 * other way and lets the library write. Both copies go through JsonAccess and recurse once per
 * nesting level. fieldsJson() builds the same values from declared fields by visiting them, with
 * structs and lists handled by recursion.
 */
#include "platform/data/Json.h"

#include <climits>
#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"

namespace wf::data {

// A friend of Json, so the conversions can reach its private members without the header naming a
// library type.
struct JsonAccess {
    static nlohmann::json toLib(const Json& v) {
        switch (v.type_) {
            case Json::Type::Null:
                return nullptr;
            case Json::Type::Bool:
                return v.integer_ != 0;
            case Json::Type::Integer:
                return v.integer_;
            case Json::Type::Number:
                return v.number_;
            case Json::Type::String:
                return v.text_;
            case Json::Type::Array: {
                nlohmann::json out = nlohmann::json::array();
                for (const Json& item : v.items_) out.push_back(toLib(item));
                return out;
            }
            case Json::Type::Object: {
                nlohmann::json out = nlohmann::json::object();
                // keys_ and items_ run in parallel, so both must always grow together. The
                // library's object orders its members by key, which is where the sorted output
                // comes from.
                for (size_t i = 0; i < v.items_.size(); ++i) out[v.keys_[i]] = toLib(v.items_[i]);
                return out;
            }
        }
        return nullptr;
    }

    // Kinds that Json has no type for, such as the library's binary values, become null.
    static Json fromLib(const nlohmann::json& j) {
        switch (j.type()) {
            case nlohmann::json::value_t::boolean:
                return j.get<bool>();
            case nlohmann::json::value_t::number_integer:
                return j.get<long long>();
            case nlohmann::json::value_t::number_unsigned:
                // Beyond the signed range only as a double.
                return j.get<unsigned long long>() > (unsigned long long)LLONG_MAX
                           ? Json(j.get<double>())
                           : Json(j.get<long long>());
            case nlohmann::json::value_t::number_float:
                return j.get<double>();
            case nlohmann::json::value_t::string:
                return j.get<std::string>();
            case nlohmann::json::value_t::array: {
                Json out = Json::array();
                for (const auto& item : j) out.items_.push_back(fromLib(item));
                return out;
            }
            case nlohmann::json::value_t::object: {
                Json out = Json::object();
                for (auto it = j.begin(); it != j.end(); ++it) {
                    // Pushed directly instead of through set(): the library's object already holds
                    // each key once, so no search for duplicates is needed.
                    out.keys_.push_back(it.key());
                    out.items_.push_back(fromLib(it.value()));
                }
                return out;
            }
            default:
                return Json();
        }
    }
};

// The vector came in by value, so its strings can be moved out.
Json::Json(std::vector<std::string> items) : type_(Type::Array) {
    items_.reserve(items.size());
    for (std::string& s : items) items_.emplace_back(std::move(s));
}

Json Json::array() {
    Json j;
    j.type_ = Type::Array;
    return j;
}

Json Json::object() {
    Json j;
    j.type_ = Type::Object;
    return j;
}

// Calling this on a list or scalar discards the old content first. A replaced member keeps its
// position. The returned reference allows chained calls.
Json& Json::set(std::string key, Json value) {
    if (type_ != Type::Object) *this = object();
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            items_[i] = std::move(value);
            return *this;
        }
    }
    keys_.push_back(std::move(key));
    items_.push_back(std::move(value));
    return *this;
}

// As with set(), a value of another type loses its content and starts again as an empty array.
Json& Json::push(Json value) {
    if (type_ != Type::Array) *this = array();
    items_.push_back(std::move(value));
    return *this;
}

// The pointer leads into items_, so a later set() or push() on this value may leave it dangling.
const Json* Json::find(std::string_view key) const {
    if (type_ != Type::Object) return nullptr;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return &items_[i];
    return nullptr;
}

std::optional<Json> Json::parse(std::string_view text) {
    // Values nest by recursion here (copying and destroying them too): a document nested
    // deeper than any settings file would overflow the stack, so it is refused as not JSON.
    constexpr int kMaxDepth = 256;
    bool tooDeep = false;
    // Returning false only makes the library drop a value and read on, which would give a document
    // with parts left out. The flag records that this happened, so the whole text can be refused
    // below.
    nlohmann::json::parser_callback_t depthCheck = [&](int depth, nlohmann::json::parse_event_t,
                                                       nlohmann::json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    // The last argument turns exceptions off; malformed text gives a discarded value instead.
    nlohmann::json j = nlohmann::json::parse(text, depthCheck, false);
    if (j.is_discarded() || tooDeep) return std::nullopt;
    return JsonAccess::fromLib(j);
}

// An Integer is returned exactly, the rest goes by number_: 2.7 gives 2 and -2.7 gives -2. Texts,
// lists and booleans leave number_ at 0 and so give 0. The limits sit just inside the 64-bit range
// because casting a double beyond it is undefined. NaN fails the first comparison and ends as
// LLONG_MIN.
long long Json::integer() const {
    if (type_ == Type::Integer) return integer_;
    // Fractions truncate; beyond the range (or not a number) the nearest end stands.
    if (!(number_ > -9.2e18)) return number_ > 0 ? LLONG_MAX : LLONG_MIN;
    if (number_ > 9.2e18) return LLONG_MAX;
    return static_cast<long long>(number_);
}

std::string Json::dump(int indent) const {
    // Text from outside (command line, files) may be ill-formed UTF-8: write it replaced
    // rather than throw.
    return JsonAccess::toLib(*this).dump(indent, ' ', false,
                                         nlohmann::json::error_handler_t::replace);
}

namespace {

// Declared ahead because it and FieldsToJson::visit call each other for nested structs.
Json fieldJson(const FieldRef& ref);

class FieldsToJson : public FieldVisitor {
public:
    Json out = Json::object();
    void visit(const char* name, const FieldRef& ref) override { out.set(name, fieldJson(ref)); }
};

// ref.ptr must point at the type that ref.kind names, as the casts are unchecked.
Json fieldJson(const FieldRef& ref) {
    switch (ref.kind) {
        case FieldKind::Bool:
            return *static_cast<const bool*>(ref.ptr);
        case FieldKind::Int:
            return *static_cast<const int*>(ref.ptr);
        // Widened to double, so 0.1f is written as roughly 0.1000000015.
        case FieldKind::Float:
            return *static_cast<const float*>(ref.ptr);
        case FieldKind::String:
            return *static_cast<const std::string*>(ref.ptr);
        case FieldKind::Struct: {
            FieldsToJson nested;
            ref.visitStruct(ref.ptr, nested);
            return nested.out;
        }
        case FieldKind::List: {
            Json items = Json::array();
            size_t n = ref.listSize(ref.ptr);
            // Elements go through the same function, so a list of structs becomes an array of
            // objects.
            for (size_t i = 0; i < n; ++i) items.push(fieldJson(ref.listElement(ref.ptr, i)));
            return items;
        }
        default:
            // The member is still written, as null, so the output shows that the field exists.
            return Json();
    }
}

}  // namespace

Json fieldsJson(const std::function<void(FieldVisitor&)>& visitFields) {
    FieldsToJson fields;
    visitFields(fields);
    return fields.out;
}

}  // namespace wf::data
