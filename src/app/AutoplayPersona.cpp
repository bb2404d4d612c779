/*
 * Turns one named entry of a JSON personas file into a checked Persona, and holds the seeded
 * random stream the autoplay draws from. loadPersona starts from the struct's defaults, lets the
 * two readers overwrite the keys that are present and stops with a reason at the first value they
 * refuse. The caller gets a complete Persona or nullopt, not a half-read one.
 */
#include "app/AutoplayPersona.h"

#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"

namespace wf::app {
namespace {

// A missing key is no error: `out` keeps the default it came in with. Equal ends are allowed, so
// [5, 5] gives a fixed delay of 5.
bool readSpan(const data::Json& p, const char* key, Span& out, std::string& error) {
    const data::Json* v = p.find(key);
    if (!v) return true;
    if (!v->isArray() || v->items().size() != 2 || !v->items()[0].isNumber() ||
        !v->items()[1].isNumber() || v->items()[0].number() > v->items()[1].number() ||
        v->items()[0].number() < 0) {
        error = std::string(key) + ": expected [min, max] with 0 <= min <= max";
        return false;
    }
    out = {v->items()[0].number(), v->items()[1].number()};
    return true;
}

bool readNumber(const data::Json& p, const char* key, double lo, double hi, double& out,
                std::string& error) {
    const data::Json* v = p.find(key);
    if (!v) return true;
    if (!v->isNumber() || v->number() < lo || v->number() > hi) {
        error = std::string(key) + ": expected a number from " + std::to_string(lo) + " to " +
                std::to_string(hi);
        return false;
    }
    out = v->number();
    return true;
}

}  // namespace

std::optional<Persona> loadPersona(const std::string& file, const std::string& name,
                                   std::string& error) {
    auto r = files::read(file, files::kDataFile);
    if (!r) {
        error = r.error;
        return std::nullopt;
    }
    auto doc = data::Json::parse(r.bytes);
    if (!doc || !doc->isObject()) {
        error = file + ": not a JSON object";
        return std::nullopt;
    }
    const data::Json* p = doc->find(name);
    // A key starting with '_' is refused even when it holds an object, so such entries can sit in
    // the file without being playable.
    if (!p || !p->isObject() || name.empty() || name[0] == '_') {
        error = file + ": no persona named '" + name + "'";
        return std::nullopt;
    }
    Persona out;
    out.name = name;
    // readNumber writes doubles, so the two int fields pass through these copies, seeded with the
    // defaults. The cast at the end drops fractions (2.9 becomes 2), and the limit of 100 keeps it
    // in range.
    double coinUpgrades = out.coinUpgrades, videoUpgrades = out.videoUpgrades;
    bool ok = readSpan(*p, "gasDelay", out.gasDelay, error) &&
              readSpan(*p, "gasHold", out.gasHold, error) &&
              readSpan(*p, "boostSeconds", out.boostSeconds, error) &&
              readSpan(*p, "pinDelay", out.pinDelay, error) &&
              readNumber(*p, "keepCoins", 0, 1, out.keepCoins, error) &&
              readNumber(*p, "coinUpgrades", 0, 100, coinUpgrades, error) &&
              readNumber(*p, "videoUpgrades", 0, 100, videoUpgrades, error);
    if (ok) {
        if (const data::Json* rot = p->find("rotate")) out.rotate = rot->boolean();
        if (const data::Json* c = p->find("choices")) {
            ok = c->isObject() && readNumber(*c, "next", 0, 1e6, out.weightNext, error) &&
                 readNumber(*c, "retryVideo", 0, 1e6, out.weightRetryVideo, error) &&
                 readNumber(*c, "freeCoins", 0, 1e6, out.weightFreeCoins, error);
            // A weight left out keeps its default of 1, so {"next": 0} alone sums to 2 and passes;
            // only three zeros are refused.
            if (ok && out.weightNext + out.weightRetryVideo + out.weightFreeCoins <= 0) {
                error = "choices: at least one weight must be above 0";
                ok = false;
            }
            // readNumber leaves its own message for a bad weight, so an empty `error` here means
            // `choices` was not an object.
            if (!ok && error.empty()) error = "choices: expected an object of weights";
        }
    }
    if (ok) {
        if (const data::Json* b = p->find("buy")) {
            const std::string s = b->isString() ? b->text() : "";
            if (s == "cheapest")
                out.buy = Persona::Buy::Cheapest;
            else if (s == "random")
                out.buy = Persona::Buy::Random;
            else if (s == "engine")
                out.buy = Persona::Buy::EngineFirst;
            else {
                error = "buy: expected cheapest, random or engine";
                ok = false;
            }
        }
    }
    if (!ok) {
        error = file + ": persona " + name + ": " + error;
        return std::nullopt;
    }
    out.coinUpgrades = static_cast<int>(coinUpgrades);
    out.videoUpgrades = static_cast<int>(videoUpgrades);
    return out;
}

uint64_t ChoiceStream::next() {
    // Only the sum is kept as state; the mixing works on a copy. The unsigned arithmetic wraps by
    // definition.
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double ChoiceStream::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The largest
    // result is just under 1, so below(3) yields at most 2.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace wf::app
