/*
 * Builds game objects from JSON scenes and templates, and sets component or asset fields from JSON
 * text. A scene goes from loadSceneByName() to buildFromFile(), which reuses the parsed form while
 * the text is unchanged, then to buildObjects(), where one FileBuild creates the tree and
 * afterwards fills in the references between objects. An object that names a template calls
 * templateObject(), which builds that file into the engine's template scene, so building can nest.
 * Parsed scenes and built templates live in function-level statics without locks, so calls belong
 * on one thread.
 */
#include "platform/data/SceneFile.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/FieldJson.h"
#include "platform/data/JsonFile.h"
#include "platform/data/Registry.h"

namespace wf::scenefile {
namespace {

using nlohmann::json;

// `who` is the prefix of the error line, "scenes" or "templates", so the log tells which loader
// asked for the file.
std::optional<std::string> readFile(const std::string& file, const std::string& who) {
    files::ReadResult r = files::read(file, files::kSceneFile);
    if (!r) {
        log::error(who + ": " + r.error);
        return std::nullopt;
    }
    return std::move(r.bytes);
}

// The members a scene object may have, found in one walk over those it has: a level's objects
// carry two or three of the ten, and a look-up for each of the ten was a good share of
// building them at every run.
struct ObjectMembers {
    // These point into the JSON object given to the constructor, so that document must outlive
    // this struct and stay unmodified. Null means the member is absent; its type is not checked
    // yet, which is left to build().
    const json* name = nullptr;
    const json* templ = nullptr;
    const json* tag = nullptr;
    const json* layer = nullptr;
    const json* position = nullptr;
    const json* rotation = nullptr;
    const json* scale = nullptr;
    const json* components = nullptr;
    const json* children = nullptr;
    const json* active = nullptr;

    explicit ObjectMembers(const json& o) {
        // A value that is not an object leaves every pointer null. build() has already refused
        // such entries, but addComponent() relies on the same check in ComponentMembers to report
        // a missing "type".
        if (!o.is_object()) return;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& k = it.key();
            const json* v = &*it;
            if (k == "name")
                name = v;
            else if (k == "template")
                templ = v;
            else if (k == "tag")
                tag = v;
            else if (k == "layer")
                layer = v;
            else if (k == "position")
                position = v;
            else if (k == "rotation")
                rotation = v;
            else if (k == "scale")
                scale = v;
            else if (k == "components")
                components = v;
            else if (k == "children")
                children = v;
            else if (k == "active")
                active = v;
        }
    }
};

// The same for a component entry.
struct ComponentMembers {
    const json* type = nullptr;
    const json* enabled = nullptr;
    const json* fields = nullptr;

    explicit ComponentMembers(const json& c) {
        if (!c.is_object()) return;
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type")
                type = &*it;
            else if (k == "enabled")
                enabled = &*it;
            else if (k == "fields")
                fields = &*it;
        }
    }
};

Transform* findBelow(Transform& from, std::string_view path) {
    return from.find(path);
}

// Builds the objects of one document. Creation and reference filling are two passes: build() makes
// the whole tree while the field reader queues references through resolveLater(), and resolveAll()
// looks them up once every object exists. That lets a field name an object that comes later in the
// file.
class FileBuild : public RefResolver {
public:
    FileBuild(Scene& scene, std::string source)
        : scene_(scene), source_(std::move(source)), reader_(source_, this), check_(source_) {}

    void resolveLater(RefBase* field, bool (*accepts)(Object*), std::string ref,
                      std::string context) override {
        // The field is kept as a raw pointer, so the component that holds it must stay alive and
        // in place until resolveAll() has run.
        pending_.push_back({field, accepts, std::move(ref), std::move(context)});
    }

    // Creates one object and, by recursion, its children; returns nullptr when the entry is
    // skipped. The template copy comes first and the entry's own members are applied over it, so a
    // member left out keeps the template's value. Roots are at depth 0, so depth 64 is still built
    // and an object at depth 65 is dropped along with everything below it.
    GameObject* build(const json& o, Transform* parent, int depth = 0) {
        if (depth > kMaxDepth) {
            log::error(source_ + ": objects nested deeper than " + std::to_string(kMaxDepth) +
                       " levels are skipped");
            return nullptr;
        }
        if (!o.is_object()) {
            log::error(source_ + ": an object entry is not a JSON object");
            return nullptr;
        }
        const ObjectMembers m(o);
        std::string name = "GameObject";
        if (m.name) {
            if (m.name->is_string())
                name = m.name->get<std::string>();
            else
                check_.wrongType({}, "name", "a text", *m.name);
        }
        GameObject* g = nullptr;
        if (const json* tj = m.templ) {
            // A template member that is not a string becomes an empty path, which templateObject()
            // refuses, so it ends in the same "not found" branch as a bad name.
            std::string tpath = tj->is_string() ? tj->get<std::string>() : "";
            GameObject* t = templateObject(tpath);
            if (t) {
                g = GameObject::instantiate(*t, parent);
                // A copy made without a parent may land in another scene than the one being built,
                // so it is moved. With a parent given, no move is made.
                if (!parent && g->scene() != &scene_) Engine::get().moveToScene(g, &scene_);
                // Without a name member the copy keeps the name instantiate() gave it, not the
                // "GameObject" default.
                if (m.name) g->setName(name);
            } else {
                log::error(source_ + ": " + name + ": template '" + tpath +
                           "' not found; an empty object stands in");
            }
        }
        // Reached without a template or after a failed one. The object is still made, so its
        // components and children from the file are not lost.
        if (!g) g = GameObject::createIn(scene_, name, parent);
        if (const json* tag = m.tag; tag && tag->is_string()) g->setTag(tag->get<std::string>());
        if (const json* lj = m.layer) {
            const json& l = *lj;
            int index = -1;
            // Fractions truncate in toInt, so 3.7 selects layer 3. A number outside 0 to 31 leaves
            // the layer as it was.
            if (jsonfile::toInt(l, index) && index >= 0 && index < 32) {
                g->setLayer(index);
            } else if (l.is_string()) {
                int idx = layers::nameToLayer(l.get<std::string>());
                if (idx < 0)
                    log::error(source_ + ": " + name + ": unknown layer '" + l.get<std::string>() +
                               "'");
                else
                    g->setLayer(idx);
            }
        }
        Transform& t = g->transform();
        // One variable serves three reads. That works because each value is used only when its own
        // vec3() call returned true.
        Vec3 v;
        if (vec3(m.position, "position", v, name)) t.setLocalPosition(v);
        if (vec3(m.rotation, "rotation", v, name)) t.setLocalRotation(Quat::euler(v));
        if (vec3(m.scale, "scale", v, name)) t.setLocalScale(v);
        if (const json* cs = m.components) {
            if (!cs->is_array()) {
                log::error(source_ + ": " + name + ": components must be an array");
            } else {
                // Components go on before the children are built, and both are added to whatever a
                // template copy already brought along.
                for (const json& c : *cs) addComponent(*g, c);
            }
        }
        if (const json* chs = m.children) {
            if (chs->is_array()) {
                for (const json& ch : *chs) build(ch, &t, depth + 1);
            } else {
                log::error(source_ + ": " + name + ": children must be an array");
            }
        }
        if (const json* a = m.active; a && a->is_boolean()) g->setActive(a->get<bool>());
        return g;
    }

    // Fills the queued references. The text splits at the first '#': "Door/Hinge#C_Door" gives the
    // path "Door/Hinge" and the type "C_Door"; without a '#' the type is empty. A reference that
    // finds nothing is logged and its field is left untouched, and the others still go ahead.
    void resolveAll(const std::vector<GameObject*>& roots) {
        for (auto& p : pending_) {
            std::string path = p.ref;
            std::string type;
            if (auto hash = path.find('#'); hash != std::string::npos) {
                type = path.substr(hash + 1);
                path = path.substr(0, hash);
            }
            GameObject* target = locate(roots, path);
            if (!target) {
                log::error(p.context + ": no object at '" + p.ref + "'");
                continue;
            }
            Object* o = pickRefTarget(target, p.accepts, type);
            if (!o) {
                log::error(p.context + ": '" + p.ref + "' has nothing of the field's type");
                continue;
            }
            p.field->reset(o);
        }
        pending_.clear();
    }

private:
    // Designers nest a few levels; a file nested thousands deep is damaged, and every walk of
    // the hierarchy would pay for it.
    static constexpr int kMaxDepth = 64;

    struct Pending {
        RefBase* field;
        bool (*accepts)(Object*);
        std::string ref;
        std::string context;
    };

    // A member read as [x, y, z], as the file reader does.
    bool vec3(const json* v, std::string_view key, Vec3& out, std::string_view where) const {
        // A missing member is quiet; one of the wrong shape is logged under the object's name, as
        // in "Crate.position".
        if (!v) return false;
        if (jsonfile::toVec3(*v, out)) return true;
        check_.wrongType(where, key, "[x, y, z] numbers", *v);
        return false;
    }

    // Adds or overrides one component. `enabled` and `fields` are applied the same way to a new
    // component and to one that came with a template, so an entry only needs to list what differs.
    // An unknown type skips this entry alone.
    void addComponent(GameObject& g, const json& c) {
        const ComponentMembers m(c);
        const json* tj = m.type;
        if (!tj || !tj->is_string()) {
            log::error(source_ + ": " + g.name() + ": a component entry needs a \"type\"");
            return;
        }
        const std::string& type = tj->get_ref<const std::string&>();
        Component* comp = nullptr;
        // A copy of a template may already carry the component: then the entry overrides it.
        for (auto& existing : g.components())
            if (type == existing->typeName()) comp = existing.get();
        if (!comp) {
            auto made = registry::create(type);
            if (!made) {
                log::error(source_ + ": " + g.name() + ": unknown component type '" + type + "'");
                return;
            }
            comp = g.addComponent(std::move(made));
        }
        if (const json* e = m.enabled; e && e->is_boolean()) comp->setEnabled(e->get<bool>());
        if (const json* f = m.fields) reader_.apply(*f, *comp);
    }

    // Turns a reference path into an object. "." is the first root of this document and "./a/b" is
    // searched below it. Otherwise a leading '/' is dropped and the first part must be the name of
    // a root: "/Level/Door/Hinge" gives the root "Level" and the rest "Door/Hinge".
    GameObject* locate(const std::vector<GameObject*>& roots, std::string path) {
        if (path.empty()) return nullptr;
        if (path == ".") return roots.empty() ? nullptr : roots.front();
        if (path.rfind("./", 0) == 0) {
            if (roots.empty()) return nullptr;
            Transform* t = findBelow(roots.front()->transform(), path.substr(2));
            return t ? &t->gameObject() : nullptr;
        }
        if (path[0] == '/') path.erase(0, 1);
        std::string first = path.substr(0, path.find('/'));
        std::string rest =
            path.find('/') == std::string::npos ? "" : path.substr(path.find('/') + 1);
        auto tryRoots = [&](const std::vector<GameObject*>& rs) -> GameObject* {
            // Roots may share a name, so one that lacks the rest of the path does not end the
            // search; the next root of that name is tried.
            for (GameObject* r : rs) {
                if (r->isDestroyed() || r->name() != first) continue;
                Transform* t = rest.empty() ? &r->transform() : findBelow(r->transform(), rest);
                if (t) return &t->gameObject();
            }
            return nullptr;
        };
        // The document's own roots come first, so a name that also exists elsewhere in the scene
        // resolves to the object just built. The scene's other roots follow, then those of the
        // keep-alive scene.
        if (GameObject* g = tryRoots(roots)) return g;
        if (GameObject* g = tryRoots(scene_.rootObjects())) return g;
        return tryRoots(Engine::get().keepAliveScene().rootObjects());
    }

    Scene& scene_;
    // Declared before reader_ and check_ because both are constructed from it, and members are
    // initialised in declaration order.
    std::string source_;
    FieldJsonReader reader_;
    jsonfile::Reader check_;
    std::vector<Pending> pending_;
};

// Built templates by path, valid for one Engine. templateObject() empties byPath when it sees a
// different engine, since the objects belong to the template scene of the engine that built them.
struct TemplateCache {
    std::map<std::string, Ref<GameObject>> byPath;
    const Engine* engine = nullptr;
    // Templates being built now: one that names itself, directly or through others, is cut.
    std::vector<std::string> building;
};
TemplateCache& templates() {
    static TemplateCache c;
    return c;
}

// A level is loaded again at every run: its document is parsed once per process and built from
// the parsed form while the file's text is unchanged.
struct ParsedFile {
    size_t textHash = 0;  // the text itself is not kept: the parsed form is all a load reads
    size_t textSize = 0;
    json objects;  // the "objects" array
    bool sameText(std::string_view text) const {
        // The size is compared first, so the text is hashed only when the lengths agree.
        return text.size() == textSize && std::hash<std::string_view>{}(text) == textHash;
    }
};
std::map<std::string, ParsedFile>& parsedFiles() {
    // Kept to the end of the process and not torn down then: freeing a parsed level node by
    // node at exit cost a third of what loading a run's scene does.
    static auto* files = new std::map<std::string, ParsedFile>;
    return *files;
}

// The document's objects array, or nullopt (logged) when the text is no scene document.
std::optional<json> parseObjects(std::string_view text, const std::string& source) {
    std::optional<json> parsed = jsonfile::parse(text, source);
    if (!parsed) return std::nullopt;
    json& doc = *parsed;
    // Two shapes are accepted: an object with an "objects" array, or a single object with a
    // "name", which is wrapped so that callers see a list either way. {"name": "Crate"} becomes
    // [{"name": "Crate"}]. The array is moved out of the document, not copied.
    if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array())
        return std::move(doc["objects"]);
    if (doc.is_object() && doc.contains("name")) return json::array({std::move(doc)});
    log::error(source + ": expected an object with an \"objects\" array");
    return std::nullopt;
}

// Returns the roots that were built; skipped entries leave no null in the list. `objects` must
// stay unchanged during the call, because the build holds pointers into it.
std::vector<GameObject*> buildObjects(const json& objects, Scene& scene,
                                      const std::string& source) {
    std::vector<GameObject*> roots;
    FileBuild b(scene, source);
    Engine& e = Engine::get();
    // Held across both passes, so references are filled in before the lifecycle is released.
    // guard() turns a JSON error into a false return, so the release below is still reached and
    // the roots built so far are returned.
    e.holdLifecycle();
    jsonfile::guard(source, [&] {
        for (const json& o : objects)
            if (GameObject* g = b.build(o, nullptr)) roots.push_back(g);
        b.resolveAll(roots);
    });
    e.releaseLifecycle();
    return roots;
}

}  // namespace

std::vector<GameObject*> buildFromText(std::string_view text, Scene& scene,
                                       const std::string& source) {
    std::optional<json> objects = parseObjects(text, source);
    if (!objects) return {};
    return buildObjects(*objects, scene, source);
}

// The file is read on every call; only the parsing is saved. False means it could not be read or
// parsed, or that no root came out of it, which includes an empty "objects" array.
bool buildFromFile(const std::string& file, Scene& scene) {
    auto text = readFile(file, "scenes");
    if (!text) return false;
    auto& cache = parsedFiles();
    auto it = cache.find(file);
    if (it == cache.end() || !it->second.sameText(*text)) {
        std::optional<json> objects = parseObjects(*text, file);
        if (!objects) {
            // The text has changed and no longer parses, so the form parsed from the old text is
            // dropped rather than kept for a later load.
            if (it != cache.end()) cache.erase(it);
            return false;
        }
        ParsedFile& f = cache[file];
        // Must be the same hash over the same text as in sameText(), or the entry would never
        // match and each load would parse again.
        f.textHash = std::hash<std::string_view>{}(*text);
        f.textSize = text->size();
        f.objects = std::move(*objects);
        it = cache.find(file);
    }
    // The build reads the cached document in place. Templates met on the way go through
    // buildFromText() and do not touch this map, so the entry stays put.
    return !buildObjects(it->second.objects, scene, file).empty();
}

bool loadSceneByName(Scene& scene, std::string_view name) {
    // A name is one file directly in the scenes folder: "Level1" becomes scenes/Level1.json under
    // the assets root. Template paths, by contrast, may contain folders.
    if (name.find("..") != std::string_view::npos || name.find('/') != std::string_view::npos) {
        log::error("scenes: refused scene name " + std::string(name));
        return false;
    }
    auto file =
        (std::filesystem::path(assets::root()) / "scenes" / (std::string(name) + ".json")).string();
    return buildFromFile(file, scene);
}

// Returns the shared original of a template, building it on first use; build() copies it with
// instantiate(). Only the first root of the file becomes the template. Failures are not cached, so
// a missing file is read and logged again at the next request.
GameObject* templateObject(const std::string& path) {
    TemplateCache& c = templates();
    Engine& e = Engine::get();
    if (c.engine != &e) {
        c.byPath.clear();
        c.engine = &e;
    }
    // An entry whose Ref no longer holds an object counts as absent, and the template is built
    // again below.
    if (auto it = c.byPath.find(path); it != c.byPath.end() && it->second) return it->second.get();
    if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') {
        log::error("templates: refused template path '" + path + "'");
        return nullptr;
    }
    // If A uses B and B uses A, the list holds A and B when A is asked for again. The nullptr
    // returned here makes the inner build() create an empty object, which ends the recursion.
    if (std::find(c.building.begin(), c.building.end(), path) != c.building.end()) {
        log::error("templates: " + path + " is built from itself; an empty object stands in");
        return nullptr;
    }
    auto file = (std::filesystem::path(assets::root()) / "templates" / (path + ".json")).string();
    auto text = readFile(file, "templates");
    if (!text) return nullptr;
    c.building.push_back(path);
    // Takes the path off on every way out, exceptions included; one left behind would make later
    // requests look like a template built from itself. Nested builds finish before the outer one,
    // so the last entry is this call's own path.
    struct Done {
        std::vector<std::string>& building;
        ~Done() { building.pop_back(); }
    } done{c.building};
    auto roots = buildFromText(*text, e.templateScene(), file);
    if (roots.empty()) return nullptr;
    c.byPath[path] = roots.front();
    return roots.front();
}

void clearTemplates() {
    // Forgets the cached references only. Nothing is destroyed in the template scene here, and the
    // list of templates being built is left alone.
    templates().byPath.clear();
}

// Sets fields on a component that already exists. There is no FileBuild here, so the reader gets
// no resolver to queue references with. False means the text did not parse or a JSON error escaped
// the reader.
bool applyFieldsJson(std::string_view text, Component& target) {
    std::optional<json> j = jsonfile::parse(text, "fields");
    if (!j) return false;
    FieldJsonReader r("fields", nullptr);
    return jsonfile::guard("fields", [&] { r.apply(*j, target); });
}

bool applyFieldsJson(std::string_view text, Asset& target) {
    std::optional<json> j = jsonfile::parse(text, "fields");
    if (!j) return false;
    FieldJsonReader r("fields", nullptr);
    return jsonfile::guard("fields", [&] { r.apply(*j, target); });
}

}  // namespace wf::scenefile
