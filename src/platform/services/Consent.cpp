/*
 * Decides whether the player must be asked about personalised ads, shows the form, stores the
 * answer and passes the resulting word to analytics. ConsentInformation::update loads the stored
 * answer and sets the status; the form opens only when that status is Required. A button release
 * or, in a headless run, a timer ends in ConsentForm::answer, which saves, publishes, closes the
 * form and queues the caller's callback. All of this works on one State that no lock protects, so
 * the calls belong on one thread.
 */
#include "platform/services/Consent.h"

#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/LocalFile.h"
#include "platform/input/Input.h"
#include "platform/render/Overlay.h"
#include "platform/services/AdServices.h"
#include "platform/services/Analytics.h"
#include "platform/ui/EventSystem.h"

namespace wf::services::net1 {

namespace {

constexpr double kHeadlessAnswerDelay = 0.5;  // seconds the headless form stays up

// The stored answer: what the player chose, if anything.
struct Stored {
    bool obtained = false;
    // Has a meaning only while obtained is true.
    bool personalised = false;
};

class ConsentDialog;

// The one shared record behind both public classes. showing, not the dialog pointer, says whether
// an answer is still awaited: it is cleared before the dialog is destroyed.
struct State {
    std::string dataDir;  // the folder the stored answer was read from
    Stored stored;
    ConsentStatus status = ConsentStatus::Unknown;
    bool showing = false;
    ConsentCallback dismissed;
    std::unique_ptr<ConsentDialog> dialog;
};
State& state() {
    static State s;
    return s;
}

std::string currentDataDir() {
    Engine* e = Engine::instance();
    return e ? e->config().dataDir : std::string();
}

std::string fileIn(const std::string& dir) {
    return (std::filesystem::path(dir) / "consent.json").string();
}

// Has to follow every change of the answer or status, or event lines would carry the old word.
// With nothing known yet it publishes "non-personalised".
void publish() {
    analytics::setAdConsent(personalisationName(ConsentInformation::personalisation()));
}

// Reads the stored answer once per data folder; a damaged file counts as no answer.
void ensureLoaded() {
    State& s = state();
    const std::string dir = currentDataDir();
    if (dir == s.dataDir && !dir.empty()) return;
    // Noted before the read, so a damaged file is reported once for its folder rather than on each
    // call. What was known for another folder is dropped first. The status stays Unknown even when
    // an answer is found; update() turns it into Obtained.
    s.dataDir = dir;
    s.stored = Stored{};
    s.status = ConsentStatus::Unknown;
    if (dir.empty()) return;
    const std::string file = fileIn(dir);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    files::ReadResult r = files::read(file, files::kDataFile);
    if (!r) {
        log::error("consent: cannot read " + file + ": " + r.error + "; asking again");
        return;
    }
    // With exceptions off, bad text yields a discarded value, which is_object() rejects. The type
    // is tested because get<bool>() throws on anything else: {"personalised": 1} counts as
    // damaged.
    nlohmann::json doc = nlohmann::json::parse(r.bytes, nullptr, false);
    if (!doc.is_object() || !doc.contains("personalised") || !doc["personalised"].is_boolean()) {
        log::error("consent: " + file + " is damaged; asking again");
        return;
    }
    s.stored.obtained = true;
    s.stored.personalised = doc["personalised"].get<bool>();
}

// A failure here is only logged; the answer still holds in memory for this run.
void save() {
    State& s = state();
    if (s.dataDir.empty()) return;
    const std::string file = fileIn(s.dataDir);
    const nlohmann::json doc = {{"personalised", s.stored.personalised}};
    // Written aside and moved over, so a crash leaves the old answer or the new one.
    const std::string temp = file + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << doc.dump() << "\n";
        out.flush();
        // Stream errors stick, so this one test after the flush covers opening, writing and
        // flushing. The block closes the file before it is renamed.
        if (!out) {
            log::error("consent: cannot keep the answer in " + file + "; asking again next start");
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) log::error("consent: cannot keep the answer in " + file + ": " + ec.message());
}

// ---- the dialog --------------------------------------------------------------------------------

struct Rect {
    // Bottom-left origin: y0 is the lower edge and y1 the upper one. Edges count as inside.
    float x0, y0, x1, y1;
    bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    Vec2 centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

// Layout on a 1080-pixel-high screen, scaled to the real one. The two buttons have one size
// and one look, side by side: neither answer is easier to give than the other.
struct Layout {
    float k = 1;
    Rect box, yes, no;
    // Drawing, hit testing and buttonCentre() all use this, so they agree on where the buttons
    // are. At 1920x1080 k is 1, the box spans x 410 to 1510 and y 260 to 820, and the buttons span
    // x 480 to 940 and 980 to 1440, both at y 320 to 430. Below a height of 270 pixels k stays at
    // 0.25.
    static Layout of(int width, int height) {
        Layout l;
        l.k = std::max(0.25f, static_cast<float>(height) / 1080.0f);
        const float cx = static_cast<float>(width) * 0.5f, cy = static_cast<float>(height) * 0.5f;
        const float bw = 1100 * l.k, bh = 560 * l.k;
        l.box = {cx - bw / 2, cy - bh / 2, cx + bw / 2, cy + bh / 2};
        const float w = 460 * l.k, h = 110 * l.k, gap = 40 * l.k, y0 = l.box.y0 + 60 * l.k;
        l.yes = {cx - gap / 2 - w, y0, cx - gap / 2, y0 + h};
        l.no = {cx + gap / 2, y0, cx + gap / 2 + w, y0 + h};
        return l;
    }
};

// Being alive is what puts the form on screen and on the pointer path: the constructor registers
// it with both, the destructor takes it off again.
class ConsentDialog final : public render::OverlayDrawer, public ui::PointerLayer {
public:
    ConsentDialog() {
        render::addOverlay(this);
        ui::addPointerLayer(this);
    }
    ~ConsentDialog() override {
        ui::removePointerLayer(this);
        render::removeOverlay(this);
    }

    bool pointerModal() const override { return true; }
    bool catchesPointer(Vec2) const override { return true; }
    const char* layerName() const override { return "the consent form"; }
    void layerPointerDown(Vec2 p) override { pressed_ = hit(p); }
    // Only a release on the button that was pressed counts: down on one and up on the other does
    // nothing. pressed_ is cleared first because answer() may destroy this object, so no member
    // may be touched after it.
    void layerPointerUp(Vec2 p) override {
        const int was = pressed_;
        pressed_ = 0;
        if (was != 0 && hit(p) == was)
            ConsentForm::answer(was == 1 ? AdPersonalisation::Personalised
                                         : AdPersonalisation::NonPersonalised);
    }

    int overlayOrder() const override { return (1 << 20) + 1; }  // above the ads
    void drawOverlay(int width, int height) override {
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        if (!dl) return;
        const Layout l = Layout::of(width, height);
        const float h = static_cast<float>(height);
        // ImGui counts y from the top, so a rectangle's upper-left corner comes from y1 and its
        // lower-right from y0. On a 1080-pixel-high screen a button at y 320 to 430 is drawn from
        // 650 to 760.
        auto a = [h](const Rect& r) { return ImVec2(r.x0, h - r.y1); };
        auto z = [h](const Rect& r) { return ImVec2(r.x1, h - r.y0); };
        auto* title = static_cast<ImFont*>(render::uiFont(52 * l.k, true));
        auto* body = static_cast<ImFont*>(render::uiFont(32 * l.k, false));
        auto* label = static_cast<ImFont*>(render::uiFont(36 * l.k, true));
        // The title falls back first, since the other two fall back to it.
        if (!title) title = ImGui::GetFont();
        if (!body) body = title;
        if (!label) label = title;
        dl->AddRectFilled(ImVec2(0, 0), ImVec2(static_cast<float>(width), h),
                          IM_COL32(5, 8, 16, 210));
        dl->AddRectFilled(a(l.box), z(l.box), IM_COL32(26, 34, 56, 250), 36 * l.k);
        dl->AddRect(a(l.box), z(l.box), IM_COL32(255, 201, 40, 90), 36 * l.k, 0, 3 * l.k);
        const float left = l.box.x0 + 70 * l.k;
        // From here y runs downwards. At 1080 pixels the title starts at 316 and the four lines at
        // 412, 458, 504 and 550, which leaves them above the buttons at 650.
        float y = h - l.box.y1 + 56 * l.k;
        dl->AddText(title, title->FontSize, ImVec2(left, y), IM_COL32(255, 255, 255, 255),
                    "Your privacy matters");
        y += 96 * l.k;
        const char* lines[] = {"Wreckfield is free because it shows ads. Our ad partner can",
                               "choose ads from how you use your device (personalised), or",
                               "show ads that are not based on you (non-personalised).",
                               "Either way you play the whole game. Which do you prefer?"};
        for (const char* line : lines) {
            dl->AddText(body, body->FontSize, ImVec2(left, y), IM_COL32(200, 210, 235, 255), line);
            y += 46 * l.k;
        }
        const Vec2 mouse = input::pointerPosition();
        auto button = [&](const Rect& r, const char* text) {
            // The pointer is compared with the unflipped rectangle, as in hit().
            const bool hover = r.contains(mouse);
            dl->AddRectFilled(a(r), z(r),
                              hover ? IM_COL32(70, 160, 255, 255) : IM_COL32(47, 140, 240, 255),
                              28 * l.k);
            // The huge width limit and zero wrap width measure the label as one line; half of the
            // space left over then goes on each side.
            const ImVec2 size = label->CalcTextSizeA(label->FontSize, 1e9f, 0, text);
            const ImVec2 at = a(r);
            dl->AddText(
                label, label->FontSize,
                ImVec2(at.x + (r.x1 - r.x0 - size.x) / 2, at.y + (r.y1 - r.y0 - size.y) / 2),
                IM_COL32(255, 255, 255, 255), text);
        };
        button(l.yes, "Personalised ads");
        button(l.no, "Non-personalised ads");
    }

private:
    // Gives 1 for yes, 2 for no and 0 for neither. The layout is worked out afresh, so a resized
    // window is hit where it is drawn.
    int hit(Vec2 p) const {
        const Layout l = Layout::of(render::screenWidth(), render::screenHeight());
        if (l.yes.contains(p)) return 1;
        if (l.no.contains(p)) return 2;
        return 0;
    }
    int pressed_ = 0;
};

// Queues done on the ad services instead of calling it, so it does not run inside the caller's own
// call. This needs running services, which is why the two public entry points test for them first.
void complete(ConsentCallback done, std::optional<FormError> error) {
    if (!done) return;
    if (AdServices* s = AdServices::current())
        s->post([done = std::move(done), error] { done(error); });
}

}  // namespace

const char* personalisationName(AdPersonalisation p) {
    return p == AdPersonalisation::Personalised ? "personalised" : "non-personalised";
}

void ConsentInformation::update(const ConsentRequestParameters& params, ConsentCallback done) {
    AdServices* services = AdServices::current();
    if (!services) {
        log::error("consent: ad services are not running; the update fails");
        // There is no queue to post to, so the callback runs directly, before update() returns.
        if (done) done(FormError{99, "Consent services are not running."});
        return;
    }
    ensureLoaded();
    const ConsentBehaviour& sim = services->config().consent;
    // A simulated failure returns before the status is touched, so an earlier result stays in
    // force.
    if (sim.updateError) {
        complete(std::move(done), FormError{2, "Error making request: the network is down."});
        return;
    }
    // A debug region overrides the simulated one: with inEea set and a debug geography of NotEEA,
    // a player without a stored answer gets NotRequired. Disabled leaves the simulated region in
    // place.
    bool inEea = sim.inEea;
    if (params.consentDebugSettings &&
        params.consentDebugSettings->geography != DebugGeography::Disabled)
        inEea = params.consentDebugSettings->geography == DebugGeography::EEA;
    State& s = state();
    // A stored answer outranks the region, so a player who has answered is not asked again.
    if (s.stored.obtained)
        s.status = ConsentStatus::Obtained;
    else
        s.status = inEea ? ConsentStatus::Required : ConsentStatus::NotRequired;
    publish();
    complete(std::move(done), std::nullopt);
}

void ConsentInformation::reset() {
    // Loading first makes dataDir name the current folder, so the right file is removed below.
    ensureLoaded();
    State& s = state();
    s.stored = Stored{};
    s.status = ConsentStatus::Unknown;
    if (!s.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove(fileIn(s.dataDir), ec);
    }
    log::info("consent: the stored answer is forgotten");
    publish();
}

// Unknown and Required both hold ads back. A stored answer alone is not enough: update() must have
// run to turn it into Obtained.
bool ConsentInformation::canRequestAds() {
    ensureLoaded();
    const ConsentStatus st = state().status;
    return st == ConsentStatus::Obtained || st == ConsentStatus::NotRequired;
}

ConsentStatus ConsentInformation::status() {
    ensureLoaded();
    return state().status;
}

AdPersonalisation ConsentInformation::personalisation() {
    ensureLoaded();
    const State& s = state();
    // The stored answer counts even before the first update. Without one, Unknown and Required
    // both give the non-personalised result.
    if (s.stored.obtained)
        return s.stored.personalised ? AdPersonalisation::Personalised
                                     : AdPersonalisation::NonPersonalised;
    return s.status == ConsentStatus::NotRequired ? AdPersonalisation::Personalised
                                                  : AdPersonalisation::NonPersonalised;
}

void ConsentForm::loadAndShowConsentFormIfRequired(ConsentCallback dismissed) {
    AdServices* services = AdServices::current();
    if (!services) {
        log::error("consent: ad services are not running; no form");
        if (dismissed) dismissed(FormError{99, "Consent services are not running."});
        return;
    }
    State& s = state();
    if (s.showing) {
        complete(std::move(dismissed), FormError{4, "The consent form is already showing."});
        return;
    }
    // Unknown ends here too: without an earlier update() no form appears, and the callback gets no
    // error.
    if (ConsentInformation::status() != ConsentStatus::Required) {
        complete(std::move(dismissed), std::nullopt);
        return;
    }
    const ConsentBehaviour& sim = services->config().consent;
    if (sim.formError) {
        complete(std::move(dismissed), FormError{1, "The consent form could not be loaded."});
        return;
    }
    s.showing = true;
    s.dismissed = std::move(dismissed);
    s.dialog = std::make_unique<ConsentDialog>();
    log::info("consent: the form is showing");
    Engine* e = Engine::instance();
    // No one can press a button in this case, so the configured choice is copied now and given
    // later, unless the form has gone by then.
    if (!e || e->headless()) {
        const AdPersonalisation choice = sim.answerPersonalised
                                             ? AdPersonalisation::Personalised
                                             : AdPersonalisation::NonPersonalised;
        services->after(kHeadlessAnswerDelay, [choice] {
            if (state().showing) answer(choice);
        });
    }
}

bool ConsentForm::isShowing() {
    return state().showing;
}

void ConsentForm::answer(AdPersonalisation choice) {
    State& s = state();
    // A late or second answer is ignored, so one form yields one answer.
    if (!s.showing) return;
    // Must come before the writes below: publish() loads as well, and a folder change first
    // noticed there would wipe the new answer.
    ensureLoaded();
    s.showing = false;
    s.stored.obtained = true;
    s.stored.personalised = choice == AdPersonalisation::Personalised;
    s.status = ConsentStatus::Obtained;
    save();
    publish();
    log::info(std::string("consent: the player chose ") + personalisationName(choice) + " ads");
    // The dialog may be the caller (its pointer release): let it go after this frame's work.
    if (AdServices* services = AdServices::current()) {
        // The empty function only carries the dialog; the dialog is destroyed, and so
        // unregistered, when the function is discarded. Shared ownership keeps the lambda
        // copyable.
        std::shared_ptr<ConsentDialog> dialog(s.dialog.release());
        services->post([dialog] {});
    } else {
        s.dialog.reset();
    }
    complete(std::move(s.dismissed), std::nullopt);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    s.dismissed = nullptr;
}

Vec2 ConsentForm::buttonCentre(AdPersonalisation choice) {
    const Layout l = Layout::of(render::screenWidth(), render::screenHeight());
    return choice == AdPersonalisation::Personalised ? l.yes.centre() : l.no.centre();
}

namespace detail {
// Leaves the file alone and drops a waiting callback without running it. Clearing dataDir makes
// the next ensureLoaded() read again, even for the same folder. The consent text is cleared
// directly because publish() would trigger that load and set a word.
void resetConsentMemory() {
    State& s = state();
    s.dialog.reset();
    s.showing = false;
    s.dismissed = nullptr;
    s.dataDir.clear();
    s.stored = Stored{};
    s.status = ConsentStatus::Unknown;
    analytics::setAdConsent({});
}
}  // namespace detail

}  // namespace wf::services::net1
