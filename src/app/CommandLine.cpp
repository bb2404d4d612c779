/*
 * Turns the argument list into an Options value, or into one error message at the first argument
 * it cannot accept. Each argument is looked up in three tables: switches that stand alone, text
 * flags that store the next argument unchanged, and checked flags whose reader validates the next
 * argument before storing it. The tables point straight at Options members, so a new flag is
 * normally one table row plus its line in the usage text. Only the rule that spans two flags,
 * record against replay, is tested after the loop.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace wf::app {
namespace {

// The whole string has to be a number: strtod stops at the first character it cannot use, so "5s"
// leaves `end` on the "s" and is refused. The finite test also turns away "inf", "nan" and values
// too large for a double, such as "1e999".
bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Unlike strtod, from_chars skips no leading spaces and takes no plus sign, and for an unsigned T
// it refuses a minus too, so "-1" cannot wrap into a huge seed. A value out of T's range sets
// `ec`, and leftovers as in "12x" leave `p` short of the end.
template <typename T>
bool parseWhole(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}
// Reads into long long so that callers can check the range before narrowing to int: 4294967297
// arrives intact and fails the limit, where a 32-bit cast would have made it 1.
bool parseInt(const std::string& s, long long& out) {
    return parseWhole(s, out);
}

// Flags that switch something on.
struct SwitchFlag {
    const char* flag;
    // A pointer to member, so one line in the parser can set whichever option the row names.
    bool Options::*field;
};
constexpr SwitchFlag kSwitches[] = {
    {"--help", &Options::help},
    {"-h", &Options::help},
    {"--version", &Options::version},
    {"--headless", &Options::headless},
    {"--fullscreen", &Options::fullscreen},
    {"--offline", &Options::offline},
    {"--list-notifications", &Options::listNotifications},
};

// Flags whose value is taken as it stands.
struct TextFlag {
    const char* flag;
    std::string Options::*field;
};
constexpr TextFlag kTexts[] = {
    {"--data-dir", &Options::dataDir},
    {"--assets", &Options::assetsDir},
    {"--report", &Options::reportFile},
    {"--screenshot-dir", &Options::screenshotDir},
    {"--ad-sim", &Options::adSimFile},
    {"--common-config-url", &Options::commonConfigUrl},
    {"--promo-url", &Options::promoUrl},
    {"--dump-ad-config", &Options::dumpAdConfigFile},
    {"--check-config", &Options::checkConfigFile},
    {"--record", &Options::recordFile},
    {"--replay", &Options::replayFile},
    {"--persona", &Options::persona},
};

// Flags whose value is checked: `read` takes a valid one into the options and refuses any other,
// which the flag then "needs" instead.
struct CheckedFlag {
    const char* flag;
    // Completes the error sentence, as in "--seed needs a non-negative integer, got '-1'", so it
    // must read on from "needs".
    const char* needs;
    // A plain function pointer: the readers in the table have to stay lambdas without captures.
    bool (*read)(const std::string& v, Options& o);
};
const CheckedFlag kChecked[] = {
    {"--quality", "low, medium, high or auto",
     [](const std::string& v, Options& o) {
         if (v != "low" && v != "medium" && v != "high" && v != "auto") return false;
         o.quality = v;
         return true;
     }},
    // Developer flag, not in the usage: proves crash reports end to end.
    {"--debug-crash", "segv, abort or throw",
     [](const std::string& v, Options& o) {
         if (v != "segv" && v != "abort" && v != "throw") return false;
         o.debugCrash = v;
         return true;
     }},
    // Seeds are 64-bit unsigned: every value up to 18446744073709551615 is one.
    {"--seed", "a non-negative integer",
     [](const std::string& v, Options& o) {
         if (!parseWhole(v, o.seed)) return false;
         // Tells an explicit "--seed 1" from the default, which is also 1.
         o.seedGiven = true;
         return true;
     }},
    {"--quit-after", "a positive number of seconds",
     [](const std::string& v, Options& o) {
         double d = 0;
         if (!parseDouble(v, d) || d <= 0) return false;
         o.quitAfter = d;
         return true;
     }},
    // A year either way: further only overflows nothing but tests no rule.
    {"--clock-offset", "a number of hours within a year",
     [](const std::string& v, Options& o) {
         double d = 0;
         // The limit is 366 days of 24 hours, 8784, so a leap year fits too.
         if (!parseDouble(v, d) || d < -8784 || d > 8784) return false;
         o.clockOffsetHours = d;
         return true;
     }},
    {"--screenshot-every", "a positive number of seconds",
     [](const std::string& v, Options& o) {
         double d = 0;
         if (!parseDouble(v, d) || d <= 0) return false;
         o.screenshotEvery = d;
         return true;
     }},
    {"--replay-speed", "0.25, 0.5, 1, 2 or 4",
     [](const std::string& v, Options& o) {
         double d = 0;
         // Exact comparison works here because all five speeds are powers of two, which a double
         // holds without rounding; "0.50" and "2.0" pass as well.
         if (!parseDouble(v, d) || (d != 0.25 && d != 0.5 && d != 1 && d != 2 && d != 4))
             return false;
         o.replaySpeed = d;
         return true;
     }},
    {"--autoplay", "a number of runs from 1",
     [](const std::string& v, Options& o) {
         long long n = 0;
         if (!parseInt(v, n) || n < 1 || n > 100000) return false;
         o.autoplayRuns = static_cast<int>(n);
         return true;
     }},
    {"--window", "WIDTHxHEIGHT of at least 320x240 and at most 16384x16384",
     [](const std::string& v, Options& o) {
         const size_t x = v.find('x');
         long long w = 0, h = 0;
         // The npos test has to come first, since npos + 1 wraps to 0. For "1280x720" the x is at
         // 4, giving "1280" and "720"; "800x" leaves an empty height and "800x600x2" a height of
         // "600x2", both refused.
         if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
             !parseInt(v.substr(x + 1), h) || w < 320 || h < 240 || w > 16384 || h > 16384)
             return false;
         o.windowWidth = static_cast<int>(w);
         o.windowHeight = static_cast<int>(h);
         o.windowGiven = true;
         return true;
     }},
};

// Matches the whole argument, so "--seed=5" finds no row and ends as an unknown option. The result
// points into the static table and is null when nothing matches.
template <typename Flag, size_t N>
const Flag* lookUp(const Flag (&table)[N], const std::string& flag) {
    for (const Flag& f : table)
        if (flag == f.flag) return &f;
    return nullptr;
}

}  // namespace

std::string versionText() {
    return "wreckfield 0.1.0";
}

// Written by hand, not built from the tables, so a flag added or changed there must be edited here
// too.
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

// `args` must not hold the program's name, as its first element is already treated as an option.
// On an error the options read before it stay set, so callers should look at `error` first.
// "--help" does not end the parsing: a bad argument after it is still reported.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        if (const SwitchFlag* on = lookUp(kSwitches, a)) {
            o.*(on->field) = true;
            continue;
        }
        const TextFlag* text = lookUp(kTexts, a);
        const CheckedFlag* checked = text ? nullptr : lookUp(kChecked, a);
        if (!text && !checked) {
            r.error = "unknown option '" + a + "'";
        } else if (i + 1 >= args.size()) {
            // Tested before either branch below advances `i`, which keeps args[++i] within the
            // list.
            r.error = a + " needs a value";
        } else if (text) {
            // The next argument is taken even when it looks like a flag: "--report --headless"
            // names a file "--headless" and leaves headless off. A repeated flag keeps its last
            // value.
            o.*(text->field) = args[++i];
        } else if (const std::string& v = args[++i]; !checked->read(v, o)) {
            r.error = a + " needs " + checked->needs + ", got '" + v + "'";
        }
    }
    // Checked after the loop so that the order of the two flags does not matter.
    if (r.error.empty() && !o.recordFile.empty() && !o.replayFile.empty())
        r.error = "--record and --replay cannot be used together";
    return r;
}

}  // namespace wf::app
