/*
 * Turns a JSON settings document into behaviour values laid over built-in defaults. loadFile reads
 * the text and parse hands each top-level section to a reader, which goes down to single values
 * through small typed helpers. A missing key is silent, while a wrong one is logged and costs only
 * that value or section, so the rest of the document still applies. The path of the settings file
 * is kept once for the whole process, apart from any parsed settings.
 */
#include "platform/services/AdSimConfig.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/JsonFile.h"
#include "platform/data/LocalFile.h"

namespace wf::services {

namespace {
// A function-local static is constructed on first use, so the path can be set or read even during
// the start-up of other static objects.
std::string& simFile() {
    static std::string s;
    return s;
}

// The order must match the AdFormat values, since a position here is used as the index into the
// format arrays: "rewarded" is at 1, the value of AdFormat::Rewarded.
const char* kFormatKeys[kAdFormatCount] = {"interstitial", "rewarded", "banner", "appOpen"};

void readNumber(const nlohmann::json& obj, const char* key, float& out, float lo, float hi,
                const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_number()) {
        log::error(where + "." + key + " is not a number; default kept");
        return;
    }
    double v = it->get<double>();
    // An out-of-range number is still used, at the nearest limit: a fillRate of 1.5 becomes 1, a
    // loadLatency of -2 becomes 0.
    if (!(v >= lo && v <= hi)) {
        log::error(where + "." + key + " is outside " + std::to_string(lo) + ".." +
                   std::to_string(hi) + "; clamped");
        v = std::clamp(v, static_cast<double>(lo), static_cast<double>(hi));
    }
    out = static_cast<float>(v);
}

void readBool(const nlohmann::json& obj, const char* key, bool& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_boolean()) {
        log::error(where + "." + key + " is not true/false; default kept");
        return;
    }
    out = it->get<bool>();
}

void readFormat(const nlohmann::json& obj, FormatBehaviour& b, const std::string& where) {
    static const char* known[] = {
        "enabled", "fillRate",   "loadLatency", "failureCodes", "failureMessage",
        "length",  "watchToEnd", "retryDelay",  "showFailRate", "showFailureMessage"};
    // This pass only reports unknown keys; the calls below do the reading. A new setting must be
    // added in both places, or it is logged as ignored although it is read.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (std::find_if(std::begin(known), std::end(known),
                         [&](const char* k) { return it.key() == k; }) == std::end(known))
            log::error(where + ": unknown key \"" + it.key() + "\" ignored");
    }
    readBool(obj, "enabled", b.enabled, where);
    readNumber(obj, "fillRate", b.fillRate, 0.0f, 1.0f, where);
    readNumber(obj, "loadLatency", b.loadLatency, 0.0f, 3600.0f, where);
    readNumber(obj, "length", b.length, 0.0f, 3600.0f, where);
    readNumber(obj, "retryDelay", b.retryDelay, 0.0f, 3600.0f, where);
    readNumber(obj, "showFailRate", b.showFailRate, 0.0f, 1.0f, where);
    readBool(obj, "watchToEnd", b.watchToEnd, where);
    for (auto [key, text] : {std::pair{"failureMessage", &b.failureMessage},
                             std::pair{"showFailureMessage", &b.showFailureMessage}}) {
        auto it = obj.find(key);
        if (it == obj.end()) continue;
        if (it->is_string())
            *text = it->get<std::string>();
        else
            log::error(where + "." + key + " is not a text; default kept");
    }
    if (auto it = obj.find("failureCodes"); it != obj.end()) {
        // Codes are gathered aside and replace the old list only when all of them are whole
        // numbers. [1, 2] replaces the default 3 rather than adding to it, while [1, "x"], [3.0]
        // and [] leave it untouched.
        std::vector<int> codes;
        bool ok = it->is_array() && !it->empty();
        if (ok)
            for (auto& c : *it) {
                if (!c.is_number_integer()) {
                    ok = false;
                    break;
                }
                codes.push_back(c.get<int>());
            }
        if (ok)
            b.failureCodes = std::move(codes);
        else
            log::error(where +
                       ".failureCodes is not a non-empty list of whole numbers; default kept");
    }
}

void readNetwork(const nlohmann::json& obj, FormatBehaviour* formats, const std::string& where) {
    // The loop below needs an object, because the JSON library throws when key() is called on an
    // iterator over an array.
    if (!obj.is_object()) {
        log::error(where + " is not an object; defaults kept");
        return;
    }
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        int f = -1;
        for (int i = 0; i < kAdFormatCount; ++i)
            if (it.key() == kFormatKeys[i]) f = i;
        if (f < 0) {
            log::error(where + ": unknown format \"" + it.key() + "\" ignored");
            continue;
        }
        if (!it->is_object()) {
            log::error(where + "." + it.key() + " is not an object; defaults kept");
            continue;
        }
        readFormat(*it, formats[f], where + "." + it.key());
    }
}
// Maps one of two exact words to a bool: with "region", "eea" sets true and "other" sets false. A
// missing key leaves `out` alone and counts as success; only a present value that matches neither
// word returns false.
bool readChoice(const nlohmann::json& obj, const char* key, const char* yes, const char* no,
                bool& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (it->is_string() && it->get<std::string>() == yes) {
        out = true;
    } else if (it->is_string() && it->get<std::string>() == no) {
        out = false;
    } else {
        log::error(where + "." + key + " is neither \"" + yes + "\" nor \"" + no +
                   "\"; default kept");
        return false;
    }
    return true;
}

void readConsent(const nlohmann::json& obj, ConsentBehaviour& c, const std::string& where) {
    if (!obj.is_object()) {
        log::error(where + " is not an object; defaults kept");
        return;
    }
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& k = it.key();
        if (k != "region" && k != "answer" && k != "updateError" && k != "formError")
            log::error(where + ": unknown key \"" + k + "\" ignored");
    }
    readChoice(obj, "region", "eea", "other", c.inEea, where);
    readChoice(obj, "answer", "personalised", "nonPersonalised", c.answerPersonalised, where);
    readBool(obj, "updateError", c.updateError, where);
    readBool(obj, "formError", c.formError, where);
}
}  // namespace

const char* adNetworkName(AdNetwork n) {
    return n == AdNetwork::Network1 ? "network1" : "network2";
}

const char* adFormatName(AdFormat f) {
    int i = static_cast<int>(f);
    return (i >= 0 && i < kAdFormatCount) ? kFormatKeys[i] : "unknown";
}

AdSimConfig::AdSimConfig() {
    // The arrays decay to pointers here, so the loop writes to the members themselves. Banner is
    // not set and keeps the general length of 5.
    for (FormatBehaviour* net : {network1, network2}) {
        net[static_cast<int>(AdFormat::Interstitial)].length = 4.0f;
        net[static_cast<int>(AdFormat::Rewarded)].length = 10.0f;
        net[static_cast<int>(AdFormat::AppOpen)].length = 3.0f;
    }
    // Network 2 has no app-open format.
    network2[static_cast<int>(AdFormat::AppOpen)].enabled = false;
}

// The format is used as an index without a range check, so it must be one of the four AdFormat
// values.
FormatBehaviour& AdSimConfig::behaviour(AdNetwork n, AdFormat f) {
    return (n == AdNetwork::Network1 ? network1 : network2)[static_cast<int>(f)];
}
const FormatBehaviour& AdSimConfig::behaviour(AdNetwork n, AdFormat f) const {
    return (n == AdNetwork::Network1 ? network1 : network2)[static_cast<int>(f)];
}

AdSimConfig AdSimConfig::parse(std::string_view jsonText, std::string_view sourceName) {
    AdSimConfig cfg;
    const std::string src(sourceName);
    // With exceptions switched off, malformed or empty text gives a discarded value instead of
    // throwing, and the check below turns that into the defaults.
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log::error("ad simulation settings " + src + " are not a JSON object; defaults used");
        return cfg;
    }
    // The readers write straight into cfg, so a failure in "network2" can come after "network1"
    // was applied. That is why a false result returns a fresh object and not cfg.
    bool whole = jsonfile::guard(src, [&] {
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it.key() == "network1")
                readNetwork(*it, cfg.network1, src + ": network1");
            else if (it.key() == "network2")
                readNetwork(*it, cfg.network2, src + ": network2");
            else if (it.key() == "consent")
                readConsent(*it, cfg.consent, src + ": consent");
            else
                log::error(src + ": unknown key \"" + it.key() + "\" ignored");
        }
    });
    // Half-read settings would script a mix nobody wrote.
    return whole ? cfg : AdSimConfig{};
}

AdSimConfig AdSimConfig::loadFile(const std::string& path) {
    // Having no settings file is normal, so it is answered before the read and logs no error.
    if (path.empty()) return AdSimConfig{};
    files::ReadResult r = files::read(path, files::kSettingsFile);
    if (!r) {
        log::error("cannot read the ad simulation settings: " + r.error + "; defaults used");
        return AdSimConfig{};
    }
    log::info("ad simulation settings from " + path);
    return parse(r.bytes, path);
}

// Only stores the path. The file is read when a system is made without explicit settings, or at
// once through AdServices::configure.
void setAdSimFile(std::string path) {
    simFile() = std::move(path);
}
// The reference is to the stored path itself, so a later setAdSimFile changes what its holder
// sees.
const std::string& adSimFile() {
    return simFile();
}

}  // namespace wf::services
