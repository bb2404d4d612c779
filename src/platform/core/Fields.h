// Field declarations of components: one visitor over (name, value) pairs serves loading from
// data files, copying templates and the debug inspector.
//
//   void visitFields(FieldVisitor& v) override {
//       v.field("motorTorque", motorTorque);
//       v.field("wheels", wheels);          // std::vector of a struct with its own visitFields
//       v.field("rigid", rigid);            // Ref<Rigidbody>
//   }
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace wf {

class Object;
class Asset;

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Quat,
    Color,
    Ref,
    Asset,
    Struct,
    List
};

class FieldVisitor;

// Type-erased access to one field.
struct FieldRef {
    FieldKind kind;
    void* ptr;
    // Ref: accepts the target when it is of the field's type.
    bool (*acceptsObject)(Object*) = nullptr;
    // Asset: stored in a std::shared_ptr<T>; accepts and assigns an asset of the field's type.
    bool (*assignAsset)(void* field, const std::shared_ptr<Asset>& asset) = nullptr;
    std::shared_ptr<Asset> (*readAsset)(const void* field) = nullptr;
    // Struct: visits the fields of the nested value.
    void (*visitStruct)(void* value, FieldVisitor& v) = nullptr;
    // List: element access.
    size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, size_t n) = nullptr;
    FieldRef (*listElement)(void* list, size_t i) = nullptr;
    // Enum stored as an int-sized value.
    bool isEnum = false;
};

template <typename T>
struct FieldTraits;  // specialised below

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void visit(const char* name, const FieldRef& ref) = 0;

    template <typename T>
    void field(const char* name, T& value) {
        visit(name, FieldTraits<T>::make(&value));
    }
};

template <typename T>
concept HasVisitFields = requires(T t, FieldVisitor& v) {
    t.visitFields(v);
};

template <typename T>
FieldRef makeFieldRef(T* p) {
    return FieldTraits<T>::make(p);
}

#define WF_SCALAR_FIELD(Type, Kind)                                            \
    template <>                                                                \
    struct FieldTraits<Type> {                                                 \
        static FieldRef make(Type* p) { return FieldRef{FieldKind::Kind, p}; } \
    };
WF_SCALAR_FIELD(bool, Bool)
WF_SCALAR_FIELD(int, Int)
WF_SCALAR_FIELD(float, Float)
WF_SCALAR_FIELD(std::string, String)
WF_SCALAR_FIELD(Vec2, Vec2)
WF_SCALAR_FIELD(Vec3, Vec3)
WF_SCALAR_FIELD(Quat, Quat)
WF_SCALAR_FIELD(Color, Color)
#undef WF_SCALAR_FIELD

template <typename T>
requires std::is_enum_v<T>
struct FieldTraits<T> {
    static_assert(sizeof(T) == sizeof(int), "enum fields are stored as int");
    static FieldRef make(T* p) {
        FieldRef r{FieldKind::Int, p};
        r.isEnum = true;
        return r;
    }
};

template <typename T>
struct FieldTraits<Ref<T>> {
    static FieldRef make(Ref<T>* p) {
        FieldRef r{FieldKind::Ref, static_cast<RefBase*>(p)};
        r.acceptsObject = [](Object* o) { return o == nullptr || dynamic_cast<T*>(o) != nullptr; };
        return r;
    }
};

template <typename T>
requires std::is_base_of_v<Asset, T>
struct FieldTraits<std::shared_ptr<T>> {
    static FieldRef make(std::shared_ptr<T>* p) {
        FieldRef r{FieldKind::Asset, p};
        r.assignAsset = [](void* f, const std::shared_ptr<Asset>& a) {
            auto typed = std::dynamic_pointer_cast<T>(a);
            if (a && !typed) return false;
            *static_cast<std::shared_ptr<T>*>(f) = typed;
            return true;
        };
        r.readAsset = [](const void* f) -> std::shared_ptr<Asset> {
            return *static_cast<const std::shared_ptr<T>*>(f);
        };
        return r;
    }
};

template <typename T>
requires HasVisitFields<T>
struct FieldTraits<T> {
    static FieldRef make(T* p) {
        FieldRef r{FieldKind::Struct, p};
        r.visitStruct = [](void* v, FieldVisitor& vis) { static_cast<T*>(v)->visitFields(vis); };
        return r;
    }
};

template <typename T>
struct FieldTraits<std::vector<T>> {
    static FieldRef make(std::vector<T>* p) {
        FieldRef r{FieldKind::List, p};
        r.listSize = [](const void* l) { return static_cast<const std::vector<T>*>(l)->size(); };
        r.listResize = [](void* l, size_t n) { static_cast<std::vector<T>*>(l)->resize(n); };
        r.listElement = [](void* l, size_t i) {
            return FieldTraits<T>::make(&(*static_cast<std::vector<T>*>(l))[i]);
        };
        return r;
    }
};

// Base of data assets (clips, materials, meshes, particle settings, data objects): shared,
// loaded by path, never copied with templates.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& assetPath() const { return assetPath_; }
    void setAssetPath(std::string p) { assetPath_ = std::move(p); }
    virtual void visitFields(FieldVisitor&) {}

private:
    std::string assetPath_;
};

}  // namespace wf
