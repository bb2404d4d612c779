// Behaviour of the simulated ad networks, per network and format, read from the JSON file given
// with --ad-sim. Every value has a default: everything fills about 1 s after the request and
// rewarded videos are watched to the end.
//
//   { "network1": { "interstitial": { "fillRate": 1, "loadLatency": 1, "failureCodes": [3],
//                                     "length": 4, "showFailRate": 1 },
//                   "rewarded":     { "watchToEnd": false },
//                   "banner":       { "fillRate": 0.5 },
//                   "appOpen":      { "enabled": false } },
//     "network2": { "rewarded": { "fillRate": 0, "retryDelay": 10 } } }
//
// fillRate is the chance (0..1) that a load fills; loadLatency the seconds of unscaled time
// until it completes; failureCodes the error codes a failed load reports (one is picked);
// length the seconds an opened full-screen ad stays up by itself when headless; watchToEnd
// whether a rewarded video is watched to the end (false: it is closed half-way, without reward);
// enabled switches a format off entirely (every load fails); retryDelay the seconds network 2
// waits before fetching a rewarded video again after one did not fill; showFailRate the chance
// (0..1) that a loaded full-screen ad fails to open when it is shown (the network reports the
// failure, with showFailureMessage, on the next frame, and the ad is used up).
//
// Network 1's consent service: { "consent": { "region": "eea" | "other", "answer":
// "personalised" | "nonPersonalised", "updateError": false, "formError": false } } -- where the
// player is, what the form answers headless, and whether the update or the form fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wf::services {

enum class AdNetwork : int { Network1 = 1, Network2 = 2 };
enum class AdFormat : int { Interstitial = 0, Rewarded = 1, Banner = 2, AppOpen = 3 };
constexpr int kAdFormatCount = 4;

const char* adNetworkName(AdNetwork n);
const char* adFormatName(AdFormat f);

struct FormatBehaviour {
    bool enabled = true;
    float fillRate = 1.0f;
    float loadLatency = 1.0f;
    std::vector<int> failureCodes{3};
    std::string failureMessage = "No fill.";
    float length = 5.0f;
    bool watchToEnd = true;
    float retryDelay = 5.0f;
    float showFailRate = 0.0f;
    std::string showFailureMessage = "The ad failed to show.";
};

struct ConsentBehaviour {
    bool inEea = true;
    bool answerPersonalised = true;
    bool updateError = false;
    bool formError = false;
};

struct AdSimConfig {
    FormatBehaviour network1[kAdFormatCount];
    FormatBehaviour network2[kAdFormatCount];
    ConsentBehaviour consent;

    AdSimConfig();
    FormatBehaviour& behaviour(AdNetwork n, AdFormat f);
    const FormatBehaviour& behaviour(AdNetwork n, AdFormat f) const;

    // Reads a settings document over the defaults. Unknown keys and values of the wrong type
    // are logged and skipped; a document that is not JSON leaves the defaults.
    static AdSimConfig parse(std::string_view jsonText, std::string_view sourceName);
    // An empty path gives the defaults; an unreadable file logs an error and gives them too.
    static AdSimConfig loadFile(const std::string& path);
};

// The settings file the executable was given (--ad-sim); used by ad services made without
// explicit settings.
void setAdSimFile(std::string path);
const std::string& adSimFile();

}  // namespace wf::services
