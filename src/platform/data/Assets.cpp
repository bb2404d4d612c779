/*
 * Finds data assets by path and keeps them in one process-wide store. load() tries the registered
 * assets, then the cache, then a typed JSON file, then the loaders in the order they were added;
 * only the results of the last two go into the cache. A typed file is built by the factory its
 * "type" names and filled through FieldJsonReader, whose asset fields call load() in turn.
 */
#include "platform/data/Assets.h"

#include <filesystem>
#include <map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/data/FieldJson.h"
#include "platform/data/JsonFile.h"

namespace wf::assets {
namespace {
struct Store {
    std::string root = "assets";
    std::map<std::string, std::shared_ptr<Asset>> registered;
    std::map<std::string, std::shared_ptr<Asset>> cache;
    std::vector<std::pair<std::string, Loader>> loaders;
    std::map<std::string, AssetFactory> types;
};
Store& store() {
    static Store s;
    return s;
}

// Null is no final answer here: load() then asks the module loaders, so a file without a known
// "type" returns quietly.
std::shared_ptr<Asset> loadTypedJson(const std::string& path) {
    std::string file = resourceFile(path, ".json");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    std::optional<jsonfile::Json> doc = jsonfile::load(file, files::kDataFile);
    if (!doc) return nullptr;
    if (!doc->is_object()) {
        log::error("assets: " + file + " is not a JSON object");
        return nullptr;
    }
    auto t = doc->find("type");
    if (t == doc->end() || !t->is_string()) return nullptr;  // a module's file
    auto it = store().types.find(t->get<std::string>());
    if (it == store().types.end()) return nullptr;  // maybe a module loader knows it
    std::shared_ptr<Asset> a = it->second();
    // Set before the fields are read, because the reader names the asset by this path in its error
    // lines.
    a->setAssetPath(path);
    if (auto f = doc->find("fields"); f != doc->end()) {
        FieldJsonReader reader(file, nullptr);
        // If a JSON exception stops the read, guard() logs it and the asset is still returned with
        // the fields set so far.
        jsonfile::guard(file, [&] { reader.apply(*f, *a); });
    }
    return a;
}
}  // namespace

void setRoot(std::string r) {
    store().root = std::move(r);
}
const std::string& root() {
    return store().root;
}

std::string resourceFile(const std::string& path, const std::string& extension) {
    return (std::filesystem::path(store().root) / "resources" / (path + extension)).string();
}

// A loader added again under the same name takes the old one's place and so keeps its turn in
// load().
void addLoader(std::string name, Loader loader) {
    for (auto& [n, l] : store().loaders) {
        if (n == name) {
            l = std::move(loader);
            return;
        }
    }
    store().loaders.emplace_back(std::move(name), std::move(loader));
}

void registerType(std::string typeName, AssetFactory factory) {
    store().types[std::move(typeName)] = std::move(factory);
}

std::shared_ptr<Asset> create(const std::string& typeName) {
    auto it = store().types.find(typeName);
    return it == store().types.end() ? nullptr : it->second();
}

// A null asset is stored too; load() finds that entry first and returns null without looking at
// the disk.
void add(const std::string& path, std::shared_ptr<Asset> asset) {
    if (asset) asset->setAssetPath(path);
    store().registered[path] = std::move(asset);
}

std::shared_ptr<Asset> load(const std::string& path) {
    Store& s = store();
    if (auto it = s.registered.find(path); it != s.registered.end()) return it->second;
    if (auto it = s.cache.find(path); it != s.cache.end()) return it->second;
    // Path escapes are refused: resources live under the resource folder only.
    if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') {
        log::error("assets: refused resource path '" + path + "'");
        return nullptr;
    }
    std::shared_ptr<Asset> a = loadTypedJson(path);
    if (!a) {
        for (auto& [name, loader] : s.loaders) {
            a = loader(path);
            if (a) break;
        }
    }
    if (a) {
        // A loader may have set a path of its own, which is kept.
        if (a->assetPath().empty()) a->setAssetPath(path);
        s.cache[path] = a;
    }
    return a;
}

// The root and the registered type factories stay, so typed files can be loaded again straight
// afterwards.
void clear() {
    Store& s = store();
    s.registered.clear();
    s.cache.clear();
    s.loaders.clear();
}

void forget(const std::string& path) {
    store().cache.erase(path);
}

void clearCache() {
    store().cache.clear();
}

}  // namespace wf::assets
