// Scene objects, transforms and components.
//
// Lifecycle of a component, in order: awake (created; deferred until its object is first active
// in the hierarchy), onEnable, start (before its first step or frame), fixedUpdate (per physics
// step), contact and trigger callbacks, update (per frame), lateUpdate (after all updates),
// onDisable, onDestroy. Destruction waits for the end of the frame unless asked for at once;
// references read empty from the moment destruction begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace wf {

class GameObject;
class Component;
class Scene;
class Engine;
class Collider;
struct Collision;
struct RoutineHandle;
class Routine;

// ---- transform -------------------------------------------------------------------------------

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    Transform* parent() const { return parent_; }
    // worldPositionStays: keep the world pose (true) or the local pose (false).
    void setParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return children_[i]; }
    const std::vector<Transform*>& children() const { return children_; }
    // Child by name, or by path "A/B/C" below this transform (inactive children included).
    Transform* find(std::string_view path) const;
    Transform* root();
    bool isChildOf(const Transform* ancestor) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    void setPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }
    void translate(Vec3 delta, bool worldSpace = false);
    void rotate(Vec3 eulerDegrees, bool worldSpace = false);
    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());

    const Mat4& localToWorld() const;
    // Bumped whenever this transform or an ancestor moves; lets caches (physics, render) skip
    // unchanged objects.
    uint32_t version() const { return version_; }
    // A system keeping its own copy of a pose (the physics) watches the transform instead of
    // polling every one it holds: each change puts a watched transform once on the list of
    // changes, until the system takes the list. Watches count; a transform leaving (or no
    // longer watched) leaves the list.
    void watch();
    void unwatch();
    // Whether anything watches this transform or one below it: moving a tree nobody watches
    // changes only what is drawn.
    bool watchedInTree() const;
    // Moves on whenever a transform is first watched or changes parent, the only ways a tree
    // comes to hold a watched one: an answer of watchedInTree() that was false stays so while
    // this stands.
    static uint64_t watchEpoch() { return watchEpoch_; }
    // Appends the watched transforms that changed since the last take, each once, to `out`.
    static void takeChanges(std::vector<Transform*>& out);

private:
    friend class GameObject;
    friend class Engine;
    void markDirty();
    // Set a local value and say whether it changed; the caller marks the transform moved.
    bool assignLocalPosition(Vec3 p);
    bool assignLocalRotation(Quat q);
    void updateWorld() const;

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    mutable bool dirty_ = true;
    // The world position alone is up to date while the rest waits (things that only move ask
    // for nothing else, every frame).
    mutable bool positionValid_ = false;
    mutable Vec3 worldPosition_;
    mutable Quat worldRotation_;
    mutable Vec3 worldScale_ = Vec3::one();
    mutable Mat4 localToWorld_;
    // The inverse of localToWorld_, made on first use after each move (children moved in world
    // space ask for it every frame while their parent stands still).
    mutable Mat4 worldToLocal_;
    mutable bool inverseValid_ = false;
    static inline uint64_t watchEpoch_ = 0;
    uint32_t version_ = 0;
    uint32_t watchers_ = 0;
    int32_t changeSlot_ = -1;  // index in the list of changes, -1 while not on it
};

// ---- component -------------------------------------------------------------------------------

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    // Its start hook has run (the frame loop calls its per-frame hooks from then on).
    bool hasStarted() const { return started_; }

    // Registered type name, the name data files use.
    virtual const char* typeName() const = 0;
    virtual void visitFields(FieldVisitor&) {}

    template <typename T>
    T* getComponent() const;
    template <typename T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* getComponentInParent() const;

    // Timed steps and routines owned by this component: they stop when it is destroyed.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& h);
    void stopAllRoutines();
    // Calls fn after `seconds` of game time (unscaled when asked); returns a handle to cancel.
    RoutineHandle invoke(std::function<void()> fn, float seconds, bool unscaled = false);
    void cancelInvokes();

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The defaults mark themselves unused, so the frame loop stops calling a hook a component
    // does not override (an override should not call these).
    virtual void fixedUpdate() { unusedHooks_ |= kFixedUpdateHook; }
    virtual void update() { unusedHooks_ |= kUpdateHook; }
    virtual void lateUpdate() { unusedHooks_ |= kLateUpdateHook; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onCollisionEnter(const Collision&) {}
    // Marks itself unused too: contact pairs none of whose components override it are spared
    // building and sending a Stay event every step.
    virtual void onCollisionStay(const Collision&) { unusedHooks_ |= kCollisionStayHook; }
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}

    // Called right after the object is copied from a template, before awake, so components
    // can copy state that is not a declared field.
    virtual void copyFrom(const Component&) {}

    // Base classes that hot loops look up by the frame (UI layout, physics) tag their instances
    // with a kind bit, so a lookup is a bit test instead of a dynamic_cast. Each such class
    // claims its bit once (WF_TAGGED_KIND); past the 16th a class gets 0 and its lookups cast.
    static unsigned short claimKindBit(const char* className);
    bool hasKind(unsigned short kind) const { return (kinds_ & kind) != 0; }
    // The default onCollisionStay has run on this component: it does not override it.
    bool collisionStayUnused() const { return (unusedHooks_ & kCollisionStayHook) != 0; }

protected:
    // Called from the constructor of the tagged base class (see TaggedKind).
    void addKind(unsigned short kind) { kinds_ |= kind; }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // onEnable called, onDisable not yet
    static constexpr unsigned char kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4;
    static constexpr unsigned char kCollisionStayHook = 8;
    unsigned char unusedHooks_ = 0;
    unsigned short kinds_ = 0;
    int hookSlot_[3] = {-1, -1, -1};  // index in each of the engine's per-hook lists
};

// A class that tags its instances with a kind bit declares WF_TAGGED_KIND(Class) and calls
// addKind(kindBit()) in its constructor. Its subclasses inherit both, so TaggedKind holds for
// the tagged class only.
#define WF_TAGGED_KIND(ClassName)                                              \
    using KindClass = ClassName;                                               \
    static unsigned short kindBit() {                                          \
        static const unsigned short bit = Component::claimKindBit(#ClassName); \
        return bit;                                                            \
    }

template <typename T>
concept TaggedKind = requires {
    typename T::KindClass;
}
&&std::is_same_v<typename T::KindClass, T>;

namespace component_kinds {
// Whether components of one class are T, per class: a small open table keyed by the class's
// type_info, filled by one dynamic_cast per class. A search over a scene's components (find an
// object of a type) meets mostly other classes, and a failed dynamic_cast walks the whole class
// chain every time.
class KindTable {
public:
    struct Slot {
        const std::type_info* type = nullptr;
        bool isT = false;
        // Bytes from the class's Component part to its T part, for a cross-cast.
        std::ptrdiff_t offset = 0;
    };
    // 1 = a T, 0 = not, -1 = not known yet.
    int find(const std::type_info* type) const {
        const Slot* s = slot(type);
        return s ? s->isT : -1;
    }
    const Slot* slot(const std::type_info* type) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = hash(type);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].type == type) return &slots_[i];
            if (!slots_[i].type) return nullptr;
        }
    }
    void add(const std::type_info* type, bool isT, std::ptrdiff_t offset = 0) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        size_t i = hash(type);
        while (slots_[i].type) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = {type, isT, offset};
        ++count_;
    }

private:
    size_t hash(const std::type_info* type) const {
        return (reinterpret_cast<uintptr_t>(type) >> 4) & (slots_.size() - 1);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        count_ = 0;
        for (const Slot& s : old)
            if (s.type) add(s.type, s.isT, s.offset);
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

template <typename T>
bool isA(const Component* c) {
    thread_local KindTable table;
    const std::type_info* type = &typeid(*c);
    const int known = table.find(type);
    if (known >= 0) return known == 1;
    const bool isT = dynamic_cast<const T*>(c) != nullptr;
    table.add(type, isT);
    return isT;
}

// The component as a T that is not one of its bases (an interface such as a fade target). The
// T part of an object sits at the same place in every object of its class, so the cast is
// made once per class and the distance kept.
template <typename T>
T* crossCast(Component* c) {
    thread_local KindTable table;
    const std::type_info* type = &typeid(*c);
    if (const KindTable::Slot* s = table.slot(type))
        return s->isT ? reinterpret_cast<T*>(reinterpret_cast<char*>(c) + s->offset) : nullptr;
    T* t = dynamic_cast<T*>(c);
    table.add(type, t != nullptr,
              t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : std::ptrdiff_t{0});
    return t;
}
}  // namespace component_kinds

// The component as a T, or null: a bit test for the tagged classes, a look-up by class for the
// rest (their subclasses included: the bit says "a Graphic", not "a Text").
template <typename T>
T* componentCast(Component* c) {
    if constexpr (TaggedKind<T>) {
        if (const unsigned short bit = T::kindBit())
            return c->hasKind(bit) ? static_cast<T*>(c) : nullptr;
    }
    if constexpr (requires(Component * p) { static_cast<T*>(p); }) {
        // A class that is a T is one the same way for all its objects, so the answer is kept.
        return c && component_kinds::isA<T>(c) ? static_cast<T*>(c) : nullptr;
    }
    return c ? component_kinds::crossCast<T>(c) : nullptr;
}
template <typename T>
const T* componentCast(const Component* c) {
    return componentCast<T>(const_cast<Component*>(c));
}

// Components declare their registered name with this macro.
#define WF_COMPONENT(ClassName)                          \
public:                                                  \
    static constexpr const char* kTypeName = #ClassName; \
    const char* typeName() const override {              \
        return kTypeName;                                \
    }                                                    \
                                                         \
private:

// ---- game object -----------------------------------------------------------------------------

class GameObject final : public Object {
public:
    // Creates an object in the active scene (or under `parent`, in the parent's scene).
    static GameObject* create(std::string name = "GameObject", Transform* parent = nullptr);
    // Creates an object in a given scene (the template store, a scene being built).
    static GameObject* createIn(Scene& scene, std::string name, Transform* parent = nullptr);
    // Deep copy of `original` and its children with every component; each copy runs its own
    // creation steps. References inside the copied hierarchy point at the copies.
    static GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
    static GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation,
                                   Transform* parent = nullptr);

    // Destroy at the end of the frame (or after `delay` seconds of game time).
    static void destroy(Object* o, float delay = 0.0f);
    // Destroy at once (onDisable/onDestroy run now, memory freed at the end of the frame).
    static void destroyImmediate(Object* o);
    static void dontDestroyOnLoad(GameObject* o);

    // Finds an active object by name, or by path "A/B" (from a root when it starts with '/').
    static GameObject* find(std::string_view pathOrName);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) {
        if (l != layer_) ++layerChanges_;
        layer_ = l;
    }
    // Bumped by every layer change of any object: lets caches skip rechecking each one.
    static uint32_t layerChanges() { return layerChanges_; }
    // Bumped by every component added to any object, for the same kind of cache.
    static uint32_t componentsAdded() { return componentsAdded_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    // Path from the root, "Root/Child/Leaf".
    std::string path() const;

    template <typename T, typename... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    // Adds an already made component (the data loader uses this with registry factories).
    Component* addComponent(std::unique_ptr<Component> c, bool runLifecycle = true);

    template <typename T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get()))
                if (!c->isDestroyed()) return t;
        return nullptr;
    }
    template <typename T>
    void getComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get()))
                if (!c->isDestroyed()) out.push_back(t);
    }
    template <typename T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (auto* t = ch->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        getComponents(out);
        for (Transform* ch : transform_.children())
            ch->gameObject().getComponentsInChildren(out, includeInactive);
    }
    template <typename T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The object belongs to a template store: its components run no lifecycle.
    bool isTemplate() const;

private:
    friend class Engine;
    friend class Scene;
    friend class Transform;
    friend class Component;
    GameObject(std::string name, Scene* scene);
    void attach(std::unique_ptr<Component> c);
    void propagateActive(bool wasActive);
    void activateComponents();
    void deactivateComponents();
    void beginDestroy();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    static inline uint32_t layerChanges_ = 0;
    static inline uint32_t componentsAdded_ = 0;
    bool activeSelf_ = true;
    Scene* scene_ = nullptr;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
};

template <typename T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}
template <typename T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return owner_->getComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::getComponentInParent() const {
    return owner_->getComponentInParent<T>();
}

// Makes an empty component by registered type name; used when templates are copied. The
// component registry installs it.
std::function<std::unique_ptr<Component>(const char* typeName)>& componentFactory();

// ---- layers and tags -------------------------------------------------------------------------

namespace layers {
// Index of a named layer, -1 for an empty or unknown name.
int nameToLayer(std::string_view name);
// Name of a layer index, empty when unnamed or out of 0..31.
std::string layerToName(int layer);
void setNames(const std::vector<std::string>& names32);
bool tagDefined(std::string_view tag);
void setTags(const std::vector<std::string>& tags);
}  // namespace layers

}  // namespace wf
