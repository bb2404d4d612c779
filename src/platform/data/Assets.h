// Data assets by resource path ("ScriptableObjects/C_Settings", "Audio/engine_loop").
//
// A path resolves, in order, to: an asset registered in code; a typed data file
// <assets>/resources/<path>.json whose "type" names a registered asset type; the first module
// loader that recognises it (sounds, textures, animations). Results are cached; a failed load is
// not, so a later access tries again.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Fields.h"

namespace wf::assets {

// The game's data folder (holds project.json, resources/, scenes/, templates/).
void setRoot(std::string root);
const std::string& root();
// <root>/resources/<path><extension>
std::string resourceFile(const std::string& path, const std::string& extension);

using Loader = std::function<std::shared_ptr<Asset>(const std::string& path)>;
void addLoader(std::string name, Loader loader);

using AssetFactory = std::function<std::shared_ptr<Asset>()>;
void registerType(std::string typeName, AssetFactory factory);
template <typename T>
void registerType(std::string typeName) {
    registerType(std::move(typeName), [] { return std::make_shared<T>(); });
}

// A new asset of a registered type (nullptr for an unknown type).
std::shared_ptr<Asset> create(const std::string& typeName);

// Registers an asset made in code under a path (replaces an earlier one).
void add(const std::string& path, std::shared_ptr<Asset> asset);
std::shared_ptr<Asset> load(const std::string& path);
template <typename T>
std::shared_ptr<T> load(const std::string& path) {
    return std::dynamic_pointer_cast<T>(load(path));
}
// Drops one cached asset so the next load reads it again.
void forget(const std::string& path);
// Forgets cached and registered assets and loaders (tests, a new engine).
void clear();
void clearCache();

}  // namespace wf::assets
