// Damaged data files: a value of the wrong type (numbers written as text, lists as words) or a
// file that never ends must give an error line naming the file and the field while the game
// goes on with the default; nothing may throw out of a reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Harness.h"
#include "platform/data/Assets.h"
#include "platform/data/LocalFile.h"
#include "platform/data/Project.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFile.h"
#include "platform/render/Animator.h"
#include "platform/render/RenderTypes.h"

using namespace wf;
using nlohmann::json;

namespace {

// Its defaults, 5 and 10, differ from the 2.5 and 40 in the level, so a test can tell a field left
// at its default from one that was read.
class Crate : public Component {
    WF_COMPONENT(Crate)
public:
    float mass = 5.0f;
    int points = 10;
    void visitFields(FieldVisitor& v) override {
        v.field("mass", mass);
        v.field("points", points);
    }
};

// A small level in the shape designers write.
const char* kLevel = R"({ "objects": [
  { "name": "Crate", "position": [1, 2, 3],
    "components": [ { "type": "Crate", "fields": { "mass": 2.5, "points": 40 } } ] } ] })";

enum class Reader { Project, Animation, Scene };

struct Case {
    const char* name;
    Reader reader;
    const char* pointer;  // where the damage goes
    json value;           // what it becomes
    const char* field;    // what the error line must name
};

// Gives each test an empty asset folder, with an engine and an asset root that point to it. The
// folder is declared before the harness because the harness takes its path, and so it also
// outlives the harness.
struct DamagedAsset : ::testing::Test {
    test::TempDir dir{"wf-damaged"};
    test::Harness h{{.assetsDir = dir.str()}};

    DamagedAsset() {
        registry::add<Crate>();
        registry::install();
        render::registerTypes();
        assets::setRoot(dir.str());
    }
    // Cached assets would otherwise outlive the folder they came from and turn up in the next
    // test.
    ~DamagedAsset() override { assets::clearCache(); }

    // Copies `source` into the test assets with `value` at `pointer`.
    std::string damage(const std::string& rel, const json& original, const char* pointer,
                       const json& value) {
        // Works on a copy, so each case carries one damaged value and the original stays whole for
        // the next.
        json doc = original;
        doc[json::json_pointer(pointer)] = value;
        auto p = dir.path() / rel;
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a reader opens it.
        std::ofstream(p) << doc.dump(1);
        return p.string();
    }
    // Reads an undamaged file from the project's test assets, to be damaged by a case.
    static json real(const std::string& rel) {
        std::ifstream in(std::string(WF_TEST_ASSETS) + "/" + rel);
        return json::parse(in);
    }
};

}  // namespace

TEST_F(DamagedAsset, WrongTypesNameFileAndFieldAndDefaultsApply) {
    // Each row replaces one value. Damage to one element of a list, such as gravity/1, is expected
    // under the name of the whole field. The last two rows are real numbers, but 1e300 fits
    // neither an int nor a float.
    const Case cases[] = {
        {"gravity as text", Reader::Project, "/physics/gravity/1", "-9.81", "physics.gravity"},
        {"gravity as a word", Reader::Project, "/physics/gravity", "down", "physics.gravity"},
        {"time step as text", Reader::Project, "/physics/fixedTimestep", "0.02",
         "physics.fixedTimestep"},
        {"physics as a list", Reader::Project, "/physics", json::array({1}), "physics"},
        {"layers as a word", Reader::Project, "/layers", "Default", "layers"},
        {"version as a number", Reader::Project, "/version", 2, "version"},
        {"length as text", Reader::Animation, "/states/0/length", "1.6", "state Swing.length"},
        {"loop as text", Reader::Animation, "/states/0/loop", "true", "state Swing.loop"},
        {"speed as text", Reader::Animation, "/states/0/speed", "2", "state Swing.speed"},
        {"key time as text", Reader::Animation, "/states/0/tracks/0/keys/0/t", "0", "bad key"},
        {"interpolation as a number", Reader::Animation, "/states/0/tracks/0/interpolation", 1,
         "state Swing.interpolation"},
        {"tracks as an object", Reader::Animation, "/states/0/tracks", json::object(),
         "state Swing.tracks"},
        {"default state as a number", Reader::Animation, "/defaultState", 0, "defaultState"},
        {"name as a number", Reader::Scene, "/objects/0/name", 7, "name"},
        {"position as text", Reader::Scene, "/objects/0/position/0", "1", "position"},
        {"mass as text", Reader::Scene, "/objects/0/components/0/fields/mass", "2.5", "mass"},
        {"points beyond int", Reader::Scene, "/objects/0/components/0/fields/points", 1e300,
         "points"},
        {"mass beyond float", Reader::Scene, "/objects/0/components/0/fields/mass", 1e300, "mass"},
    };
    const json project = real("project.json");
    const json pin = real("resources/Animations/Pin.json");
    const json level = json::parse(kLevel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets are needed: an error line from an earlier case could satisfy this one, and a
        // cached Pin would be returned without reading the newly damaged file.
        h.log().clear();
        assets::clearCache();
        std::string file;
        switch (c.reader) {
            case Reader::Project: {
                file = damage("project.json", project, c.pointer, c.value);
                ProjectSettings p;
                EXPECT_NO_THROW(p = ProjectSettings::load(dir.str()));
                // Also holds for the rows that damage something else, so a different gravity in
                // the test project could fail them.
                EXPECT_EQ(p.gravity, ProjectSettings{}.gravity);
                EXPECT_GT(p.fixedTimestep, 0.0f);
                break;
            }
            case Reader::Animation: {
                file = damage("resources/Animations/Pin.json", pin, c.pointer, c.value);
                std::shared_ptr<render::AnimatorController> ctl;
                EXPECT_NO_THROW(ctl = assets::load<render::AnimatorController>("Animations/Pin"));
                ASSERT_TRUE(ctl);
                // Must hold even when defaultState itself is the damaged value.
                EXPECT_EQ(ctl->defaultState, "Swing");
                EXPECT_GT(ctl->states.at(0).length, 0.0f);
                break;
            }
            case Reader::Scene: {
                file = damage("scenes/Level.json", level, c.pointer, c.value);
                EXPECT_NO_THROW(scenefile::buildFromFile(file, h.engine().activeScene()));
                // Runs a frame with the built object, so that the damage is shown not to disturb
                // the game after loading either.
                h.frames(1);
                auto crates = h.engine().findObjectsOfType<Crate>();
                ASSERT_EQ(crates.size(), 1u);
                // The damaged field keeps its default; the other one is read.
                std::string field = c.field;
                EXPECT_FLOAT_EQ(crates[0]->mass, field == "mass" ? 5.0f : 2.5f);
                EXPECT_EQ(crates[0]->points, field == "points" ? 10 : 40);
                // The next scene case expects exactly one crate, so this one and its memory have
                // to go first.
                GameObject::destroyImmediate(&crates[0]->gameObject());
                h.frames(1);
                break;
            }
        }
        // File and field must stand in the same error line; two lines with one of them each would
        // not count. The bare file name is searched for, whatever folder the message puts before
        // it.
        bool named = false;
        for (const auto& line : h.log().lines())
            named |= line.level == log::Level::Error &&
                     line.text.find(std::filesystem::path(file).filename().string()) !=
                         std::string::npos &&
                     line.text.find(c.field) != std::string::npos;
        EXPECT_TRUE(named) << "no error line names the file and " << c.field;
    }
}

TEST(LocalFile, ReadsUpToTheCapOfItsKindAndRefusesTheRest) {
    test::TempDir dir;
    // A kind pairs the name used in messages with the most bytes a file may hold. With a cap of
    // 16, the rows at 16 and 17 bytes sit on either side of the limit.
    const files::Kind tiny{"test file", 16};
    auto write = [&](const char* name, size_t bytes) {
        std::string p = (dir.path() / name).string();
        std::ofstream(p) << std::string(bytes, 'x');
        return p;
    };
    using S = files::ReadResult::Status;
    // One path with the status it must give and a piece of the message that must go with it.
    struct Row {
        std::string path;
        S status;
        const char* error;
    };
    const Row rows[] = {
        {write("full", 16), S::Ok, ""},
        {write("empty", 0), S::Ok, ""},
        {write("over", 17), S::TooLarge, "larger than 16 bytes, the most a test file may hold"},
        {"/dev/zero", S::TooLarge, "/dev/zero is larger than"},
        {dir.str(), S::NotAFile, "is a folder"},
        {(dir.path() / "missing").string(), S::Missing, "cannot be read"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        files::ReadResult got = files::read(r.path, tiny);
        EXPECT_EQ(got.status, r.status);
        EXPECT_NE(got.error.find(r.error), std::string::npos) << got.error;
        // The files hold nothing but x, so the expected contents can be rebuilt from the size on
        // disk.
        if (got) EXPECT_EQ(got.bytes, std::string(std::filesystem::file_size(r.path), 'x'));
    }
    // A device that never ends is cut at the cap, not read on.
    files::ReadResult zero = files::read("/dev/zero", files::kSceneFile);
    EXPECT_EQ(zero.status, S::TooLarge);
    // The part read before the cap is not handed out, so a caller cannot take a cut file for a
    // whole one.
    EXPECT_TRUE(zero.bytes.empty());
}

TEST_F(DamagedAsset, HierarchiesTooDeepOrBuiltFromThemselvesAreCut) {
    auto write = [&](const std::string& rel, const std::string& text) {
        auto p = dir.path() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    };
    // Far deeper than any stack takes one call per level.
    std::string deep;
    // Each round opens an object and its list of children; after the innermost {} the second loop
    // closes them in pairs, giving valid JSON nested 100000 objects deep.
    for (int i = 0; i < 100000; ++i) deep += R"({"name": "L", "children": [)";
    deep += "{}";
    for (int i = 0; i < 100000; ++i) deep += "]}";
    std::string file = write("scenes/Deep.json", R"({"objects": [)" + deep + "]}");
    // Too much depth is reported but is not a failure: the upper levels are still built.
    EXPECT_TRUE(scenefile::buildFromFile(file, h.engine().activeScene()));
    EXPECT_TRUE(h.log().containsError("Deep.json: objects nested deeper than 64 levels"));
    int levels = 0;
    // Walks down the first child of each object, counting as it goes, until one has none.
    for (Transform* t = &GameObject::find("L")->transform(); t; ++levels)
        t = t->childCount() ? t->child(0) : nullptr;
    // The outermost object and the 64 levels below it.
    EXPECT_EQ(levels, 65);

    // A set of template files that lead back to the first one.
    struct Loop {
        const char* first;
        std::vector<std::pair<std::string, std::string>> files;  // template path, what it names
    };
    // Self names itself directly, while A reaches itself again by way of B, which a check of a
    // template against its own name alone would miss.
    const Loop loops[] = {
        {"Self", {{"Self", "Self"}}},
        {"A", {{"A", "B"}, {"B", "A"}}},
    };
    for (const Loop& l : loops) {
        SCOPED_TRACE(l.first);
        // Otherwise a message from the previous loop could stand in for this one.
        h.log().clear();
        for (auto& [path, names] : l.files)
            write("templates/" + path + ".json",
                  R"({"objects": [{"name": ")" + path + R"(", "template": ")" + names + R"("}]})");
        // The load still yields an object: the circle is cut where it closes, and the error names
        // the template it started from.
        GameObject* t = scenefile::templateObject(l.first);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(h.log().containsError(std::string(l.first) + " is built from itself"));
    }
}
