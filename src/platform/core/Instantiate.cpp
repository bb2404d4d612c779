/*
 * Deep-copies a GameObject tree in two passes under a lifecycle hold. The first pass creates the
 * objects and empty components and records each source together with its copy. The second collects
 * the field addresses of a source component, replays the same visit on its copy and sends each
 * reference through those recorded pairs. The passes cannot be merged, because a field may refer
 * to an object that comes later in the tree. Activation waits until the fields are filled.
 */
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"

// Copies of objects: templates instantiated with their fields, references inside the copy
// pointing at the copy.
namespace wf {

namespace {

// Collects the addresses of a component's fields in declaration order.
class CollectVisitor : public FieldVisitor {
public:
    std::vector<FieldRef> refs;
    void visit(const char*, const FieldRef& r) override { refs.push_back(r); }
};

using RemapFn = std::function<Object*(Object*)>;

// Declared ahead because CopyVisitor calls copyField, and copyField makes a CopyVisitor for nested
// structs.
void copyField(const FieldRef& dst, const FieldRef& src, const RemapFn& remap);

// Pairs fields by position and ignores their names, so source and destination must visit the same
// fields in the same order.
class CopyVisitor : public FieldVisitor {
public:
    CopyVisitor(const std::vector<FieldRef>& src, const RemapFn& remap)
        : src_(src), remap_(remap) {}
    void visit(const char*, const FieldRef& dst) override {
        // A destination field beyond the end of the source list keeps its value; the index still
        // advances.
        if (i_ < src_.size()) copyField(dst, src_[i_], remap_);
        ++i_;
    }

private:
    // Both members are references, so the collected list and the remap function must outlive the
    // visitor.
    const std::vector<FieldRef>& src_;
    const RemapFn& remap_;
    size_t i_ = 0;
};

void copyField(const FieldRef& dst, const FieldRef& src, const RemapFn& remap) {
    // When the kinds differ the destination is left untouched, since the casts below would read
    // the wrong type.
    if (dst.kind != src.kind) return;
    switch (dst.kind) {
        case FieldKind::Bool:
            *static_cast<bool*>(dst.ptr) = *static_cast<bool*>(src.ptr);
            break;
        // Enum fields arrive here too; their traits require them to be the size of an int.
        case FieldKind::Int:
            *static_cast<int*>(dst.ptr) = *static_cast<int*>(src.ptr);
            break;
        case FieldKind::Float:
            *static_cast<float*>(dst.ptr) = *static_cast<float*>(src.ptr);
            break;
        case FieldKind::String:
            *static_cast<std::string*>(dst.ptr) = *static_cast<std::string*>(src.ptr);
            break;
        case FieldKind::Vec2:
            *static_cast<Vec2*>(dst.ptr) = *static_cast<Vec2*>(src.ptr);
            break;
        case FieldKind::Vec3:
            *static_cast<Vec3*>(dst.ptr) = *static_cast<Vec3*>(src.ptr);
            break;
        case FieldKind::Quat:
            *static_cast<Quat*>(dst.ptr) = *static_cast<Quat*>(src.ptr);
            break;
        case FieldKind::Color:
            *static_cast<Color*>(dst.ptr) = *static_cast<Color*>(src.ptr);
            break;
        case FieldKind::Ref: {
            // The target is replaced by its copy first and type-checked afterwards; one that the
            // field cannot hold becomes null.
            Object* target = remap(static_cast<RefBase*>(src.ptr)->object());
            static_cast<RefBase*>(dst.ptr)->reset(dst.acceptsObject(target) ? target : nullptr);
            break;
        }
        case FieldKind::Asset:
            // The copy shares the asset through its shared_ptr; the asset itself is not
            // duplicated.
            dst.assignAsset(dst.ptr, src.readAsset(src.ptr));
            break;
        case FieldKind::Struct: {
            // The same collect and replay as for a whole component, one level down, so structs and
            // lists can nest to any depth.
            CollectVisitor c;
            src.visitStruct(src.ptr, c);
            CopyVisitor v(c.refs, remap);
            dst.visitStruct(dst.ptr, v);
            break;
        }
        case FieldKind::List: {
            size_t n = src.listSize(src.ptr);
            // Resizing must come before any element address is taken, because it can move the
            // elements. It also drops surplus elements that the new component's constructor may
            // have added.
            dst.listResize(dst.ptr, n);
            for (size_t i = 0; i < n; ++i)
                copyField(dst.listElement(dst.ptr, i), src.listElement(src.ptr, i), remap);
            break;
        }
    }
}

}  // namespace

// Factory that makes an empty component of the same type; the data module's registry installs
// it. Without one, copying a component of an unregistered type is impossible and is logged.
std::function<std::unique_ptr<Component>(const char*)>& componentFactory() {
    // A local static is built on first use, so the factory can be installed during static
    // initialisation of another module, whatever the order.
    static std::function<std::unique_ptr<Component>(const char*)> f;
    return f;
}

// With a parent the copy keeps the original's local pose; without one it takes over the original's
// world position and rotation.
GameObject* GameObject::instantiate(const GameObject& original, Transform* parent) {
    Engine& e = Engine::get();
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;
    std::vector<std::pair<const Component*, Component*>> compPairs;

    e.holdLifecycle();
    // Copy the object tree.
    std::function<GameObject*(const GameObject&, Transform*)> copyTree =
        [&](const GameObject& src, Transform* p) -> GameObject* {
        GameObject* dst = GameObject::create(src.name_, p);
        if (!p && parent == nullptr) {
            // create() placed it in the active scene as a root already.
        }
        dst->tag_ = src.tag_;
        dst->setLayer(src.layer_);
        dst->activeSelf_ = src.activeSelf_;
        dst->transform_.localPosition_ = src.transform_.localPosition_;
        dst->transform_.localRotation_ = src.transform_.localRotation_;
        dst->transform_.localScale_ = src.transform_.localScale_;
        // The pose members were written directly, so the transform has to be marked as changed.
        dst->transform_.markDirty();
        // Recorded for every object, the root included, so a reference to any object of the tree
        // can be redirected.
        pairs.push_back({&src, dst});
        for (auto& c : src.components_) {
            if (c->isDestroyed()) continue;
            std::unique_ptr<Component> copy;
            if (componentFactory()) copy = componentFactory()(c->typeName());
            if (!copy) {
                log::error(std::string("instantiate: no factory for component ") + c->typeName() +
                           " on " + src.name_);
                // One component that cannot be made is left out; the rest of the tree is still
                // copied.
                continue;
            }
            copy->enabled_ = c->enabled_;
            // Ownership moves to the new object; the raw pointer is kept for the field pass.
            Component* raw = dst->addComponent(std::move(copy), false);
            compPairs.push_back({c.get(), raw});
        }
        for (Transform* ch : src.transform_.children_) {
            if (!ch->gameObject().isDestroyed()) copyTree(ch->gameObject(), &dst->transform_);
        }
        return dst;
    };
    GameObject* root = copyTree(original, parent);
    if (!parent) {
        // The original may sit under a parent of its own. With local x 1 under an unrotated,
        // unscaled parent at x 10, the root copy gets local x 11. The scale stays the local one.
        root->transform_.localPosition_ = original.transform_.position();
        root->transform_.localRotation_ = original.transform_.rotation();
        root->transform_.markDirty();
    }

    // Null stays null, a member of the copied tree becomes its counterpart, and anything outside
    // the tree is returned as it is, so copies go on sharing outside objects.
    RemapFn remap = [&](Object* o) -> Object* {
        if (!o) return nullptr;
        for (auto& [s, d] : pairs)
            if (s == o) return d;
        for (auto& [s, d] : compPairs)
            if (s == o) return d;
        return o;
    };
    for (auto& [src, dst] : compPairs) {
        CollectVisitor c;
        // visitFields is not const, but the collector only stores addresses, so the cast is used
        // for reading.
        const_cast<Component*>(src)->visitFields(c);
        CopyVisitor v(c.refs, remap);
        dst->visitFields(v);
        // Runs after the declared fields of this component are in place; components later in the
        // list may not have theirs yet.
        dst->copyFrom(*src);
    }
    e.releaseLifecycle();
    // Under a hold taken by a caller the activation is left to that caller, as in the overload
    // below.
    if (!root->isTemplate() && !e.lifecycleHeld()) e.activateHierarchy(root);
    return root;
}

GameObject* GameObject::instantiate(const GameObject& original, Vec3 position, Quat rotation,
                                    Transform* parent) {
    Engine& e = Engine::get();
    // This outer hold keeps the inner call from activating the copy at the original's pose before
    // the requested one is set.
    e.holdLifecycle();
    GameObject* o = instantiate(original, parent);
    o->transform_.setPositionAndRotation(position, rotation);
    e.releaseLifecycle();
    // The hold above suppressed the attach steps; run them now with the final pose.
    if (!o->isTemplate()) e.activateHierarchy(o);
    return o;
}

}  // namespace wf
