/*
 * Fills the declared fields of components, assets and structs from JSON. Every apply ends in
 * applyAt(), which builds a FieldApplier and hands it to the target's own field visit; for each
 * field whose name is in the JSON, assignAt() converts the value by the field's kind. Structs,
 * lists and inline assets come back through the same two methods, so one reader handles the whole
 * tree. The nested applies share the reader's seen_ stack, which finish() uses to report members
 * no field took.
 */
#include "platform/data/FieldJson.h"

#include <cstring>
#include <map>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/JsonFile.h"
#include "platform/data/SceneFile.h"

namespace wf {
namespace {

bool readFloat(const nlohmann::json& j, float& out) {
    return jsonfile::toFloat(j, out);
}

// The length must match exactly, and out must point at n floats in a row. Elements are written as
// they are read; callers that need all or nothing read into a local first, as the Quat case does.
bool readVec(const nlohmann::json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!readFloat(j[i], out[i])) return false;
    return true;
}

// Takes "#" with six or eight hex digits, or a list of three or four numbers. c is written only on
// success.
bool readColor(const nlohmann::json& j, Color& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        char* end = nullptr;
        unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
        // strtoul stops at the first character that is no hex digit, so "#12345g" ends on the g
        // and is refused.
        if (!end || *end) return false;
        c = Color::hex(static_cast<uint32_t>(v), s.size() == 9);
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Starting from ones gives a three-number list a fourth component of 1.
        float v[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i)
            if (!readFloat(j[i], v[i])) return false;
        c = {v[0], v[1], v[2], v[3]};
        return true;
    }
    return false;
}

}  // namespace

// Matches JSON members to fields while the target drives the visit. Each matched value's address
// is pushed on the reader's seen_ stack; the entries from base_ upward belong to this apply. It
// holds references only, so the JSON, the reader and the Where must outlive it.
class FieldApplier : public FieldVisitor {
public:
    FieldApplier(FieldJsonReader& r, const nlohmann::json& fields,
                 const FieldJsonReader::Where& where)
        : reader_(r), fields_(fields), where_(where) {}
    void visit(const char* name, const FieldRef& ref) override {
        auto it = fields_.find(name);
        // A field the JSON does not mention keeps its present value.
        if (it == fields_.end()) return;
        auto& seen = reader_.seen_;
        // A name visited twice must count once. With two members, one visited twice and one
        // unknown, a double entry would make the count 2 and hide the unknown member from
        // finish(). The value is noted before it is assigned, so one that does not fit is not
        // reported as unknown as well.
        if (std::find(seen.begin() + static_cast<std::ptrdiff_t>(base_), seen.end(), &*it) ==
            seen.end())
            seen.push_back(&*it);
        FieldJsonReader::Where here;
        // The link points at a Where further up the call stack, so the chain is valid only while
        // this call runs.
        here.up = &where_;
        here.name = name;
        reader_.assignAt(ref, *it, here);
    }
    // Logs the members no field took, and forgets what this apply saw.
    void finish(const std::string& source) {
        auto& seen = reader_.seen_;
        const auto first = seen.begin() + static_cast<std::ptrdiff_t>(base_);
        // Equal counts mean every member was taken, which spares the search by address. With five
        // members and four seen, the loop looks for the one left over.
        if (static_cast<size_t>(seen.end() - first) != fields_.size()) {
            for (auto& [k, val] : fields_.items()) {
                if (std::find(first, seen.end(), &val) == seen.end())
                    log::error(source + ": " + where_.text() + " has no field '" + k + "'");
            }
        }
        // Cuts the stack back to where this apply began, so the enclosing apply finds its own
        // entries on top again.
        seen.resize(base_);
    }

private:
    FieldJsonReader& reader_;
    const nlohmann::json& fields_;
    const FieldJsonReader::Where& where_;
    // Initialised from reader_, so it must stay declared after it.
    size_t base_ = reader_.seen_.size();
};

// Builds the text from the outermost place inwards by recursion. For root "Car", rootType
// "Engine", then name "gears", index 2 and name "ratio", it gives "Car/Engine.gears[2].ratio". A
// Where without up must have root set.
std::string FieldJsonReader::Where::text() const {
    if (!up) return rootType ? *root + "/" + rootType : *root;
    return up->text() + (name ? "." + std::string(name) : "[" + std::to_string(index) + "]");
}

// Without a type name the object itself is tried first, then its components in order. With one,
// the object itself is passed over, and a component must both carry exactly that name and be
// accepted.
Object* pickRefTarget(GameObject* target, bool (*accepts)(Object*), const std::string& typeName) {
    if (!target) return nullptr;
    if (typeName.empty() && accepts(target)) return target;
    for (auto& c : target->components()) {
        if (!typeName.empty() && typeName != c->typeName()) continue;
        if (accepts(c.get())) return c.get();
    }
    return nullptr;
}

// The caller must have checked the "template:" prefix, as it is cut off by length alone.
// "template:Cars/Taxi#Wheel" splits at the first '#' into body "Cars/Taxi" and type "Wheel";
// without a '#' the type stays empty and the first accepted object wins.
Object* resolveTemplateRef(const std::string& ref, bool (*accepts)(Object*),
                           const std::string& context) {
    std::string body = ref.substr(std::strlen("template:"));
    std::string type;
    if (auto hash = body.find('#'); hash != std::string::npos) {
        type = body.substr(hash + 1);
        body = body.substr(0, hash);
    }
    GameObject* t = scenefile::templateObject(body);
    if (!t) return nullptr;
    Object* o = pickRefTarget(t, accepts, type);
    if (!o) log::error(context + ": template " + body + " has nothing of the field's type");
    return o;
}

// Where keeps only the address of context, which is enough because the apply is over before this
// returns.
void FieldJsonReader::applyWith(const nlohmann::json& fields, const std::string& context,
                                const std::function<void(FieldVisitor&)>& visit) {
    Where where;
    where.root = &context;
    applyAt(fields, where, visit);
}

void FieldJsonReader::applyAt(const nlohmann::json& fields, const Where& where,
                              const std::function<void(FieldVisitor&)>& visit) {
    if (!fields.is_object()) {
        log::error(source_ + ": " + where.text() + ": fields must be an object");
        return;
    }
    // The order matters: the applier notes the stack height when built, the visit adds to it, and
    // finish() compares and cuts back.
    FieldApplier v(*this, fields, where);
    visit(v);
    v.finish(source_);
}

void FieldJsonReader::apply(const nlohmann::json& fields, Component& c) {
    Where where;
    where.root = &c.gameObject().name();
    where.rootType = c.typeName();
    applyAt(fields, where, [&](FieldVisitor& v) { c.visitFields(v); });
}

void FieldJsonReader::apply(const nlohmann::json& fields, Asset& a) {
    // An asset without a path, such as one made in code, is called "asset" in error lines.
    const std::string context = a.assetPath().empty() ? std::string("asset") : a.assetPath();
    applyWith(fields, context, [&](FieldVisitor& v) { a.visitFields(v); });
}

bool FieldJsonReader::assign(const FieldRef& ref, const nlohmann::json& j, const std::string& ctx) {
    Where where;
    where.root = &ctx;
    return assignAt(ref, j, where);
}

// The result is false only when the JSON value has the wrong form for the kind. A missing asset,
// an asset of another type or a reference without a resolver is logged on the spot and still gives
// true. Failed list elements log for themselves and do not change the list's result.
bool FieldJsonReader::assignAt(const FieldRef& ref, const nlohmann::json& j, const Where& where) {
    bool ok = true;
    switch (ref.kind) {
        case FieldKind::Bool:
            // Whole numbers count as well: 0 is false and any other is true, while 1.0 is refused.
            if (j.is_boolean())
                *static_cast<bool*>(ref.ptr) = j.get<bool>();
            else if (j.is_number_integer())
                *static_cast<bool*>(ref.ptr) = j.get<int64_t>() != 0;
            else
                ok = false;
            break;
        case FieldKind::Int:
            ok = jsonfile::toInt(j, *static_cast<int*>(ref.ptr));
            break;
        case FieldKind::Float:
            ok = readFloat(j, *static_cast<float*>(ref.ptr));
            break;
        case FieldKind::String:
            if (j.is_string())
                *static_cast<std::string*>(ref.ptr) = j.get<std::string>();
            else
                ok = false;
            break;
        case FieldKind::Vec2:
            ok = readVec(j, &static_cast<Vec2*>(ref.ptr)->x, 2);
            break;
        case FieldKind::Vec3:
            ok = readVec(j, &static_cast<Vec3*>(ref.ptr)->x, 3);
            break;
        // The JSON holds three Euler angles, not four components; the field is written only when
        // all three could be read.
        case FieldKind::Quat: {
            Vec3 e;
            ok = readVec(j, &e.x, 3);
            if (ok) *static_cast<Quat*>(ref.ptr) = Quat::euler(e);
            break;
        }
        case FieldKind::Color:
            ok = readColor(j, *static_cast<Color*>(ref.ptr));
            break;
        // Null clears the reference. Text with the "template:" prefix is resolved at once, since
        // it needs no object from the file being read; other text goes to the resolver.
        case FieldKind::Ref: {
            auto* field = static_cast<RefBase*>(ref.ptr);
            if (j.is_null()) {
                field->reset();
                break;
            }
            if (!j.is_string()) {
                ok = false;
                break;
            }
            const std::string& text = j.get_ref<const std::string&>();
            if (text.rfind("template:", 0) == 0) {
                field->reset(
                    resolveTemplateRef(text, ref.acceptsObject, source_ + ": " + where.text()));
            } else if (resolver_) {
                // The place is turned into text now, because the Where chain is gone once this
                // read returns.
                resolver_->resolveLater(field, ref.acceptsObject, text,
                                        source_ + ": " + where.text());
            } else {
                log::error(source_ + ": " + where.text() +
                           ": object references need a scene; got '" + text + "'");
            }
            break;
        }
        case FieldKind::Asset: {
            if (j.is_null()) {
                ref.assignAsset(ref.ptr, nullptr);
                break;
            }
            // Each inline asset is a new object of a registered type. It enters neither the cache
            // nor the registered assets, so two fields with the same JSON get separate assets.
            if (j.is_object()) {
                // An asset written in place: { "type": "Material", "fields": { ... } }.
                auto a = j.contains("type") && j["type"].is_string()
                             ? assets::create(j["type"].get<std::string>())
                             : nullptr;
                if (!a) {
                    log::error(source_ + ": " + where.text() +
                               ": inline asset needs a known \"type\"");
                    break;
                }
                if (j.contains("fields"))
                    applyAt(j["fields"], where, [&](FieldVisitor& v) { a->visitFields(v); });
                // The field's own setter checks the type and returns false for an asset it cannot
                // hold.
                if (!ref.assignAsset(ref.ptr, a))
                    log::error(source_ + ": " + where.text() + ": inline asset is of another type");
                break;
            }
            if (!j.is_string()) {
                ok = false;
                break;
            }
            std::string path = j.get<std::string>();
            auto a = assets::load(path);
            if (!a) {
                log::error(source_ + ": " + where.text() + ": asset '" + path + "' not found");
            } else if (!ref.assignAsset(ref.ptr, a)) {
                log::error(source_ + ": " + where.text() + ": asset '" + path +
                           "' is of another type");
            }
            break;
        }
        case FieldKind::Struct: {
            if (!j.is_object()) {
                ok = false;
                break;
            }
            // The nested apply pushes onto the same seen_ stack and cuts it back before the outer
            // visit goes on.
            applyAt(j, where, [&](FieldVisitor& v) { ref.visitStruct(ref.ptr, v); });
            break;
        }
        case FieldKind::List: {
            if (!j.is_array()) {
                ok = false;
                break;
            }
            // The list takes the JSON's length before any element is assigned. Growing it inside
            // the loop could move elements whose addresses were already handed to the resolver.
            ref.listResize(ref.ptr, j.size());
            for (size_t i = 0; i < j.size(); ++i) {
                Where item;
                item.up = &where;
                item.index = i;
                assignAt(ref.listElement(ref.ptr, i), j[i], item);
            }
            break;
        }
    }
    if (!ok)
        log::error(source_ + ": " + where.text() + ": value " + jsonfile::shortText(j) +
                   " does not fit the field");
    return ok;
}

}  // namespace wf
