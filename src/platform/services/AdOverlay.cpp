// Window drawing of the simulated ads through the render module's overlays.
#include "platform/services/detail/AdOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/render/Overlay.h"
#include "platform/services/AdServices.h"

namespace wf::services::detail {

struct AdOverlay::Impl final : render::OverlayDrawer {
    explicit Impl(AdServices& s) : services(s) { render::addOverlay(this); }
    ~Impl() override { render::removeOverlay(this); }

    // Above every UI canvas.
    int overlayOrder() const override { return 1 << 20; }

    void drawOverlay(int width, int height) override {
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        if (!dl) return;
        const float scale = std::max(0.25f, height / 1080.0f);
        const ImGuiIO& io = ImGui::GetIO();
        const bool clicked = ImGui::IsMouseClicked(0);
        const ImVec2 mouse = io.MousePos;
        auto inside = [&](ImVec2 a, ImVec2 b) {
            return mouse.x >= a.x && mouse.x <= b.x && mouse.y >= a.y && mouse.y <= b.y;
        };
        auto* font = static_cast<ImFont*>(render::uiFont(40 * scale, true));
        auto* small = static_cast<ImFont*>(render::uiFont(28 * scale, false));
        if (!font) font = ImGui::GetFont();
        if (!small) small = font;

        // Banners: a strip at the bottom.
        for (const auto& b : services.banners()) {
            if (!b.visible) continue;
            const float h = 90 * scale;
            ImVec2 a(0, height - h), z(static_cast<float>(width), static_cast<float>(height));
            dl->AddRectFilled(a, z, IM_COL32(250, 250, 240, 255));
            dl->AddRect(a, z, IM_COL32(60, 60, 60, 255));
            char text[96];
            std::snprintf(text, sizeof text, "Test banner - %s", adNetworkName(b.network));
            dl->AddText(small, small->FontSize, ImVec2(20 * scale, a.y + h * 0.3f),
                        IM_COL32(30, 30, 30, 255), text);
            if (clicked && inside(a, z)) {
                services.clickBanner(b.network);
                break;  // the click may change the banner list
            }
        }

        const AdServices::OpenAd open = services.openAd();
        if (!open.open) return;
        const ImVec2 full(static_cast<float>(width), static_cast<float>(height));
        dl->AddRectFilled(ImVec2(0, 0), full, IM_COL32(12, 16, 28, 250));
        char title[128];
        std::snprintf(title, sizeof title, "Test %s ad - %s", adFormatName(open.format),
                      adNetworkName(open.network));
        dl->AddText(font, font->FontSize, ImVec2(60 * scale, 60 * scale),
                    IM_COL32(255, 255, 255, 255), title);
        const double left = std::max(0.0, open.length - open.elapsed);
        char countdown[96];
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
        ImVec2 pa(60 * scale, full.y - 80 * scale), pz(full.x - 60 * scale, full.y - 60 * scale);
        dl->AddRectFilled(pa, pz, IM_COL32(60, 60, 80, 255));
        dl->AddRectFilled(pa, ImVec2(pa.x + (pz.x - pa.x) * std::clamp(frac, 0.0f, 1.0f), pz.y),
                          IM_COL32(90, 200, 120, 255));

        // Close button, top right.
        const float s = 70 * scale;
        ImVec2 ca(full.x - s - 30 * scale, 30 * scale), cz(full.x - 30 * scale, 30 * scale + s);
        const bool hover = inside(ca, cz);
        dl->AddRectFilled(ca, cz, hover ? IM_COL32(200, 70, 70, 255) : IM_COL32(120, 120, 140, 255),
                          8 * scale);
        const float m = s * 0.3f;
        dl->AddLine(ImVec2(ca.x + m, ca.y + m), ImVec2(cz.x - m, cz.y - m),
                    IM_COL32(255, 255, 255, 255), 4 * scale);
        dl->AddLine(ImVec2(cz.x - m, ca.y + m), ImVec2(ca.x + m, cz.y - m),
                    IM_COL32(255, 255, 255, 255), 4 * scale);
        if (clicked) {
            if (hover)
                services.pressClose();
            else
                services.clickOpenAd();
        }
    }

    AdServices& services;
};

AdOverlay::AdOverlay(AdServices& services) : impl_(std::make_unique<Impl>(services)) {}
AdOverlay::~AdOverlay() = default;

std::unique_ptr<AdOverlay> makeAdOverlay(AdServices& services) {
    return std::make_unique<AdOverlay>(services);
}

}  // namespace wf::services::detail
