/*
 * Tests the life of game objects and components: callback order, activation, creation and
 * destruction during a frame, copying, searching, transforms and scene loading. Probe components
 * append each callback to the shared g_trace, and a test compares the whole list, so a missing,
 * extra or misplaced callback fails it. The usual pattern is to build objects, clear the trace,
 * run frames through the harness and compare. The harness frame of 0.02 s equals the physics step,
 * which keeps one step entry per probe and frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

using namespace wf;

namespace {

// Shared by the probes of a test and emptied by the fixture's constructor; entries read
// "id.callback" in the order they happened.
std::vector<std::string> g_trace;

// Records its callbacks under its id. It also carries references to an object and to another
// probe, so that copying can be checked for remapping, and a hook that lets a test act in the
// middle of a frame.
class Probe : public Component {
    WF_COMPONENT(Probe)
public:
    // The id for probes built from now on. Awake and enable run inside addComponent, so setting id
    // on the returned pointer comes too late for those two entries.
    static inline std::string nextId = "p";
    std::string id = nextId;
    Ref<GameObject> target;
    Ref<Probe> peer;
    std::function<void(Probe&)> onUpdate;
    // Names the fields that a copy takes over: the template test finds the id, target and peer of
    // the original in the copied probes.
    void visitFields(FieldVisitor& v) override {
        v.field("id", id);
        v.field("target", target);
        v.field("peer", peer);
    }
    void awake() override { g_trace.push_back(id + ".awake"); }
    void onEnable() override { g_trace.push_back(id + ".enable"); }
    void start() override { g_trace.push_back(id + ".start"); }
    void fixedUpdate() override { g_trace.push_back(id + ".step"); }
    void update() override {
        // Recorded before the hook runs, so whatever the hook creates shows up after this entry.
        g_trace.push_back(id + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void lateUpdate() override { g_trace.push_back(id + ".late"); }
    void onDisable() override { g_trace.push_back(id + ".disable"); }
    void onDestroy() override { g_trace.push_back(id + ".destroy"); }
};

// Classes for the look-up by class: a base, a subclass with its own name, one without, and
// many others so the table of known classes grows past its first size.
class Part : public Component {
    WF_COMPONENT(Part)
};
class Wing : public Part {
    WF_COMPONENT(Wing)
};
// Without a macro of its own it inherits what Wing declares, so a look-up that went by type name
// could not tell the two apart.
class PlainWing : public Wing {};
// An interface beside Component (as fade targets are), behind a member so its part of a lamp
// does not start where the component does.
class Glowing {
public:
    virtual ~Glowing() = default;
    float glow = 0;
};
class Lamp : public Component, public Glowing {
    WF_COMPONENT(Lamp)
};
// Each N makes a distinct class, yet they share one type name; only the class itself can separate
// Filler<3> from Filler<79>.
template <int N>
class Filler : public Component {
public:
    const char* typeName() const override { return "Filler"; }
};

struct ObjectTest : ::testing::Test {
    // The harness member is built before this body runs, so the trace is emptied and the factory
    // set with the engine already up.
    ObjectTest() {
        g_trace.clear();
        componentFactory() = [](const char* n) -> std::unique_ptr<Component> {
            if (std::string(n) == Probe::kTypeName) return std::make_unique<Probe>();
            return nullptr;
        };
    }
    test::Harness h{
        test::HarnessOptions{.frameTime = 0.02, .seed = 1, .captureLog = true, .assetsDir = {}}};
};

}  // namespace

TEST_F(ObjectTest, LifecycleRunsInOrder) {
    GameObject* o = h.make("A");
    // Awake and enable run at once when added to an active object.
    auto* p = o->addComponent<Probe>();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"p.awake", "p.enable"}));
    g_trace.clear();
    h.frames(1);  // 0.02 s frame = exactly one physics step
    EXPECT_EQ(g_trace, (std::vector<std::string>{"p.start", "p.step", "p.update", "p.late"}));
    g_trace.clear();
    p->setEnabled(false);
    h.frames(1);
    GameObject::destroy(o);
    h.frames(1);
    // A disabled probe gets no step, update or late entry, and destroying it does not report a
    // second disable.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"p.disable", "p.destroy"}));
}

TEST_F(ObjectTest, ComponentsOnInactiveObjectsWaitForActivation) {
    GameObject* parent = h.make("Parent");
    GameObject* child = h.make("Child", parent);
    parent->setActive(false);
    child->addComponent<Probe>();
    EXPECT_TRUE(g_trace.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    h.frames(2);
    EXPECT_TRUE(g_trace.empty());
    parent->setActive(true);
    // The awake held back while the parent was inactive comes now, within setActive and without
    // waiting for a frame.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"p.awake", "p.enable"}));
    g_trace.clear();
    parent->setActive(false);
    // No start or destroy entry: no frame ran while the probe was active, and switching an object
    // off only disables its components.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"p.disable"}));
}

TEST_F(ObjectTest, ObjectsCreatedOrDestroyedDuringAFrame) {
    GameObject* a = h.make("A");
    auto* pa = a->addComponent<Probe>();
    // Awake and enable were already traced as "p"; the clear below drops them, so the later
    // entries carry the new id.
    pa->id = "a";
    GameObject* b = h.make("B");
    auto* pb = b->addComponent<Probe>();
    pb->id = "b";
    h.frames(1);
    g_trace.clear();
    Ref<GameObject> bRef = b;
    // During a's update: destroy b (end of frame) and create c.
    pa->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        GameObject::destroy(b);
        GameObject* c = GameObject::create("C");
        Probe::nextId = "c";
        c->addComponent<Probe>();
        Probe::nextId = "p";
    };
    h.frames(1);
    // b still runs this frame (destroy waits for the end of the frame); c starts next frame.
    EXPECT_EQ(g_trace,
              (std::vector<std::string>{"a.step", "b.step", "a.update", "c.awake", "c.enable",
                                        "b.update", "a.late", "b.late", "b.disable", "b.destroy"}));
    EXPECT_FALSE(bRef);
    g_trace.clear();
    h.frames(1);
    // The start of c comes before the physics step of the same frame, so c takes part in that
    // frame from its first step on.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c.start", "a.step", "c.step", "a.update",
                                                 "c.update", "a.late", "c.late"}));
}

TEST_F(ObjectTest, WeakReferencesReadEmptyAfterDestroy) {
    GameObject* o = h.make("A");
    auto* p = o->addComponent<Probe>();
    Ref<GameObject> ro = o;
    Ref<Probe> rp = p;
    // A reference to the base class made from one to the subclass follows the same object and must
    // empty with it.
    Ref<Component> rc = rp;
    EXPECT_TRUE(ro && rp && rc);
    // The references empty during this call, although the memory stays until the next frame.
    GameObject::destroyImmediate(o);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rp);
    EXPECT_EQ(rc.get(), nullptr);
    h.frames(1);  // memory freed here; the refs still read empty
    EXPECT_FALSE(ro);
    EXPECT_EQ(GameObject::find("A"), nullptr);
}

TEST_F(ObjectTest, DelayedDestroyWaitsForGameTime) {
    GameObject* o = h.make("A");
    Ref<GameObject> r = o;
    GameObject::destroy(o, 0.5f);
    // 0.4 s is short of the 0.5 s delay; the next 0.2 s bring the total to 0.6 s and past it.
    h.seconds(0.4);
    EXPECT_TRUE(r);
    h.seconds(0.2);
    EXPECT_FALSE(r);
}

TEST_F(ObjectTest, TemplateCopiesRemapInternalReferencesAndRunTheirOwnCreation) {
    GameObject* root = h.make("Car");
    GameObject* wheel = h.make("Wheel", root);
    GameObject* outside = h.make("Outside");
    auto* p = root->addComponent<Probe>();
    p->id = "root";
    p->target = wheel;
    auto* q = wheel->addComponent<Probe>();
    q->id = "wheel";
    q->peer = p;
    q->target = outside;
    wheel->transform().setLocalPosition({1, 2, 3});
    g_trace.clear();

    // The copied root goes to x = 10 unrotated and the wheel keeps its local (1, 2, 3), so the
    // wheel ends at x = 11, z = 3.
    GameObject* copy = GameObject::instantiate(*root, Vec3{10, 0, 0}, Quat::identity());
    // The copied ids already show in awake, so fields are filled before the callbacks run, and the
    // parent's probe wakes before the child's.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"root.awake", "root.enable", "wheel.awake",
                                                 "wheel.enable"}));
    auto* cp = copy->getComponent<Probe>();
    Transform* cw = copy->transform().find("Wheel");
    ASSERT_NE(cw, nullptr);
    auto* cq = cw->gameObject().getComponent<Probe>();
    EXPECT_EQ(cp->target.get(), &cw->gameObject());  // inside the copy: remapped
    EXPECT_EQ(cq->peer.get(), cp);
    EXPECT_EQ(cq->target.get(), outside);  // outside the copy: kept
    EXPECT_NEAR(cw->position().x, 11.0f, 1e-5f);
    EXPECT_NEAR(cw->position().z, 3.0f, 1e-5f);
}

TEST_F(ObjectTest, FindByPathTagAndType) {
    GameObject* ui = h.make("UI");
    GameObject* gas = h.make("Gas", ui);
    GameObject* brake = h.make("Brake", gas);
    brake->setTag("Player");
    brake->addComponent<Probe>();
    // Without a leading slash the path may begin at any depth; with one it begins at a root, which
    // is why /Gas/Brake finds nothing.
    EXPECT_EQ(GameObject::find("Gas/Brake"), brake);
    EXPECT_EQ(GameObject::find("/UI/Gas/Brake"), brake);
    EXPECT_EQ(GameObject::find("/Gas/Brake"), nullptr);
    EXPECT_EQ(GameObject::findWithTag("Player"), brake);
    EXPECT_NE(findObjectOfType<Probe>(), nullptr);
    // Switching off the root hides the whole branch from the searches; passing true to
    // findObjectOfType takes in inactive objects.
    ui->setActive(false);
    EXPECT_EQ(GameObject::find("Gas/Brake"), nullptr);
    EXPECT_EQ(findObjectOfType<Probe>(), nullptr);
    EXPECT_NE(findObjectOfType<Probe>(true), nullptr);
}

TEST_F(ObjectTest, ReparentingKeepsWorldOrLocalPose) {
    GameObject* a = h.make("A");
    a->transform().setPosition({10, 0, 0});
    a->transform().setRotation(Quat::euler(0, 90, 0));
    GameObject* b = h.make("B");
    b->transform().setPosition({0, 0, 5});
    // True keeps the world pose: b stays at (0, 0, 5) although its new parent is moved and turned.
    // False, used for c below, keeps the local numbers instead.
    b->transform().setParent(&a->transform(), true);
    EXPECT_NEAR(b->transform().position().z, 5.0f, 1e-4f);
    EXPECT_NEAR(b->transform().position().x, 0.0f, 1e-4f);
    GameObject* c = h.make("C");
    c->transform().setLocalPosition({0, 0, 1});
    c->transform().setParent(&a->transform(), false);
    // Local (0,0,1) under a yaw of 90 at x=10 lands at x=11.
    EXPECT_NEAR(c->transform().position().x, 11.0f, 1e-4f);
}

TEST_F(ObjectTest, AWorldPositionLandsWhereSetAfterAnyAncestorMoves) {
    // Moving in world space goes through the parent's inverse, which is kept between moves.
    GameObject* a = h.make("A");
    GameObject* b = h.make("B", a);
    GameObject* c = h.make("C", b);
    b->transform().setLocalPosition({1, 0, 0});
    b->transform().setLocalScale({2, 2, 2});
    const Vec3 target{3, 4, 5};
    // Sets the world position of c and reads it back. Each call below follows another kind of
    // ancestor change, and an inverse left over from before that change would put c somewhere
    // else.
    auto landsAtTarget = [&](const char* after) {
        c->transform().setPosition(target);
        const Vec3 p = c->transform().position();
        EXPECT_NEAR(p.x, target.x, 1e-4f) << after;
        EXPECT_NEAR(p.y, target.y, 1e-4f) << after;
        EXPECT_NEAR(p.z, target.z, 1e-4f) << after;
    };
    landsAtTarget("first move");
    a->transform().setLocalRotation(Quat::euler(0, 90, 0));
    landsAtTarget("the grandparent turned");
    b->transform().setLocalScale({1, 3, 1});
    landsAtTarget("the parent scaled");
    // Once b is detached with its world pose kept, moving a must no longer carry c along, so c is
    // still at x = 3 when it is moved by 1 along the world axis and ends at 4.
    b->transform().setParent(nullptr, true);
    a->transform().setLocalPosition({7, 0, 0});
    c->transform().translate({1, 0, 0}, true);
    EXPECT_NEAR(c->transform().position().x, target.x + 1, 1e-4f) << "translated";
}

TEST_F(ObjectTest, APoseSetToWhatItIsChangesNoVersionBelowOrAbove) {
    // Physics, UI layout and the vehicle's parts re-sync on a version change: setting the pose
    // an object already has (an animator holding a key, a parked wheel) must not count as one.
    GameObject* a = h.make("A");
    GameObject* b = h.make("B", a);
    a->transform().setLocalPosition({1, 2, 3});
    a->transform().setLocalRotation(Quat::euler(10, 20, 30));
    a->transform().setLocalScale({2, 2, 2});
    // Versions are compared for equality or difference, so the test does not depend on how far one
    // change advances them.
    const uint32_t va = a->transform().version(), vb = b->transform().version();
    a->transform().setLocalPosition({1, 2, 3});
    // Writes back the stored quaternion itself; building it anew from angles would also test the
    // conversion.
    a->transform().setLocalRotation(a->transform().localRotation());
    a->transform().setLocalScale({2, 2, 2});
    EXPECT_EQ(a->transform().version(), va);
    EXPECT_EQ(b->transform().version(), vb);
    a->transform().setLocalPosition({1, 2, 4});
    EXPECT_NE(a->transform().version(), va);
    EXPECT_NE(b->transform().version(), vb);  // a child moves with its parent
}

template <int... N>
void addFillers(GameObject& g, std::integer_sequence<int, N...>) {
    (g.addComponent<Filler<N>>(), ...);
}

TEST_F(ObjectTest, ComponentsAreFoundByClassAndSubclassAmongMany) {
    GameObject* g = h.make("G");
    // Adds 80 separate classes, Filler<0> to Filler<79>, so that later look-ups run against a
    // crowded table.
    addFillers(*g, std::make_integer_sequence<int, 80>{});
    // Asked before a Part exists: this miss must not be remembered for the object once a PlainWing
    // is added.
    EXPECT_EQ(g->getComponent<Part>(), nullptr);
    auto* plain = g->addComponent<PlainWing>();
    EXPECT_EQ(g->getComponent<Part>(), plain);
    EXPECT_EQ(g->getComponent<Wing>(), plain);
    GameObject* other = h.make("Other");
    auto* part = other->addComponent<Part>();
    EXPECT_EQ(other->getComponent<Wing>(), nullptr);  // a base is not its subclass
    EXPECT_EQ(other->getComponent<Part>(), part);
    EXPECT_EQ(other->getComponent<Filler<3>>(), nullptr);
    EXPECT_NE(g->getComponent<Filler<79>>(), nullptr);
    std::vector<Part*> parts;
    g->getComponents(parts);
    EXPECT_EQ(parts, (std::vector<Part*>{plain}));

    // By interface: classes seen without it stay without it, and a class with it yields its
    // interface part, on every object of that class.
    std::vector<Glowing*> glowing;
    // Asked before g holds a Lamp, so the fillers and the wing are tested against the interface
    // first; the same query must still find the lamp added afterwards.
    g->getComponents(glowing);
    EXPECT_TRUE(glowing.empty());
    Lamp* lamps[] = {g->addComponent<Lamp>(), other->addComponent<Lamp>()};
    for (Lamp* lamp : lamps) {
        glowing.clear();
        lamp->gameObject().getComponents(glowing);
        EXPECT_EQ(glowing, (std::vector<Glowing*>{static_cast<Glowing*>(lamp)}));
    }
    // The two addresses must differ, or the comparison above would also pass for a component
    // pointer handed out without adjustment.
    EXPECT_NE(static_cast<void*>(static_cast<Glowing*>(lamps[0])), static_cast<void*>(lamps[0]));
}

TEST_F(ObjectTest, LayersAndTagsByName) {
    // The place in the list is the layer number: UI is 5 and PlayerVehicle is 8.
    layers::setNames({"Default", "", "", "", "", "UI", "", "", "PlayerVehicle"});
    EXPECT_EQ(layers::nameToLayer("PlayerVehicle"), 8);
    EXPECT_EQ(layers::nameToLayer("Nope"), -1);
    EXPECT_EQ(layers::nameToLayer(""), -1);
    EXPECT_EQ(layers::layerToName(5), "UI");
}

namespace {
class Keeper : public Component {
    WF_COMPONENT(Keeper)
};
}  // namespace

TEST_F(ObjectTest, AsyncSceneLoadReportsProgressAndKeepsKeepAliveObjects) {
    // Places in this list are the scene indices, so loadSceneAsync(1) below means Level.
    scenes::setBuildList({"Start", "Level"});
    scenes::registerBuilder("Level", [](Scene&) {
        GameObject::create("LevelThing");
        return true;
    });
    GameObject* kept = h.make("Manager");
    kept->addComponent<Keeper>();
    GameObject::dontDestroyOnLoad(kept);
    Ref<GameObject> gone = h.make("Temporary");
    int loadedIndex = -1;
    int dummy = 0;
    // The address of a local serves as owner key. The handler writes to a local too, so it has to
    // be removed before the test returns.
    scenes::sceneLoaded().subscribe(&dummy, [&](int i) { loadedIndex = i; });

    auto op = scenes::loadSceneAsync(1);
    std::vector<float> progress;
    while (!op->isDone()) {
        // Loading advances with the frames, so the loop must run them or it would never end.
        // Progress is read after each frame, which makes the last sample that of the finished
        // load.
        h.frames(1);
        progress.push_back(op->progress());
    }
    scenes::sceneLoaded().unsubscribe(&dummy);
    // At least three samples mean that the load was spread over several frames and not done in
    // one.
    EXPECT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(loadedIndex, 1);
    EXPECT_EQ(scenes::activeScene().name(), "Level");
    EXPECT_FALSE(gone);
    EXPECT_NE(GameObject::find("Manager"), nullptr);
    EXPECT_NE(GameObject::find("LevelThing"), nullptr);
    EXPECT_EQ(scenes::sceneCountInBuildSettings(), 2);
}

TEST_F(ObjectTest, WatchedTransformsAreListedOnceWhenTheyOrTheirParentsMove) {
    GameObject* parent = GameObject::create("Parent");
    GameObject* child = GameObject::create("Child", &parent->transform());
    GameObject* other = GameObject::create("Other");
    std::vector<Transform*> changes;
    // Takes out changes recorded earlier, so that what follows holds just the moves made here.
    Transform::takeChanges(changes);
    changes.clear();
    child->transform().watch();
    other->transform().watch();

    parent->transform().setPosition({1, 0, 0});  // moves the child too
    child->transform().setLocalPosition({0, 1, 0});
    Transform::takeChanges(changes);
    // The child moved twice, once through its parent, but is listed once. The parent moved without
    // being watched, and other was watched without moving, so neither appears.
    EXPECT_EQ(changes, std::vector<Transform*>{&child->transform()});

    // Taken means gone; an unwatched transform leaves the list, and so does a destroyed one
    // once its memory goes at the end of the frame.
    changes.clear();
    Transform::takeChanges(changes);
    EXPECT_TRUE(changes.empty());
    // Both moves are recorded before other is unwatched and the child destroyed, so the entries
    // have to be withdrawn again, not merely prevented.
    child->transform().setPosition({2, 0, 0});
    other->transform().setPosition({2, 0, 0});
    other->transform().unwatch();
    GameObject::destroyImmediate(child);
    h.frames(1);
    Transform::takeChanges(changes);
    EXPECT_TRUE(changes.empty());
    GameObject::destroyImmediate(parent);
    GameObject::destroyImmediate(other);
}
