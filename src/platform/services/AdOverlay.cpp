// The simulated ads on screen: drawn through the render module's overlays, pointer taken as a
// layer of the UI's event system.
#include "platform/services/detail/AdOverlay.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "platform/input/Input.h"
#include "platform/render/Overlay.h"
#include "platform/services/AdServices.h"
#include "platform/ui/EventSystem.h"

namespace wf::services::detail {

namespace {

// What a press landed on; its release acts only over the same thing.
struct PressTarget {
    enum class Kind { None, Close, Body, Banner } kind = Kind::None;
    // Compared as well as the kind, so a press on one ad does nothing if another has opened by the
    // time of the release.
    uint64_t id = 0;  // the open ad, or the banner
};

}  // namespace

// Registers its own address with the render, pointer and input systems, so it must stay at one
// address for its whole life; AdOverlay holds it through a unique_ptr for that.
struct AdOverlay::Impl final : render::OverlayDrawer, ui::PointerLayer {
    explicit Impl(AdServices& s) : services(s) {
        render::addOverlay(this);
        ui::addPointerLayer(this);
        // The back key reaches an ad on screen before any screen below it: it closes the ad
        // as its close button does, and is swallowed while the ad cannot be closed yet.
        input::onBackFirst(this, [this] {
            if (!services.openAd().open) return false;
            services.pressClose();
            return true;
        });
    }
    // Each system holds this pointer, and the back handler captures it too, so all three
    // registrations must go before the object does.
    ~Impl() override {
        input::removeBackHandler(this);
        ui::removePointerLayer(this);
        render::removeOverlay(this);
    }

    // ---- pointer ---------------------------------------------------------------------------

    bool pointerModal() const override { return services.openAd().open; }
    // Answers for the banner alone; an open ad is reported through pointerModal() instead.
    bool catchesPointer(Vec2 p) const override { return bannerAt(p) != nullptr; }
    const char* layerName() const override { return "an ad"; }

    void layerPointerDown(Vec2 p) override { pressed = targetAt(p); }

    // Resolves the target afresh at the release point and acts only if kind and id both match the
    // press. The stored press is cleared before anything is called, so a second release without a
    // new press does nothing.
    void layerPointerUp(Vec2 p) override {
        const PressTarget was = pressed;
        pressed = PressTarget{};
        const PressTarget now = targetAt(p);
        if (was.kind == PressTarget::Kind::None || was.kind != now.kind || was.id != now.id) return;
        switch (was.kind) {
            case PressTarget::Kind::Close:
                services.pressClose();
                break;
            case PressTarget::Kind::Body:
                services.clickOpenAd();
                break;
            case PressTarget::Kind::Banner:
                // PressTarget keeps only the id, so the banner is looked up again for its network.
                if (const AdServices::Banner* b = bannerAt(p)) services.clickBanner(b->network);
                break;
            case PressTarget::Kind::None:
                break;
        }
    }

    // Returns the first visible banner when the point is inside the strip, else null.
    // drawOverlay() shows the first visible one too, and the two must keep the same choice or a
    // click would go to a banner that is not on screen.
    const AdServices::Banner* bannerAt(Vec2 p) const {
        const OverlayRect r = bannerRect(render::screenWidth(), render::screenHeight());
        if (!r.contains(p.x, p.y)) return nullptr;
        for (const auto& b : services.banners())
            if (b.visible) return &b;
        return nullptr;
    }

    // An open ad takes the whole screen: any point outside its close button counts as the body, so
    // a banner beneath it cannot be hit.
    PressTarget targetAt(Vec2 p) const {
        const AdServices::OpenAd open = services.openAd();
        if (open.open) {
            const OverlayRect close =
                closeButtonRect(render::screenWidth(), render::screenHeight());
            return {close.contains(p.x, p.y) ? PressTarget::Kind::Close : PressTarget::Kind::Body,
                    open.id};
        }
        if (const AdServices::Banner* b = bannerAt(p)) return {PressTarget::Kind::Banner, b->id};
        return {};
    }

    // ---- drawing ---------------------------------------------------------------------------

    // Above every UI canvas.
    int overlayOrder() const override { return 1 << 20; }

    // Order matters, since later shapes cover earlier ones: the banner strip goes first, then the
    // nearly opaque backdrop of an open ad, then its texts, bar and button. The foreground draw
    // list belongs to the current ImGui frame, so this must run within one.
    void drawOverlay(int width, int height) override {
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        if (!dl) return;
        const float scale = overlayScale(height);
        const float h = static_cast<float>(height);
        // UI screen space has y up; the draw list has it down.
        auto topLeft = [h](const OverlayRect& r) { return ImVec2(r.x0, h - r.y1); };
        // The flip also swaps which edge is the top: with h = 1000, a strip from y0 = 0 to y1 =
        // 100 has its top at 900 and its bottom at 1000.
        auto bottomRight = [h](const OverlayRect& r) { return ImVec2(r.x1, h - r.y0); };
        auto* font = static_cast<ImFont*>(render::uiFont(40 * scale, true));
        auto* small = static_cast<ImFont*>(render::uiFont(28 * scale, false));
        // The order of the two fallbacks matters: small may borrow font, which by then has its own
        // replacement.
        if (!font) font = ImGui::GetFont();
        if (!small) small = font;

        const OverlayRect strip = bannerRect(width, height);
        for (const auto& b : services.banners()) {
            if (!b.visible) continue;
            const ImVec2 a = topLeft(strip), z = bottomRight(strip);
            dl->AddRectFilled(a, z, IM_COL32(250, 250, 240, 255));
            dl->AddRect(a, z, IM_COL32(60, 60, 60, 255));
            char text[96];
            std::snprintf(text, sizeof text, "Test banner - %s", adNetworkName(b.network));
            dl->AddText(small, small->FontSize, ImVec2(20 * scale, a.y + (z.y - a.y) * 0.3f),
                        IM_COL32(30, 30, 30, 255), text);
            break;  // one strip: the first visible banner
        }

        const AdServices::OpenAd open = services.openAd();
        if (!open.open) return;
        const ImVec2 full(static_cast<float>(width), h);
        dl->AddRectFilled(ImVec2(0, 0), full, IM_COL32(12, 16, 28, 250));
        char title[128];
        std::snprintf(title, sizeof title, "Test %s ad - %s", adFormatName(open.format),
                      adNetworkName(open.network));
        dl->AddText(font, font->FontSize, ImVec2(60 * scale, 60 * scale),
                    IM_COL32(255, 255, 255, 255), title);
        // Stays at 0 once elapsed passes length, which is what switches the texts below to their
        // finished wording.
        const double left = std::max(0.0, open.length - open.elapsed);
        char countdown[96];
        // Rounding up keeps the count from showing 0 while time remains: 17.6 s left reads 18, and
        // 0.2 s reads 1. The finished texts have no %d, and printf-style functions ignore the
        // surplus argument.
        if (open.format == AdFormat::Rewarded)
            std::snprintf(countdown, sizeof countdown,
                          left > 0 ? "Reward in %d s (closing now forfeits it)" : "Reward earned",
                          static_cast<int>(std::ceil(left)));
        else
            std::snprintf(countdown, sizeof countdown, left > 0 ? "%d s" : "You can close the ad",
                          static_cast<int>(std::ceil(left)));
        dl->AddText(small, small->FontSize, ImVec2(60 * scale, 130 * scale),
                    IM_COL32(220, 220, 220, 255), countdown);

        // Progress bar.
        const float frac = open.length > 0 ? static_cast<float>(open.elapsed / open.length) : 1.0f;
        // The track runs from 80 to 60 scaled units above the bottom edge. An ad of length 0
        // counts as complete and fills it.
        ImVec2 pa(60 * scale, full.y - 80 * scale), pz(full.x - 60 * scale, full.y - 60 * scale);
        dl->AddRectFilled(pa, pz, IM_COL32(60, 60, 80, 255));
        // At 12 s of 30 the fill covers 40 % of the track; the clamp keeps it inside the track
        // when elapsed runs past length.
        dl->AddRectFilled(pa, ImVec2(pa.x + (pz.x - pa.x) * std::clamp(frac, 0.0f, 1.0f), pz.y),
                          IM_COL32(90, 200, 120, 255));

        // Close button.
        const OverlayRect close = closeButtonRect(width, height);
        const ImVec2 ca = topLeft(close), cz = bottomRight(close);
        const Vec2 mouse = input::pointerPosition();
        // The pointer is tested against the unflipped rectangle, as in targetAt(), not against the
        // draw list corners.
        const bool hover = close.contains(mouse.x, mouse.y);
        dl->AddRectFilled(ca, cz, hover ? IM_COL32(200, 70, 70, 255) : IM_COL32(120, 120, 140, 255),
                          8 * scale);
        // The cross is inset by 30 % of the button's width on both axes, so a button 50 wide
        // leaves a margin of 15.
        const float m = (cz.x - ca.x) * 0.3f;
        dl->AddLine(ImVec2(ca.x + m, ca.y + m), ImVec2(cz.x - m, cz.y - m),
                    IM_COL32(255, 255, 255, 255), 4 * scale);
        dl->AddLine(ImVec2(cz.x - m, ca.y + m), ImVec2(ca.x + m, cz.y - m),
                    IM_COL32(255, 255, 255, 255), 4 * scale);
    }

    // Held by reference and used by the callbacks, so the services must outlive the overlay.
    AdServices& services;
    // Carries the press from layerPointerDown() to layerPointerUp(); its kind is None when no
    // press is pending.
    PressTarget pressed;
};

AdOverlay::AdOverlay(AdServices& services) : impl_(std::make_unique<Impl>(services)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, whose destructor undoes
// the registrations.
AdOverlay::~AdOverlay() = default;

std::unique_ptr<AdOverlay> makeAdOverlay(AdServices& services) {
    return std::make_unique<AdOverlay>(services);
}

}  // namespace wf::services::detail
