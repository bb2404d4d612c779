/*
 * Implements the scene tree: cached world poses, component state, object creation and search, and
 * the layer and tag tables. A change to a local pose goes through markDirty, which flags the whole
 * subtree; world values are then worked out on demand by pulling from the parent. Watched
 * transforms that change are also queued on one shared list, which takeChanges drains. Activation
 * follows the same tree: callers record whether an object was active, make their change, then let
 * propagateActive compare and have components enabled or disabled. Scheduling, destruction and
 * lifecycle calls are handed to the Engine singleton.
 */
#include "platform/core/Object.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace wf {

// ---- object ----------------------------------------------------------------------------------

namespace {
// Ids are handed out from 1 upwards, so the first object gets 1 and none gets 0; the counter is
// atomic, so two threads cannot draw the same one.
std::atomic<uint64_t> g_nextId{1};
}

// Both pointers share one heap flag, which outlives the object for as long as something else holds
// it.
Object::Object() : alive_(std::make_shared<bool>(true)), aliveConst_(alive_), id_(g_nextId++) {}
Object::~Object() {
    *alive_ = false;
}

// ---- transform -------------------------------------------------------------------------------

namespace {
// Never freed: a transform may leave it during static destruction.
std::vector<Transform*>& changedTransforms() {
    static auto* list = new std::vector<Transform*>();
    return *list;
}
}  // namespace

Transform::~Transform() {
    // Forces the count to 1 so the call below drops it to zero and takes the transform off the
    // list. With three watchers left, a plain unwatch() would only count down to two and leave a
    // dangling pointer there.
    watchers_ = 1;
    unwatch();
}

void Transform::watch() {
    // Only the step from 0 to 1 can turn a false watchedInTree() into true, so further watchers
    // leave the epoch alone.
    if (watchers_++ == 0) ++watchEpoch_;
}

void Transform::unwatch() {
    // The zero test comes first because the count is unsigned and would wrap. The decrement takes
    // effect even when the function returns here.
    if (watchers_ == 0 || --watchers_ > 0 || changeSlot_ < 0) return;
    auto& list = changedTransforms();
    // Removes in constant time by moving the last entry into the freed slot. From [A, B, C],
    // removing A gives [C, B] with C's slot set to 0. When this transform is itself the last entry
    // it briefly gets its own slot back, so the reset to -1 has to come last.
    Transform* last = list.back();
    list[static_cast<size_t>(changeSlot_)] = last;
    last->changeSlot_ = changeSlot_;
    list.pop_back();
    changeSlot_ = -1;
}

bool Transform::watchedInTree() const {
    if (watchers_ > 0) return true;
    for (const Transform* c : children_)
        if (c->watchedInTree()) return true;
    return false;
}

void Transform::takeChanges(std::vector<Transform*>& out) {
    auto& list = changedTransforms();
    // Slots are cleared before the list is, so a later move of the same transform queues it again.
    for (Transform* t : list) t->changeSlot_ = -1;
    out.insert(out.end(), list.begin(), list.end());
    list.clear();
}

// Does not stop early on an already dirty transform: position() can refresh the position alone
// while dirty_ stays set, and that value would go stale here or in a child. The version must also
// count each move.
void Transform::markDirty() {
    dirty_ = true;
    positionValid_ = false;
    ++version_;
    // A slot of 0 or more means it is already queued, so several moves between two takes give one
    // entry.
    if (watchers_ > 0 && changeSlot_ < 0) {
        auto& list = changedTransforms();
        changeSlot_ = static_cast<int32_t>(list.size());
        list.push_back(this);
    }
    for (Transform* c : children_) c->markDirty();
}

void Transform::updateWorld() const {
    // A clean transform has clean ancestors, because markDirty reaches all descendants and this
    // function cleans the parent first. That is why testing this one flag is enough.
    if (!dirty_) return;
    if (parent_) {
        parent_->updateWorld();
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        // Scale is multiplied axis by axis, so it cannot express the skew that a rotated child
        // under an unevenly scaled parent gets; the matrix below does carry it.
        worldScale_ = scale(parent_->worldScale_, localScale_);
        localToWorld_ =
            parent_->localToWorld_ * Mat4::trs(localPosition_, localRotation_, localScale_);
        // Elements 12 to 14 are the translation column of the matrix.
        worldPosition_ = {localToWorld_.m[12], localToWorld_.m[13], localToWorld_.m[14]};
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
        localToWorld_ = Mat4::trs(localPosition_, localRotation_, localScale_);
    }
    dirty_ = false;
    // The inverse is dropped here rather than in markDirty; that is enough because
    // inverseTransformPoint calls this function before it tests the flag.
    inverseValid_ = false;
}

const Mat4& Transform::localToWorld() const {
    updateWorld();
    return localToWorld_;
}

bool Transform::assignLocalPosition(Vec3 p) {
    if (!p.isFinite()) {
        log::error("Transform: ignored a non-finite position on " + owner_.name());
        return false;
    }
    // Nothing moves: no version bump, so nothing downstream (children, physics) re-syncs.
    if (p == localPosition_) return false;
    localPosition_ = p;
    return true;
}

bool Transform::assignLocalRotation(Quat q) {
    if (!q.isFinite()) {
        log::error("Transform: ignored a non-finite rotation on " + owner_.name());
        return false;
    }
    // Normalized before the comparison, so a rescaled copy of the current rotation counts as no
    // change.
    const Quat n = q.normalized();
    if (n == localRotation_) return false;
    localRotation_ = n;
    return true;
}

void Transform::setLocalPosition(Vec3 p) {
    if (assignLocalPosition(p)) markDirty();
}

void Transform::setLocalRotation(Quat q) {
    if (assignLocalRotation(q)) markDirty();
}

void Transform::setLocalScale(Vec3 s) {
    // Unlike position and rotation, a non-finite scale is ignored without a log entry.
    if (!s.isFinite() || s == localScale_) return;
    localScale_ = s;
    markDirty();
}

Vec3 Transform::position() const {
    // Shortcut for callers that need only the position: the parent is brought up to date, but this
    // transform's own matrix is not built. dirty_ stays set, so a later rotation() or
    // localToWorld() still does the full update.
    if (dirty_ && !positionValid_) {
        if (parent_) {
            parent_->updateWorld();
            worldPosition_ = parent_->localToWorld_.productTranslation(localPosition_);
        } else {
            worldPosition_ = localPosition_;
        }
        positionValid_ = true;
    }
    return worldPosition_;
}
Quat Transform::rotation() const {
    updateWorld();
    return worldRotation_;
}
Vec3 Transform::lossyScale() const {
    updateWorld();
    return worldScale_;
}

void Transform::setPosition(Vec3 p) {
    if (parent_) {
        setLocalPosition(parent_->inverseTransformPoint(p));
    } else {
        setLocalPosition(p);
    }
}

void Transform::setRotation(Quat q) {
    if (parent_) {
        // World rotation is parent * local, so the local one is inverse(parent) * world.
        setLocalRotation(parent_->rotation().inverse() * q);
    } else {
        setLocalRotation(q);
    }
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    // One mark for both: the physics places every awake body this way each step, and marking
    // twice walks the children twice.
    const Vec3 local = parent_ ? parent_->inverseTransformPoint(p) : p;
    const Quat turn = parent_ ? parent_->rotation().inverse() * q : q;
    const bool moved = assignLocalPosition(local);
    // The rotation is assigned on the left of the || on purpose: with `moved` first,
    // short-circuiting would skip the rotation whenever the position had changed.
    if (assignLocalRotation(turn) || moved) markDirty();
}

Vec3 Transform::transformPoint(Vec3 local) const {
    return localToWorld().transformPoint(local);
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    updateWorld();
    if (!inverseValid_) {
        worldToLocal_ = localToWorld_.inverseAffine();
        inverseValid_ = true;
    }
    return worldToLocal_.transformPoint(world);
}

void Transform::translate(Vec3 d, bool worldSpace) {
    // A local offset is turned by the world rotation but not scaled, so the distance covered is in
    // world units.
    setPosition(position() + (worldSpace ? d : rotation() * d));
}

void Transform::rotate(Vec3 e, bool worldSpace) {
    Quat q = Quat::euler(e);
    if (worldSpace) {
        // Multiplying on the left turns about the world axes; the other branch multiplies on the
        // right, which turns about the transform's own axes.
        setRotation(q * rotation());
    } else {
        setLocalRotation(localRotation_ * q);
    }
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    // This is a squared length, so the limit is a distance of 1e-6. Closer than that there is no
    // usable direction and the rotation is kept.
    if (d.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, worldUp));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::isChildOf(const Transform* ancestor) const {
    // The walk starts at this transform, so it counts as its own child. setParent relies on that
    // to refuse parenting a transform to itself. A null ancestor gives false.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!parent_) {
        // Roots have no parent list, so their index comes from the scene's root list, or is 0
        // without a scene.
        if (!owner_.scene_) return 0;
        auto& r = owner_.scene_->roots_;
        return static_cast<int>(std::find(r.begin(), r.end(), &owner_) - r.begin());
    }
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::setSiblingIndex(int index) {
    // Roots are left in place; only children of a parent can be reordered.
    if (!parent_) return;
    auto& c = parent_->children_;
    // Taken out before clamping, so the index refers to the list without it. Moving A to 5 in [A,
    // B, C] leaves [B, C], clamps to 2 and gives [B, C, A].
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    index = clampi(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
}

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    // Each pass consumes one name: "A/B/C" looks for A, then goes on with "B/C". An empty path
    // returns this transform itself. The first child with a matching name is taken and there is no
    // backtracking, so a second A holding the wanted B is not tried.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (!c->owner_.isDestroyed() && c->owner_.name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->isChildOf(this)) {
        log::error("Transform: cannot parent " + owner_.name() + " under its own child");
        return;
    }
    ++watchEpoch_;
    // The active state and world pose are read while the old parent is still linked, since all of
    // them are derived through it.
    bool wasActive = owner_.activeInHierarchy();
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();

    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    } else if (owner_.scene_) {
        owner_.scene_->removeRoot(&owner_);
    }
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        if (parent_->owner_.scene_ != owner_.scene_) {
            Engine::get().moveToScene(&owner_, parent_->owner_.scene_);
        }
    } else if (owner_.scene_) {
        owner_.scene_->addRoot(&owner_);
    }
    if (worldPositionStays) {
        if (parent_) {
            Quat pr = parent_->rotation();
            Vec3 ps = parent_->lossyScale();
            // The local values are written directly, not through the setters, so the subtree is
            // marked once below.
            localPosition_ = parent_->inverseTransformPoint(wp);
            localRotation_ = (pr.inverse() * wr).normalized();
            // Divides out the parent's scale per axis: a world scale of 6 under a parent of 2
            // becomes 3. A zero parent axis keeps the world value instead of dividing by zero.
            localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed even when the local pose is unchanged, because the world pose now depends on another
    // parent.
    markDirty();
    owner_.propagateActive(wasActive);
}

// ---- component -------------------------------------------------------------------------------

Component::~Component() = default;

unsigned short Component::claimKindBit(const char* className) {
    static std::atomic<int> claimed{0};
    // The atomic increment gives each caller its own number: the first gets bit 1, the third 1 <<
    // 2 = 4, the sixteenth 32768, the last that fits an unsigned short.
    const int n = claimed.fetch_add(1);
    if (n >= 16) {
        log::error(std::string("components: no kind bit is left for ") + className +
                   "; its lookups cast instead");
        return 0;
    }
    return static_cast<unsigned short>(1u << n);
}

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}

bool Component::isActiveAndEnabled() const {
    return !isDestroyed() && enabled_ && owner_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool e) {
    if (enabled_ == e || isDestroyed()) return;
    enabled_ = e;
    // The flag is already stored at this point, so templates and held lifecycles keep the new
    // setting without any hook being triggered from here.
    if (!owner_ || owner_->isTemplate() || Engine::get().lifecycleHeld()) return;
    if (e) {
        // Under an inactive object, enabling only records the flag.
        if (owner_->activeInHierarchy()) Engine::get().enableComponent(this);
    } else {
        Engine::get().disableComponent(this);
    }
}

RoutineHandle Component::startRoutine(Routine routine) {
    return Engine::get().schedule(this, std::move(routine));
}

void Component::stopRoutine(const RoutineHandle& h) {
    Engine::get().stopScheduled(h.id);
}

void Component::stopAllRoutines() {
    // The two flags select routines and delayed calls; cancelInvokes passes them the other way
    // round.
    Engine::get().stopScheduledOf(this, true, false);
}

RoutineHandle Component::invoke(std::function<void()> fn, float seconds, bool unscaled) {
    return Engine::get().scheduleCall(this, std::move(fn), seconds, unscaled);
}

void Component::cancelInvokes() {
    Engine::get().stopScheduledOf(this, false, true);
}

// ---- game object -----------------------------------------------------------------------------

GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {}

GameObject::~GameObject() = default;

GameObject* GameObject::create(std::string name, Transform* parent) {
    Engine& e = Engine::get();
    // The parent's scene is dereferenced, so a given parent must already belong to a scene.
    return createIn(parent ? *parent->gameObject().scene() : e.activeScene(), std::move(name),
                    parent);
}

GameObject* GameObject::createIn(Scene& sceneRef, std::string name, Transform* parent) {
    Engine& e = Engine::get();
    Scene* scene = &sceneRef;
    GameObject* o = e.newObject(std::move(name), scene);
    if (parent) {
        // Linked by hand rather than with setParent: a new transform has no world pose to keep,
        // starts out dirty and has no watchers.
        o->transform_.parent_ = parent;
        parent->children_.push_back(&o->transform_);
    } else {
        scene->addRoot(o);
    }
    return o;
}

bool GameObject::isTemplate() const {
    return scene_ && scene_->templateStore_;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        if (!t->gameObject().activeSelf_) return false;
    }
    // Destruction is checked for this object only; for the ancestors just activeSelf_ counts.
    return !isDestroyed();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    // Must be read before the flag changes, as propagateActive acts only on a difference.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    propagateActive(was);
}

void GameObject::propagateActive(bool wasActive) {
    if (isTemplate() || Engine::get().lifecycleHeld()) return;
    bool now = activeInHierarchy();
    // Switching a child on under an inactive parent gives false before and after, so nothing runs.
    if (now == wasActive) return;
    if (now) {
        Engine::get().activateHierarchy(this);
    } else {
        deactivateComponents();
    }
}

void GameObject::deactivateComponents() {
    // Children first would differ from the usual order; parents then children keeps it simple
    // and predictable.
    for (size_t i = 0; i < components_.size(); ++i) {
        // Indexed, with the size read again each pass, so the loop stays valid if disabling a
        // component makes the vector grow.
        Component* c = components_[i].get();
        if (c->live_) Engine::get().disableComponent(c);
    }
    for (size_t i = 0; i < transform_.children_.size(); ++i) {
        GameObject& ch = transform_.children_[i]->gameObject();
        // A child that is switched off itself was already inactive, so its subtree has nothing to
        // disable.
        if (ch.activeSelf_) ch.deactivateComponents();
    }
}

void GameObject::attach(std::unique_ptr<Component> c) {
    addComponent(std::move(c), true);
}

Component* GameObject::addComponent(std::unique_ptr<Component> c, bool runLifecycle) {
    Component* raw = c.get();
    // The owner is set before the engine is told, because the component reaches its object and
    // transform through it.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    ++componentsAdded_;
    if (runLifecycle) Engine::get().componentAttached(raw);
    return raw;
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        p = t->gameObject().name() + "/" + p;
    return p;
}

void GameObject::destroy(Object* o, float delay) {
    if (o) Engine::get().queueDestroy(o, delay);
}

void GameObject::destroyImmediate(Object* o) {
    if (o) Engine::get().destroyNow(o);
}

void GameObject::dontDestroyOnLoad(GameObject* o) {
    if (!o) return;
    // The whole tree moves with its root, since a child shares its parent's scene.
    GameObject* root = &o->transform_.root()->gameObject();
    Engine& e = Engine::get();
    if (root->scene_ == &e.keepAliveScene()) return;
    e.moveToScene(root, &e.keepAliveScene());
}

namespace {
// Tries the roots first, then, unless the path was anchored with a slash, any object in the scene
// as the start of the path. An inactive match is passed over and the search continues.
GameObject* findInScene(Scene& s, std::string_view path, bool fromRoot) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (GameObject* r : s.rootObjects()) {
        if (r->isDestroyed()) continue;
        if (r->name() == first) {
            Transform* t = rest.empty() ? &r->transform() : r->transform().find(rest);
            if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
        }
    }
    if (fromRoot) return nullptr;
    // Not from a root: search every subtree for the path.
    std::vector<Transform*> stack;
    // Pushed in order and popped from the back, so the last root and the last child are visited
    // first when several names match.
    for (GameObject* r : s.rootObjects()) stack.push_back(&r->transform());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject().isDestroyed()) continue;
        if (t->gameObject().name() == first) {
            Transform* hit = rest.empty() ? t : t->find(rest);
            if (hit && hit->gameObject().activeInHierarchy()) return &hit->gameObject();
        }
        for (Transform* c : t->children()) stack.push_back(c);
    }
    return nullptr;
}
}  // namespace

GameObject* GameObject::find(std::string_view path) {
    Engine& e = Engine::get();
    bool fromRoot = !path.empty() && path[0] == '/';
    // "/A/B" becomes "A/B" and is matched from roots only; a lone "/" ends up empty and finds
    // nothing.
    if (fromRoot) path.remove_prefix(1);
    if (path.empty()) return nullptr;
    if (auto* o = findInScene(e.activeScene(), path, fromRoot)) return o;
    return findInScene(e.keepAliveScene(), path, fromRoot);
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    Engine& e = Engine::get();
    for (Scene* s : {&e.activeScene(), &e.keepAliveScene()}) {
        std::vector<Transform*> stack;
        // Pushed in reverse so they are popped in hierarchy order, which makes the first result of
        // findWithTag the topmost match.
        for (auto it = s->rootObjects().rbegin(); it != s->rootObjects().rend(); ++it)
            stack.push_back(&(*it)->transform());
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            GameObject& g = t->gameObject();
            // Skipping here also skips the children, so everything reached has active ancestors
            // and activeSelf() is enough.
            if (g.isDestroyed() || !g.activeSelf()) continue;
            if (g.tag() == tag) out.push_back(&g);
            for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
                stack.push_back(*it);
        }
    }
    return out;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    auto all = findGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// ---- layers and tags -------------------------------------------------------------------------

namespace {
std::array<std::string, 32>& layerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
std::vector<std::string>& tagList() {
    static std::vector<std::string> t = {"Untagged",   "Respawn", "Finish",        "EditorOnly",
                                         "MainCamera", "Player",  "GameController"};
    return t;
}
}  // namespace

namespace layers {
int nameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this test an empty name would match the first
    // of them, slot 3 by default.
    if (name.empty()) return -1;
    auto& n = layerNames();
    for (int i = 0; i < 32; ++i)
        if (n[i] == name) return i;
    return -1;
}
std::string layerToName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return layerNames()[layer];
}
void setNames(const std::vector<std::string>& names) {
    auto& n = layerNames();
    // Rewrites all 32 slots: with three names given, slots 3 to 31 become empty, the built-in "UI"
    // included. Names past the 32nd are ignored.
    for (int i = 0; i < 32; ++i)
        n[i] = i < static_cast<int>(names.size()) ? names[i] : std::string{};
}
bool tagDefined(std::string_view tag) {
    auto& t = tagList();
    return std::find(t.begin(), t.end(), tag) != t.end();
}
void setTags(const std::vector<std::string>& tags) {
    // Replaces the list outright, so the built-in tags remain defined only if they are passed in
    // again.
    tagList() = tags;
}
}  // namespace layers

}  // namespace wf
