/*
 * Turns the frame's latched pointer state, or a scripted press on a given object, into enter,
 * exit, down, up, drag and click calls on components. update() offers the press and release edges
 * to the registered layers first, then hit-tests the canvases, refreshes hover and runs press,
 * drag or release on slot 0. Scripted calls skip the hit test and run the same press and release
 * on slot 1, so the two pointers keep separate press state. A press stores its handlers in the
 * slot; drag and release work from those, not from a new search. The layer list lives outside
 * EventSystem, so layers can register without one.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/detail/Layout.h"

namespace wf::ui {
namespace {

// Without an engine the run counts as watched, so hovering keeps working.
bool unwatched() {
    const Engine* e = Engine::instance();
    return e && e->unwatched();
}

// Shared by all raycasts to keep its capacity. raycast returns an object and not a node, so
// nothing points into the buffer afterwards.
std::vector<detail::Node>& rayScratch() {
    static std::vector<detail::Node> nodes;
    return nodes;
}

// The cast goes by the component's real type, so H can be an interface that Component knows
// nothing of.
template <typename H>
bool hasHandler(GameObject& go) {
    const auto& comps = go.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->isDestroyed() && c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return true;
    }
    return false;
}

// Nearest object from `go` up through its parents with an enabled handler of type H.
template <typename H>
GameObject* findHandler(GameObject* go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (hasHandler<H>(t->gameObject())) return &t->gameObject();
    return nullptr;
}

// Calls fn on every enabled handler of type H on the object. Handlers may add components or
// destroy the object meanwhile.
template <typename H, typename Fn>
bool execute(GameObject* go, Fn&& fn) {
    if (!go || go->isDestroyed() || !go->activeInHierarchy()) return false;
    bool any = false;
    // The token is read after each handler, when the object itself may be gone.
    auto alive = go->aliveToken();
    // Size and element are read anew each round: a handler that adds a component can reallocate
    // the list, which would break an iterator or reference.
    for (size_t i = 0; i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(c)) {
            fn(*h);
            any = true;
            if (!*alive) break;
        }
    }
    return any;
}

// Maps the point back into the frame's own space, so rotated and scaled elements are tested
// exactly. A frame that can't be inverted, such as one scaled to zero, catches nothing.
bool frameContains(const detail::Frame& f, Vec2 p) {
    Affine2 inv;
    return f.toScreen.inverse(inv) && f.rect.contains(inv.apply(p));
}

// ---- layers above the UI
struct LayerEntry {
    PointerLayer* layer = nullptr;
    uint64_t id = 0;  // never reused, so a press outlives its layer safely
};
// Ordered bottom to top: the back entry is the topmost layer. The list doesn't own its layers, so
// each must be removed before it is destroyed.
std::vector<LayerEntry>& layers() {
    static std::vector<LayerEntry> v;
    return v;
}
// Starts at 1 because 0 stands for "no layer".
uint64_t g_nextLayerId = 1;

// The topmost layer that takes a press at `p`; 0 when none does.
uint64_t layerAt(Vec2 p, PointerLayer** out) {
    // Writes `out` only on a hit. With a banner registered after a modal ad, a press on the banner
    // goes to the banner and a press elsewhere to the ad.
    const auto& v = layers();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (it->layer->pointerModal() || it->layer->catchesPointer(p)) {
            *out = it->layer;
            return it->id;
        }
    return 0;
}

// Returns the lowest modal layer, not the topmost; callers only need to know that one exists, or a
// name for the log.
PointerLayer* modalLayer() {
    for (const LayerEntry& e : layers())
        if (e.layer->pointerModal()) return e.layer;
    return nullptr;
}

// Null once the layer is unregistered; the release of its press is then swallowed without a call.
PointerLayer* layerById(uint64_t id) {
    for (const LayerEntry& e : layers())
        if (e.id == id) return e.layer;
    return nullptr;
}

}  // namespace

void addPointerLayer(PointerLayer* layer) {
    if (!layer) return;
    // Adding a layer again moves it to the top under a new id, so a press held under the old id no
    // longer reaches it.
    removePointerLayer(layer);
    layers().push_back({layer, g_nextLayerId++});
}

// Leaves layerPress_ alone: a press this layer took still counts as taken until its release.
void removePointerLayer(PointerLayer* layer) {
    std::erase_if(layers(), [layer](const LayerEntry& e) { return e.layer == layer; });
}

EventSystem::EventSystem() {
    slots_[1].scripted = true;
}
EventSystem::~EventSystem() = default;

GameObject* EventSystem::raycast(Vec2 p) {
    const auto& roots = Canvas::roots();
    if (roots.empty()) return nullptr;
    // Stable insertion sort: a handful of canvases, and std::stable_sort would allocate.
    order_.assign(roots.begin(), roots.end());
    // The strict comparison keeps canvases of equal sortOrder in root order. Orders 0, 5, 0 become
    // 0, 0, 5, and the reverse walk below tries the 5 first, then the later of the two zeros.
    for (size_t i = 1; i < order_.size(); ++i) {
        Canvas* c = order_[i];
        size_t j = i;
        for (; j > 0 && order_[j - 1]->sortOrder > c->sortOrder; --j) order_[j] = order_[j - 1];
        order_[j] = c;
    }
    const Vec2 screen = detail::screenSize();
    auto& nodes = rayScratch();
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        Canvas* canvas = *it;
        if (!canvas->isActiveAndEnabled() || !canvas->isRootCanvas()) continue;
        // Cleared per canvas, so a hit on an upper canvas ends the search before the lower ones
        // are collected.
        nodes.clear();
        detail::collect(*canvas, screen, nodes);
        for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
            if (!n->graphic || !n->graphic->raycastTarget || n->raycastBlocked) continue;
            if (frameContains(n->frame, p)) return n->object;
        }
    }
    return nullptr;
}

GameObject* EventSystem::pointerHit(Vec2 pos, bool force) {
    const int64_t now = time::frameCount();
    // The reference is null both after a miss and once the hit object is gone. rayHadHit_ tells
    // these apart: a miss can be reused, a lost hit is cast again.
    GameObject* cached = rayHit_.get();
    // A hit that went away or was switched off since is no answer any more.
    const bool stillThere = !rayHadHit_ || (cached && cached->activeInHierarchy());
    // A cast in frame 10 answers unforced calls in frames 11 and 12, and frame 13 casts again; a
    // forced call reuses it only within frame 10. A frame count that went backwards also drops the
    // cache.
    const bool samePlace = rayFrame_ >= 0 && pos == rayPos_ && now >= rayFrame_ && stillThere;
    // Forced (a press or release): fresh from this frame. Otherwise a few frames old will do.
    if (samePlace && now - rayFrame_ < (force ? 1 : kRayReuseFrames)) return cached;
    GameObject* hit = raycast(pos);
    rayHit_ = hit;
    rayHadHit_ = hit != nullptr;
    rayFrame_ = now;
    rayPos_ = pos;
    return hit;
}

bool EventSystem::isPointerOverUI() {
    PointerLayer* layer = nullptr;
    if (pointerTakenByLayer() || layerAt(input::pointerPosition(), &layer) != 0) return true;
    // Game code asks this to decide what a press means, so a press looks afresh here too.
    bool edge = false;
    if (input::InputSystem* in = input::InputSystem::current())
        edge = in->frame().pointerPressed || in->frame().pointerReleased;
    return pointerHit(input::pointerPosition(), edge) != nullptr;
}

void EventSystem::hover(Slot& s, GameObject* hit, Vec2 pos) {
    // An enter handler anywhere up the chain wins over a nearer object that has only an exit
    // handler.
    GameObject* target = findHandler<PointerEnterHandler>(hit);
    if (!target) target = findHandler<PointerExitHandler>(hit);
    GameObject* old = s.hover.get();
    // Moving between children of one handler keeps the same target and sends nothing.
    if (old == target) return;
    PointerEventData e;
    e.position = pos;
    e.hit = hit;
    e.scripted = s.scripted;
    // Stored before the calls, so a handler that asks hovered() already sees the new target.
    s.hover = target;
    execute<PointerExitHandler>(old, [&](PointerExitHandler& h) { h.onPointerExit(e); });
    execute<PointerEnterHandler>(target, [&](PointerEnterHandler& h) { h.onPointerEnter(e); });
}

void EventSystem::press(Slot& s, GameObject* hit, Vec2 pos) {
    // Set even when nothing was hit, so a press that began on empty space is tracked and clicks
    // nothing when released over a button.
    s.down = true;
    s.dragging = false;
    s.pressPos = s.lastPos = pos;
    GameObject* down = findHandler<PointerDownHandler>(hit);
    GameObject* clickObj = findHandler<PointerClickHandler>(hit);
    // Without a down handler the click handler counts as pressed, so pressed() still names the
    // control.
    GameObject* pressObj = down ? down : clickObj;
    s.press = pressObj;
    s.click = clickObj;
    // Searched on its own: a press on a button inside a draggable list can click the button and
    // drag the list.
    s.drag = findHandler<DragHandler>(hit);
    PointerEventData e;
    e.position = e.pressPosition = pos;
    e.hit = hit;
    e.pressed = pressObj;
    e.scripted = s.scripted;
    execute<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.onPointerDown(e); });
}

void EventSystem::drag(Slot& s, GameObject* hit, Vec2 pos) {
    GameObject* target = s.drag.get();
    // There is no distance threshold: the first change of position starts the drag.
    if (!target || pos == s.lastPos) return;
    PointerEventData e;
    e.position = pos;
    e.delta = pos - s.lastPos;
    e.pressPosition = s.pressPos;
    e.hit = hit;
    e.pressed = s.press.get();
    e.scripted = s.scripted;
    // Moves on only when a drag is sent, so each delta covers the way since the previous onDrag,
    // or since the press for the first one.
    s.lastPos = pos;
    if (!s.dragging) {
        s.dragging = true;
        // The first move sends onBeginDrag and then onDrag with the same event, so its delta isn't
        // lost.
        execute<DragHandler>(target, [&](DragHandler& h) { h.onBeginDrag(e); });
    }
    execute<DragHandler>(target, [&](DragHandler& h) { h.onDrag(e); });
}

bool EventSystem::release(Slot& s, GameObject* hit, Vec2 pos) {
    if (!s.down) return false;
    s.down = false;
    PointerEventData e;
    e.position = pos;
    e.delta = pos - s.lastPos;
    e.pressPosition = s.pressPos;
    e.hit = hit;
    e.pressed = s.press.get();
    e.scripted = s.scripted;
    // The slot is emptied before any handler runs. A handler that comes back into this class then
    // finds no press to release twice.
    GameObject* pressObj = s.press.get();
    GameObject* clickObj = s.click.get();
    GameObject* dragObj = s.drag.get();
    const bool dragged = s.dragging;
    s.press = nullptr;
    s.click = nullptr;
    s.drag = nullptr;
    s.dragging = false;
    execute<PointerUpHandler>(pressObj, [&](PointerUpHandler& h) { h.onPointerUp(e); });
    // Sent only if onBeginDrag was. A drag doesn't rule out the click below: ending over the same
    // click handler still clicks.
    if (dragged) execute<DragHandler>(dragObj, [&](DragHandler& h) { h.onEndDrag(e); });
    // A click needs the release over the same click handler the press found.
    if (clickObj && !clickObj->isDestroyed() && findHandler<PointerClickHandler>(hit) == clickObj)
        return execute<PointerClickHandler>(clickObj,
                                            [&](PointerClickHandler& h) { h.onPointerClick(e); });
    return false;
}

bool EventSystem::pointerTakenByLayer() const {
    return layerPress_ != 0 || modalLayer() != nullptr;
}

void EventSystem::cancelPointer(Slot& s, Vec2 pos) {
    // Released over nothing: pointer-up handlers let go, no click follows.
    if (s.down) release(s, nullptr, pos);
    // Does nothing when no hover is left, so this can run every frame while a layer holds the
    // pointer.
    hover(s, nullptr, pos);
}

bool EventSystem::routeToLayers(Edges& e, Vec2 pos) {
    // Goes on without layers while layerPress_ is set, to swallow the release of a press whose
    // layer has closed.
    if (layers().empty() && layerPress_ == 0) return false;
    Slot& s = slots_[0];
    auto releaseLayer = [&] {
        // The id is cleared before the call, so the layer's handler already sees the press as
        // ended.
        if (PointerLayer* l = layerById(std::exchange(layerPress_, 0))) l->layerPointerUp(pos);
    };
    bool took = false;
    if (layerPress_ != 0) {
        // The release belongs to the held press if it came alone or before a new press. Released
        // then pressed in one frame ends the old press here, and the new one is routed below.
        const bool releaseFirst = e.released && (!e.pressed || e.pressedLast);
        if (releaseFirst) {
            releaseLayer();
            e.released = false;
        } else if (e.pressed || !e.held) {
            releaseLayer();  // its release was lost; a new press begins
        } else {
            cancelPointer(s, pos);
            return true;  // still held on the layer
        }
        took = true;
    }
    if (e.pressed) {
        PointerLayer* layer = nullptr;
        if (const uint64_t id = layerAt(pos, &layer)) {
            // The UI lets go before the layer hears of the press, so a control's up and exit
            // handlers run first.
            cancelPointer(s, pos);
            layerPress_ = id;
            e.pressed = false;
            layer->layerPointerDown(pos);
            if (e.released && !e.pressedLast) {  // a tap within the frame
                releaseLayer();
                e.released = false;
            }
            took = true;
        }
    }
    // Once a layer took an edge, the canvases get nothing this frame, even if the layer closed in
    // its own release handler.
    if (took || pointerTakenByLayer()) {
        cancelPointer(s, pos);
        return true;
    }
    return false;
}

void EventSystem::update() {
    input::InputSystem* in = input::InputSystem::current();
    if (!in) return;
    const auto& f = in->frame();
    Slot& s = slots_[0];
    const Vec2 pos = f.pointerPos;
    Edges e{f.pointerPressed, f.pointerReleased, f.pointerPressedLast, f.pointerHeld};
    if (routeToLayers(e, pos)) return;
    const bool anyCanvas = !Canvas::roots().empty();
    // Without canvases an open press or hover must still be ended, so only an idle pointer returns
    // here.
    if (!anyCanvas && !s.down && !s.hover) return;
    // Presses and releases always look afresh: they decide what is clicked.
    const bool edge = e.pressed || e.released || (s.down && !e.held);
    // In a run nobody watches, hovering only tints controls nobody sees: the hit test waits
    // for a press or a release.
    if (!edge && !s.down && unwatched()) return;
    // Under a layer (a banner) the UI is hidden: no hover, and a press dragged there and
    // released clicks nothing.
    PointerLayer* over = nullptr;
    const bool hidden = layerAt(pos, &over) != 0;
    GameObject* hit = anyCanvas && !hidden ? pointerHit(pos, edge) : nullptr;

    // Hover comes first, so a control gets its enter before its down.
    hover(s, hit, pos);
    if (e.pressed && e.released) {
        // Both edges in one frame: their order decides what is held now.
        if (e.pressedLast) {
            // The old press ends and the new one stays held. In the other order, a whole tap
            // within one frame, press and release share one hit and can click.
            release(s, hit, pos);
            press(s, hit, pos);
        } else {
            press(s, hit, pos);
            release(s, hit, pos);
        }
    } else if (e.pressed) {
        press(s, hit, pos);
    } else if (e.released || (s.down && !e.held)) {
        release(s, hit, pos);
    } else if (s.down) {
        drag(s, hit, pos);
    }
}

// Doesn't ask whether another element covers the object, because scripted presses go straight to
// it. `what` is the verb for the log.
bool EventSystem::pressable(GameObject& go, const char* what) {
    if (go.isDestroyed() || !go.activeInHierarchy()) {
        log::error(std::string("ui: cannot ") + what + " '" + go.path() + "': it is not active");
        return false;
    }
    if (PointerLayer* layer = modalLayer()) {
        log::error(std::string("ui: cannot ") + what + " '" + go.path() +
                   "': " + layer->layerName() + " covers the screen");
        return false;
    }
    Canvas* root = nullptr;
    detail::Frame f;
    if (!detail::resolveFrame(go, f, &root) || !root || !root->isActiveAndEnabled()) {
        log::error(std::string("ui: cannot ") + what + " '" + go.path() +
                   "': not on an enabled canvas");
        return false;
    }
    // A group that lets rays through hides the element from the pointer.
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& c : t->gameObject().components()) {
            auto* g = componentCast<CanvasGroup>(c.get());
            if (!g || g->isDestroyed() || !g->enabled()) continue;
            if (!g->blocksRaycasts) {
                log::error(std::string("ui: cannot ") + what + " '" + go.path() +
                           "': a canvas group lets the pointer through");
                return false;
            }
            // Takes effect after the object's other components are checked, so a second group
            // beside this one can still refuse.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

bool EventSystem::click(GameObject& go) {
    if (!pressable(go, "click")) return false;
    Slot& s = slots_[1];
    // The slot holds one press, so an open scripted press is let go first, without a click.
    if (s.down) release(s, nullptr, s.lastPos);
    Ref<GameObject> ref(&go);
    // Looked up before the press, since handlers may change the hierarchy.
    Ref<GameObject> clickObj(findHandler<PointerClickHandler>(&go));
    Vec2 pos;
    if (auto* rt = go.getComponent<RectTransform>()) pos = rt->screenCenter();
    press(s, &go, pos);
    // A press handler may have destroyed the object; the release still reaches the pressed one.
    if (!release(s, ref ? &go : nullptr, pos)) return false;
    // Reached, but a non-interactable control ignores it: report that the click did nothing.
    if (GameObject* target = clickObj.get())
        for (const auto& c : target->components())
            if (auto* sel = dynamic_cast<Selectable*>(c.get()))
                if (!sel->isDestroyed() && sel->isActiveAndEnabled() && !sel->isInteractable())
                    return false;
    return true;
}

bool EventSystem::pointerDown(GameObject& go) {
    if (!pressable(go, "press")) return false;
    Slot& s = slots_[1];
    if (s.down) release(s, nullptr, s.lastPos);
    Vec2 pos;
    if (auto* rt = go.getComponent<RectTransform>()) pos = rt->screenCenter();
    press(s, &go, pos);
    // Read after the handlers ran. Even when this is false the slot stays down until pointerUp or
    // the next scripted press.
    return s.press.get() != nullptr;
}

// Has no pressable check, so a press can be ended after its object went inactive or a modal layer
// opened. The up event goes to the pressed object even when `go` is another one.
bool EventSystem::pointerUp(GameObject& go) {
    Slot& s = slots_[1];
    if (!s.down) return false;
    Vec2 pos = s.lastPos;
    if (!go.isDestroyed())
        if (auto* rt = go.getComponent<RectTransform>()) pos = rt->screenCenter();
    release(s, go.isDestroyed() ? nullptr : &go, pos);
    return true;
}

// ---- free functions ---------------------------------------------------------------------------

EventSystem* eventSystem() {
    UISystem* s = UISystem::current();
    return s ? &s->events() : nullptr;
}

bool isPointerOverUI() {
    EventSystem* es = eventSystem();
    return es && es->isPointerOverUI();
}

bool pointerTakenByLayer() {
    EventSystem* es = eventSystem();
    // Modal layers count even without an event system, because the layer list is global.
    return es ? es->pointerTakenByLayer() : modalLayer() != nullptr;
}

GameObject* raycast(Vec2 p) {
    EventSystem* es = eventSystem();
    return es ? es->raycast(p) : nullptr;
}

bool click(GameObject& go) {
    EventSystem* es = eventSystem();
    if (!es) {
        log::error("ui: no UI system to click " + go.path());
        return false;
    }
    return es->click(go);
}

bool click(std::string_view path) {
    GameObject* go = GameObject::find(path);
    if (!go) {
        log::error("ui: no active object at '" + std::string(path) + "' to click");
        return false;
    }
    return click(*go);
}

bool pointerDown(GameObject& go) {
    // Unlike click, this fails without a log entry when there is no event system.
    EventSystem* es = eventSystem();
    return es && es->pointerDown(go);
}

bool pointerUp(GameObject& go) {
    EventSystem* es = eventSystem();
    return es && es->pointerUp(go);
}

}  // namespace wf::ui
