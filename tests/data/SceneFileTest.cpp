/*
 * Exercises the data layer from JSON text to live objects. Tests write files into a temporary
 * assets folder, load them as scenes, templates, assets or project settings, and check the objects
 * and fields that come out; one test calls component methods by name instead. The component and
 * asset types declared here are targets for the loader, and their visitFields methods tie JSON
 * keys to members. The fixture registers types, the asset root and layer names before a test body
 * runs. Scene tests then set the file loader and build list, request the load and step one frame
 * before looking for objects. Bad input is checked through the captured log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFile.h"

using namespace wf;

namespace {

// Holds scalars, a color, a vector, text, references to an object and to a component, a list of
// numbers and a list of structs, so one component covers many value conversions. The defaults
// matter: a test expects radius to stay 0.3 when its value does not fit.
class Wheelish : public Component {
    WF_COMPONENT(Wheelish)
public:
    float radius = 0.3f;
    int count = 0;
    bool flag = false;
    Color tint;
    Vec3 offset;
    std::string label;
    Ref<GameObject> model;
    Ref<Wheelish> other;
    std::vector<int> numbers;
    // A plain struct, not a component. The loader enters it through its own visitFields, which is
    // how an error can name a place such as pairs[0].b.
    struct Pair {
        int a = 0;
        Ref<GameObject> b;
        void visitFields(FieldVisitor& v) {
            v.field("a", a);
            v.field("b", b);
        }
    };
    std::vector<Pair> pairs;
    // The strings are the keys a file uses under "fields". A key that is not visited here is
    // reported as an unknown field, and awakeCalls is left out so that a file cannot set it.
    void visitFields(FieldVisitor& v) override {
        v.field("radius", radius);
        v.field("count", count);
        v.field("flag", flag);
        v.field("tint", tint);
        v.field("offset", offset);
        v.field("label", label);
        v.field("model", model);
        v.field("other", other);
        v.field("numbers", numbers);
        v.field("pairs", pairs);
    }
    // 0 means awake has not run on this component yet, and 1 that it ran exactly once.
    int awakeCalls = 0;
    void awake() override { ++awakeCalls; }
};

struct DataTest : ::testing::Test {
    // Must be declared before the harness, whose initializer reads this path. Members are
    // destroyed in reverse order, so the harness also goes before the folder does.
    test::TempDir assetsDir{"wf-assets"};
    test::Harness h{test::HarnessOptions{
        .frameTime = 1.0 / 60, .seed = 1, .captureLog = true, .assetsDir = assetsDir.str()}};
    DataTest() {
        registry::add<Wheelish>();
        registry::install();
        assets::setRoot(assetsDir.str());
        // A layer's number is its position in this list, so the empty names hold places: "UI" is 5
        // and "PlayerVehicle" is 8.
        layers::setNames({"Default", "", "", "", "", "UI", "", "", "PlayerVehicle"});
    }
    void write(const std::string& rel, const std::string& text) {
        auto p = assetsDir.path() / rel;
        // An output stream does not create folders, so the parents are made first. The temporary
        // stream closes at the end of its statement, which puts the text on disk before a load can
        // read it.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
};

}  // namespace

TEST_F(DataTest, SceneFileBuildsObjectsFieldsAndReferencesByPath) {
    // Three ways to write a reference: "Car/Body/Wheel" walks down from a root object,
    // "Other#Wheelish" names a component on an object, and "." is the object that owns the
    // component. "Other" comes after "Car" in the file, so references cannot all be resolved while
    // the objects are still being built.
    write("scenes/Level.json", R"({ "objects": [
      { "name": "Car", "layer": "PlayerVehicle", "tag": "Player", "position": [1, 2, 3],
        "components": [ { "type": "Wheelish", "fields": {
            "radius": 0.45, "count": 3, "flag": true, "tint": "#FF8000", "offset": [0, 1, 0],
            "label": "front", "model": "Car/Body/Wheel", "other": "Other#Wheelish",
            "numbers": [1, 2, 3], "pairs": [ { "a": 5, "b": "." } ] } } ],
        "children": [ { "name": "Body", "children": [ { "name": "Wheel" } ] } ] },
      { "name": "Other", "active": false, "components": [ { "type": "Wheelish" } ] }
    ] })");
    scenes::setBuildList({"Start", "Level"});
    scenes::setFileLoader(scenefile::loadSceneByName);
    scenes::loadScene("Level");
    h.frames(1);
    GameObject* car = GameObject::find("Car");
    ASSERT_NE(car, nullptr);
    // "PlayerVehicle" is at position 8 in the fixture's layer list.
    EXPECT_EQ(car->layer(), 8);
    EXPECT_EQ(car->tag(), "Player");
    EXPECT_EQ(car->transform().position(), Vec3(1, 2, 3));
    auto* w = car->getComponent<Wheelish>();
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->radius, 0.45f);
    EXPECT_EQ(w->count, 3);
    EXPECT_TRUE(w->flag);
    // The green part of #FF8000 is hex 80, which is 128, so the field holds 128 / 255, about
    // 0.502, with no color space conversion.
    EXPECT_NEAR(w->tint.g, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(w->label, "front");
    // The expected wheel is found from the car, so this path leaves out the leading "Car" that the
    // file needs.
    EXPECT_EQ(w->model.get(), &car->transform().find("Body/Wheel")->gameObject());
    ASSERT_NE(w->other.get(), nullptr);
    EXPECT_EQ(w->other->gameObject().name(), "Other");
    EXPECT_EQ(w->numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(w->pairs.size(), 1u);
    EXPECT_EQ(w->pairs[0].b.get(), car);
    // Awake ran once, after the fields were in place; the inactive object's component waits.
    EXPECT_EQ(w->awakeCalls, 1);
    EXPECT_EQ(w->other->awakeCalls, 0);
}

TEST_F(DataTest, BadEntriesAreLoggedAndTheRestIsBuilt) {
    // The mistakes are spread over the layer, the component list, plain fields, a reference, a
    // list item and a struct member. "B" comes after all of them, so its presence shows that
    // loading went on.
    write("scenes/Broken.json", R"({ "objects": [
      { "name": "A", "layer": "NoSuchLayer", "components": [
          { "type": "NoSuchComponent" },
          { "type": "Wheelish", "fields": { "radius": "big", "nosuch": 1, "model": "Missing/Path",
              "numbers": [1, "x"], "pairs": [{ "b": 5, "zz": 1 }] } } ] },
      { "name": "B" } ] })");
    scenes::setFileLoader(scenefile::loadSceneByName);
    scenes::registerBuilder("unused", [](Scene&) { return true; });
    scenes::setBuildList({"Broken"});
    scenes::loadScene(0);
    h.frames(1);
    EXPECT_NE(GameObject::find("B"), nullptr);
    auto* w = GameObject::find("A")->getComponent<Wheelish>();
    ASSERT_NE(w, nullptr);
    // "big" is not a number, so the field keeps its default.
    EXPECT_FLOAT_EQ(w->radius, 0.3f);
    EXPECT_TRUE(h.log().containsError("unknown layer 'NoSuchLayer'"));
    EXPECT_TRUE(h.log().containsError("unknown component type 'NoSuchComponent'"));
    EXPECT_TRUE(h.log().containsError("does not fit the field"));
    EXPECT_TRUE(h.log().containsError("has no field 'nosuch'"));
    EXPECT_TRUE(h.log().containsError("no object at 'Missing/Path'"));
    // A line names the place of the value down to the list item and the struct member.
    EXPECT_TRUE(h.log().containsError(": A/Wheelish.numbers[1]: value \"x\" does not fit"));
    EXPECT_TRUE(h.log().containsError(": A/Wheelish.pairs[0].b: value 5 does not fit"));
    EXPECT_TRUE(h.log().containsError(": A/Wheelish.pairs[0] has no field 'zz'"));
    // A bad item keeps its place as 0 instead of being dropped, so the items after it would keep
    // their indexes.
    EXPECT_EQ(w->numbers, (std::vector<int>{1, 0}));

    // Text that does not parse still leads to a scene change: the new scene is active under the
    // requested name, and the log holds the reason.
    write("scenes/NotJson.json", "{ nope");
    scenes::setBuildList({"NotJson"});
    scenes::loadScene(0);
    h.frames(1);
    EXPECT_TRUE(h.log().containsError("not valid JSON"));
    EXPECT_EQ(scenes::activeScene().name(), "NotJson");
}

TEST_F(DataTest, TemplatesLoadOnceAndEveryCopyRunsItsOwnCreation) {
    // "./Wheel" starts at the object that holds the component, so it does not depend on where the
    // template or a copy of it stands.
    write("templates/Vehicles/Buggy.json", R"({ "objects": [ { "name": "Buggy",
        "components": [ { "type": "Wheelish", "fields": { "count": 4, "model": "./Wheel" } } ],
        "children": [ { "name": "Wheel", "position": [0.8, 0, 1.2] } ] } ] })");
    GameObject* t1 = scenefile::templateObject("Vehicles/Buggy");
    GameObject* t2 = scenefile::templateObject("Vehicles/Buggy");
    ASSERT_NE(t1, nullptr);
    // The second request returns the same object, so a template is built once and shared; callers
    // make copies of it with instantiate.
    EXPECT_EQ(t1, t2);
    EXPECT_TRUE(t1->isTemplate());
    EXPECT_EQ(t1->getComponent<Wheelish>()->awakeCalls, 0);  // templates run no lifecycle
    EXPECT_EQ(findObjectOfType<Wheelish>(true), nullptr);    // and are not in the scene
    GameObject* a = GameObject::instantiate(*t1);
    GameObject* b = GameObject::instantiate(*t1);
    auto* wa = a->getComponent<Wheelish>();
    auto* wb = b->getComponent<Wheelish>();
    EXPECT_EQ(wa->awakeCalls, 1);
    EXPECT_EQ(wb->awakeCalls, 1);
    EXPECT_EQ(wa->count, 4);
    // Copying redirects references that point inside the copied tree. Each copy refers to its own
    // Wheel, and without this both would share the template's.
    EXPECT_EQ(wa->model.get(), &a->transform().find("Wheel")->gameObject());
    EXPECT_NE(wa->model.get(), wb->model.get());
    // A path that climbs out of the templates folder gives null and a log line.
    EXPECT_EQ(scenefile::templateObject("../etc/passwd"), nullptr);
    EXPECT_TRUE(h.log().containsError("refused template path"));
}

namespace {
// An asset is filled through visitFields just as a component is, and it can itself refer to a game
// object.
class Tuning : public Asset {
public:
    int level = 1;
    Ref<GameObject> car;
    void visitFields(FieldVisitor& v) override {
        v.field("level", level);
        v.field("car", car);
    }
};
class Tuned : public Component {
    WF_COMPONENT(Tuned)
public:
    // Shared ownership, because loads of one path return the same asset. It stays null when the
    // value in the file cannot be built.
    std::shared_ptr<Tuning> tuning;
    void visitFields(FieldVisitor& v) override { v.field("tuning", tuning); }
};
}  // namespace

TEST_F(DataTest, AssetsMayBeWrittenInPlaceInAFieldValue) {
    // The string is the name files give as "type", so it has to be registered before a file that
    // uses it is loaded.
    assets::registerType<Tuning>("Tuning");
    registry::add<Tuned>();
    // An asset written in place has the same "type" and "fields" shape as an asset file. Level 9
    // differs from the default 1, so the check on A proves the value was read, while B names a
    // type that is not registered.
    write("scenes/Inline.json", R"({ "objects": [ { "name": "A", "components": [ { "type": "Tuned",
        "fields": { "tuning": { "type": "Tuning", "fields": { "level": 9 } } } } ] },
        { "name": "B", "components": [ { "type": "Tuned", "fields": { "tuning": { "type": "Nope" } } } ] } ] })");
    scenes::setFileLoader(scenefile::loadSceneByName);
    scenes::setBuildList({"Inline"});
    scenes::loadScene(0);
    h.frames(1);
    auto* a = GameObject::find("A")->getComponent<Tuned>();
    ASSERT_NE(a->tuning, nullptr);
    EXPECT_EQ(a->tuning->level, 9);
    EXPECT_EQ(GameObject::find("B")->getComponent<Tuned>()->tuning, nullptr);
    EXPECT_TRUE(h.log().containsError("inline asset needs a known"));
}

TEST_F(DataTest, TypedDataAssetsLoadByPathAndRetryAfterAFailedLoad) {
    assets::registerType<Tuning>("Tuning");
    // The file does not exist yet. This failure must not be remembered, or the same request
    // further down would still return null.
    EXPECT_EQ(assets::load<Tuning>("ScriptableObjects/Tuning"), nullptr);
    write("templates/Car.json", R"({ "objects": [ { "name": "Car" } ] })");
    // The "template:" prefix makes the reference point at templates/Car.json instead of an object
    // in a scene. Callers leave out the resources folder and the .json ending.
    write("resources/ScriptableObjects/Tuning.json",
          R"({ "type": "Tuning", "fields": { "level": 7, "car": "template:Car" } })");
    auto t = assets::load<Tuning>("ScriptableObjects/Tuning");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->level, 7);
    ASSERT_TRUE(t->car);
    EXPECT_EQ(t->car->name(), "Car");
    // A successful load is kept, so asking again returns the same asset.
    EXPECT_EQ(assets::load<Tuning>("ScriptableObjects/Tuning"), t);
    EXPECT_EQ(assets::load("../outside"), nullptr);
}

TEST_F(DataTest, ProjectSettingsNameLayersTagsAndTheBuildList) {
    write("project.json",
          R"({ "layers": ["Default", "", "", "", "", "UI", "", "", "PlayerVehicle", "Obstacle"],
        "tags": ["Untagged", "Player"], "buildList": ["Start", "Theme1"],
        "physics": { "gravity": [0, -9.81, 0], "ignoredLayerPairs": [["Obstacle", "PlayerVehicle"]] } })");
    ProjectSettings p = ProjectSettings::load(assetsDir.str());
    // Loading only reads the values, and apply puts them in force. The file's list replaces the
    // fixture's layer names, which have no "Obstacle"; here it is the tenth entry, so its number
    // is 9.
    p.apply();
    EXPECT_EQ(layers::nameToLayer("Obstacle"), 9);
    EXPECT_TRUE(layers::tagDefined("Player"));
    EXPECT_FALSE(layers::tagDefined("Finish"));
    EXPECT_EQ(scenes::sceneCountInBuildSettings(), 2);
    ASSERT_EQ(p.ignoredLayerPairs.size(), 1u);
    // A folder without a project file gives a log line and usable default settings, not a failure.
    ProjectSettings missing = ProjectSettings::load((assetsDir.path() / "none").string());
    EXPECT_TRUE(h.log().containsError("cannot be read"));
    EXPECT_EQ(missing.productName, "Wreckfield");
}

namespace {
// One method takes no argument and one takes an int, to cover both forms of a call by name.
class Clicky : public Component {
    WF_COMPONENT(Clicky)
public:
    int plays = 0;
    int theme = 0;
    void Play() { ++plays; }
    void Choose(int t) { theme = t; }
};
}  // namespace

TEST_F(DataTest, MethodsAreCalledByNameOnTheFirstComponentOfTheType) {
    registry::addMethod<Clicky>("Play", &Clicky::Play);
    registry::addMethod<Clicky>("Choose", &Clicky::Choose);
    GameObject* o = h.make("Menu");
    auto* c = o->addComponent<Clicky>();
    EXPECT_TRUE(registry::callMethod(*o, "Clicky", "Play", ""));
    // Arguments arrive as text and are converted to the parameter's type, so "3" reaches Choose as
    // the number 3.
    EXPECT_TRUE(registry::callMethod(*o, "Clicky", "Choose", "3"));
    EXPECT_EQ(c->plays, 1);
    EXPECT_EQ(c->theme, 3);
    // Two different misses return false: a component without such a method, and an object without
    // the component.
    EXPECT_FALSE(registry::callMethod(*o, "Clicky", "Nope", ""));
    EXPECT_FALSE(registry::callMethod(*h.make("Empty"), "Clicky", "Play", ""));
    EXPECT_TRUE(h.log().containsError("no method Clicky.Nope"));
}

TEST_F(DataTest, ALevelLoadedAgainIsBuiltAfreshAndFollowsItsFile) {
    // Reloads build from the parsed document: every load must give new objects whose
    // references point at that load's objects, and a file written since must be read again.
    write("scenes/Again.json", R"({ "objects": [
      { "name": "Car", "components": [ { "type": "Wheelish", "fields": {
          "count": 1, "model": "Car/Wheel" } } ], "children": [ { "name": "Wheel" } ] } ] })");
    scenes::setFileLoader(scenefile::loadSceneByName);
    scenes::setBuildList({"Again"});
    // Loads 0 and 1 read the same text; the file is rewritten before load 2.
    for (int load = 0; load < 3; ++load) {
        if (load == 2) {
            // This text has no "objects" list: the top-level object is itself the only root. It
            // also leaves out "model", so that reference must end up null and not keep an earlier
            // value.
            write("scenes/Again.json", R"({ "name": "Car", "components": [
              { "type": "Wheelish", "fields": { "count": 2 } } ] })");
        }
        scenes::loadScene("Again");
        h.frames(1);
        GameObject* car = GameObject::find("Car");
        ASSERT_NE(car, nullptr);
        auto* w = car->getComponent<Wheelish>();
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(load);
        EXPECT_EQ(w->count, load == 2 ? 2 : 1);
        if (load < 2) {
            // The wheel is looked up under this load's car, so a reference kept from the load
            // before would not match.
            EXPECT_EQ(w->model.get(), &car->transform().find("Wheel")->gameObject());
        } else {
            EXPECT_EQ(w->model.get(), nullptr);
        }
        // A component carried over from an earlier load would have counted more than one call.
        EXPECT_EQ(w->awakeCalls, 1);
    }
}
