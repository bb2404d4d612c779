// AdController: the ad unit identifiers of both networks, read from the game's settings file.
#include <filesystem>
#include <optional>

#include "ads/AdController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"

namespace wf {

// Without an engine instance the assets part stays empty, so the result is the relative path
// resources/Settings/AdUnits.json, resolved against the working directory.
std::string AdController::UnitSettings::defaultFile() {
    std::string assets;
    if (wf::Engine* e = wf::Engine::instance()) assets = e->config().assetsDir;
    return (std::filesystem::path(assets) / "resources" / "Settings" / "AdUnits.json").string();
}

// Failure shows only in the log: the caller gets a settings object either way, blank after a read
// or parse error and otherwise filled as far as the document allows.
AdController::UnitSettings AdController::UnitSettings::load(const std::string& file) {
    UnitSettings s;
    wf::files::ReadResult r = wf::files::read(file, wf::files::kDataFile);
    if (!r) {
        wf::log::error("AdController: cannot read the ad unit settings: " + r.error +
                       "; ad units are empty and their loads fail");
        return s;
    }
    std::optional<wf::data::Json> doc = wf::data::Json::parse(r.bytes);
    if (!doc || !doc->isObject()) {
        wf::log::error("AdController: " + file + " is not a JSON object; ad units are empty");
        return s;
    }
    using wf::data::Json;
    // The where prefix only completes the log message, as in network1.test.banner. A key that
    // holds an empty text passes without an error.
    auto text = [&](const Json& obj, const char* key, const std::string& where) {
        const Json* v = obj.find(key);
        if (!v || !v->isString()) {
            wf::log::error("AdController: " + file + ": " + where + key +
                           " is missing or not a text");
            return std::string();
        }
        return v->text();
    };
    // Stands in for a missing object and must outlive n1, n2 and test, which may refer to it. If
    // network1 is absent, every lookup below it still runs on this object and logs its own error,
    // 11 messages in all counting the first.
    const Json empty = Json::object();
    auto object = [&](const Json& obj, const char* key) -> const Json& {
        const Json* v = obj.find(key);
        if (!v || !v->isObject()) {
            wf::log::error("AdController: " + file + ": \"" + key +
                           "\" is missing or not an object");
            return empty;
        }
        return *v;
    };
    const Json& n1 = object(*doc, "network1");
    const Json& n2 = object(*doc, "network2");
    s.appOpen = text(n1, "appOpen", "network1.");
    s.interstitial = text(n1, "interstitial", "network1.");
    s.rewarded = text(n1, "rewarded", "network1.");
    s.banner = text(n1, "banner", "network1.");
    const Json& test = object(n1, "test");
    s.testAppOpen = text(test, "appOpen", "network1.test.");
    s.testInterstitial = text(test, "interstitial", "network1.test.");
    s.testRewarded = text(test, "rewarded", "network1.test.");
    s.testBanner = text(test, "banner", "network1.test.");
    if (const Json* ids = n1.find("testDeviceIds"); ids && ids->isArray()) {
        // A bad entry costs only itself: a list of "a", 5, "b" yields "a" and "b" plus one error.
        for (const Json& id : ids->items())
            if (id.isString())
                s.testDeviceIds.push_back(id.text());
            else
                wf::log::error("AdController: " + file +
                               ": a test device id is not a text; skipped");
    } else {
        wf::log::error("AdController: " + file +
                       ": network1.testDeviceIds is missing or not a list");
    }
    s.network2Key = text(n2, "appKey", "network2.");
    return s;
}

}  // namespace wf
