#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace wf::app {
namespace {

bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

template <typename T>
bool parseWhole(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}
bool parseInt(const std::string& s, long long& out) {
    return parseWhole(s, out);
}

}  // namespace

std::string versionText() {
    return "wreckfield 0.1.0";
}

std::string usage() {
    return "usage: wreckfield [options]\n"
           "  --help                     show this help and exit\n"
           "  --version                  print the version and exit\n"
           "  --headless                 run without a window, sound device or network services\n"
           "  --data-dir DIR             where saved progress lives (default: XDG data dir)\n"
           "  --assets DIR               the game's data folder\n"
           "  --seed N                   seed of the random numbers (headless runs repeat "
           "exactly)\n"
           "  --quit-after SECONDS       quit after this much game time\n"
           "  --clock-offset HOURS       start as if the player had been away this long\n"
           "  --list-notifications       print the notifications the last start scheduled\n"
           "  --autoplay RUNS            play RUNS runs through the real UI, then quit\n"
           "  --report FILE              write the autoplay report (JSON) to FILE\n"
           "  --record FILE              record the session (inputs, seed, store) into FILE\n"
           "  --replay FILE              play a recorded session again and check its final state\n"
           "  --replay-speed X           watch a replay at 0.25, 0.5, 1, 2 or 4 times its speed\n"
           "  --persona NAME             the autoplay's play style "
           "(assets/autoplay/personas.json)\n"
           "  --screenshot-dir DIR       write screenshots into DIR\n"
           "  --screenshot-every SECONDS one screenshot every SECONDS of game time\n"
           "  --window WxH               window size (default: the last one, else 1280x720)\n"
           "  --fullscreen               start full screen\n"
           "  --quality LEVEL            low, medium, high or auto (default: the settings page's\n"
           "                             choice, else auto)\n"
           "  --ad-sim FILE              behaviour of the simulated ad networks (JSON)\n"
           "  --common-config-url URL    address of the common configuration document\n"
           "  --promo-url URL            address of the promotion document\n"
           "  --offline                  behave as if no network were reachable\n"
           "  --dump-ad-config FILE      write the effective ad configuration at exit\n"
           "  --check-config FILE        check a common configuration document and exit\n";
}

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto need = [&](size_t& i, const std::string& flag, std::string& value) {
        if (i + 1 >= args.size()) {
            r.error = flag + " needs a value";
            return false;
        }
        value = args[++i];
        return true;
    };
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--data-dir") {
            if (need(i, a, v)) o.dataDir = v;
        } else if (a == "--assets") {
            if (need(i, a, v)) o.assetsDir = v;
        } else if (a == "--report") {
            if (need(i, a, v)) o.reportFile = v;
        } else if (a == "--quality") {
            if (need(i, a, v)) {
                if (v == "low" || v == "medium" || v == "high" || v == "auto")
                    o.quality = v;
                else
                    r.error = "--quality needs low, medium, high or auto, got '" + v + "'";
            }
        } else if (a == "--screenshot-dir") {
            if (need(i, a, v)) o.screenshotDir = v;
        } else if (a == "--ad-sim") {
            if (need(i, a, v)) o.adSimFile = v;
        } else if (a == "--common-config-url") {
            if (need(i, a, v)) o.commonConfigUrl = v;
        } else if (a == "--promo-url") {
            if (need(i, a, v)) o.promoUrl = v;
        } else if (a == "--dump-ad-config") {
            if (need(i, a, v)) o.dumpAdConfigFile = v;
        } else if (a == "--check-config") {
            if (need(i, a, v)) o.checkConfigFile = v;
        } else if (a == "--debug-crash") {
            // Developer flag, not in the usage: proves crash reports end to end.
            if (need(i, a, v)) {
                if (v == "segv" || v == "abort" || v == "throw")
                    o.debugCrash = v;
                else
                    r.error = "--debug-crash needs segv, abort or throw, got '" + v + "'";
            }
        } else if (a == "--seed") {
            // Seeds are 64-bit unsigned: every value up to 18446744073709551615 is one.
            uint64_t n = 0;
            if (need(i, a, v) && !parseWhole(v, n))
                r.error = "--seed needs a non-negative integer, got '" + v + "'";
            o.seed = n;
            o.seedGiven = true;
        } else if (a == "--quit-after") {
            double d = 0;
            if (need(i, a, v) && (!parseDouble(v, d) || d <= 0))
                r.error = "--quit-after needs a positive number of seconds, got '" + v + "'";
            o.quitAfter = d;
        } else if (a == "--clock-offset") {
            double d = 0;
            // A year either way: further only overflows nothing but tests no rule.
            if (need(i, a, v) && (!parseDouble(v, d) || d < -8784 || d > 8784))
                r.error = "--clock-offset needs a number of hours within a year, got '" + v + "'";
            o.clockOffsetHours = d;
        } else if (a == "--list-notifications") {
            o.listNotifications = true;
        } else if (a == "--screenshot-every") {
            double d = 0;
            if (need(i, a, v) && (!parseDouble(v, d) || d <= 0))
                r.error = "--screenshot-every needs a positive number of seconds, got '" + v + "'";
            o.screenshotEvery = d;
        } else if (a == "--record") {
            if (need(i, a, v)) o.recordFile = v;
        } else if (a == "--replay") {
            if (need(i, a, v)) o.replayFile = v;
        } else if (a == "--replay-speed") {
            double d = 0;
            if (need(i, a, v) &&
                (!parseDouble(v, d) || (d != 0.25 && d != 0.5 && d != 1 && d != 2 && d != 4)))
                r.error = "--replay-speed needs 0.25, 0.5, 1, 2 or 4, got '" + v + "'";
            o.replaySpeed = d;
        } else if (a == "--persona") {
            if (need(i, a, v)) o.persona = v;
        } else if (a == "--autoplay") {
            long long n = 0;
            if (need(i, a, v) && (!parseInt(v, n) || n < 1 || n > 100000))
                r.error = "--autoplay needs a number of runs from 1, got '" + v + "'";
            o.autoplayRuns = static_cast<int>(n);
        } else if (a == "--window") {
            if (need(i, a, v)) {
                size_t x = v.find('x');
                long long w = 0, h = 0;
                if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
                    !parseInt(v.substr(x + 1), h) || w < 320 || h < 240 || w > 16384 || h > 16384) {
                    r.error =
                        "--window needs WIDTHxHEIGHT of at least 320x240 and at most 16384x16384, "
                        "got '" +
                        v + "'";
                } else {
                    o.windowWidth = static_cast<int>(w);
                    o.windowHeight = static_cast<int>(h);
                    o.windowGiven = true;
                }
            }
        } else {
            r.error = "unknown option '" + a + "'";
        }
    }
    if (r.error.empty() && !o.recordFile.empty() && !o.replayFile.empty())
        r.error = "--record and --replay cannot be used together";
    return r;
}

}  // namespace wf::app
