/*
 * Turns asset paths into render assets and hands the functions that do so to the data layer, along
 * with the render component types and the material type. Each loader takes a path without
 * extension and returns null when it has nothing for it. Built-in meshes and render targets are
 * claimed by a path prefix, while textures and animator controllers depend on which files exist
 * and, for controllers, on what the JSON says. The loaders share no state.
 */
#include "platform/render/RenderTypes.h"

#include <filesystem>
#include <optional>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/JsonFile.h"
#include "platform/data/Registry.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilders.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"

namespace wf::render {
namespace {

// Radius on screen, in pixels, under which the round meshes take their coarsest version.
constexpr float kSpeckLodPixels = 8.0f;

// A name matching no branch leaves the pointer null, so "Meshes/Cone" gives null without a log
// line.
std::shared_ptr<Asset> builtinMesh(const std::string& path) {
    static const std::string prefix = "Meshes/";
    if (path.rfind(prefix, 0) != 0) return nullptr;
    std::string name = path.substr(prefix.size());
    std::shared_ptr<Mesh> m;
    if (name == "Cube")
        m = meshes::box();
    else if (name == "SubdividedCube") {
        m = meshes::subdividedBox(Vec3::one(), 8);
        m->setLod(meshes::box());
    } else if (name == "Wedge") {
        m = meshes::wedge();
    } else if (name == "Cylinder") {
        // A few pixels across, six sides read as round.
        auto coarse = meshes::cylinder(0.5f, 1.0f, 10);
        // The versions form a chain: full cylinder, then ten sides, then six under a radius of 8
        // pixels. The last link goes on first, because the move below empties this pointer.
        coarse->setLod(meshes::cylinder(0.5f, 1.0f, 6), kSpeckLodPixels);
        m = meshes::cylinder();
        m->setLod(std::move(coarse));
    } else if (name == "Sphere") {
        auto coarse = meshes::sphere(0.5f, 6, 10);
        coarse->setLod(meshes::sphere(0.5f, 4, 6), kSpeckLodPixels);
        m = meshes::sphere();
        m->setLod(std::move(coarse));
    } else if (name == "Plane")
        m = meshes::plane();
    else if (name == "Quad")
        m = meshes::quad();
    return m;
}

std::shared_ptr<Asset> textureFile(const std::string& path) {
    // The order decides when several files share a name: with both wall.png and wall.jpg, the PNG
    // is used.
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        std::string file = assets::resourceFile(path, ext);
        std::error_code ec;
        // The first file found settles the result: if its header cannot be read, the null is
        // returned and later extensions are not tried.
        if (std::filesystem::is_regular_file(file, ec)) return Texture::fromFile(file);
    }
    return nullptr;
}

// "RenderTextures/<name>": a picture a camera draws into, sized by its data file
// {"type": "RenderTexture", "width": W, "height": H}. Clear until first drawn.
std::shared_ptr<Asset> renderTextureFile(const std::string& path) {
    static const std::string prefix = "RenderTextures/";
    if (path.rfind(prefix, 0) != 0) return nullptr;
    std::string file = assets::resourceFile(path, ".json");
    files::ReadResult r = files::read(file, files::kDataFile);
    // The prefix has already claimed this path, so even a missing file is an error here, unlike in
    // controllerFile.
    if (!r) {
        log::error("render texture: " + r.error);
        return nullptr;
    }
    std::optional<jsonfile::Json> doc = jsonfile::parse(r.bytes, file);
    const bool typed =
        doc && doc->is_object() && doc->contains("type") && (*doc)["type"] == "RenderTexture";
    if (!typed) {
        log::error("render texture: " + file + " is not a RenderTexture");
        return nullptr;
    }
    // A missing key, a string or a fraction such as 512.0 yields 0, which the range check below
    // refuses.
    const auto side = [&](const char* key) {
        auto it = doc->find(key);
        return it != doc->end() && it->is_number_integer() ? it->get<int64_t>() : int64_t{0};
    };
    const int64_t w = side("width"), h = side("height");
    constexpr int64_t kMaxSide = 4096;
    // Checked while still 64-bit: 4294967297 cast to int first could wrap to 1 and pass.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        log::error("render texture: " + file + " needs a width and height of 1 to 4096");
        return nullptr;
    }
    auto t = Texture::clear(static_cast<int>(w), static_cast<int>(h));
    // Texture::clear knows no path, whereas Texture::fromFile records its own.
    if (t) t->setAssetPath(path);
    return t;
}

std::shared_ptr<Asset> controllerFile(const std::string& path) {
    std::string file = assets::resourceFile(path, ".json");
    files::ReadResult r = files::read(file, files::kDataFile);
    if (!r) {
        if (r.status != files::ReadResult::Status::Missing) log::error("animation: " + r.error);
        return nullptr;
    }
    // Other modules' data files share the folder; only a controller's "type" claims it.
    std::optional<jsonfile::Json> doc = jsonfile::parse(r.bytes, file);
    if (!doc || !doc->is_object()) return nullptr;
    auto type = doc->find("type");
    // Quiet, since another module's file is no error; once the type matches, the controller parser
    // gets the raw bytes.
    if (type == doc->end() || !type->is_string() || *type != "AnimatorController") return nullptr;
    auto c = AnimatorController::parse(r.bytes, file);
    if (c) c->setAssetPath(path);
    return c;
}

}  // namespace

void registerTypes() {
    registry::add<Camera>();
    registry::add<Light>();
    registry::add<MeshRenderer>();
    registry::add<ParticleSystem>();
    registry::add<Animator>();
    registry::add<RenderEnvironment>();
    assets::registerType<Material>("Material");
    assets::addLoader("render.meshes", builtinMesh);
    assets::addLoader("render.textures", textureFile);
    assets::addLoader("render.targets", renderTextureFile);
    assets::addLoader("render.animations", controllerFile);
}

}  // namespace wf::render
