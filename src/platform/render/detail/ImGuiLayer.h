// Internal: the ImGui context, the UI fonts, the overlay pass and the F1 debug overlay.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/detail/UiRenderer.h"

struct SDL_Window;
union SDL_Event;
struct ImFont;

namespace wf::render {
struct FrameStats;
class OverlayDrawer;
}  // namespace wf::render

namespace wf::render::detail {

class ImGuiLayer {
public:
    // window null: headless (no platform or renderer backend).
    bool create(SDL_Window* window, void* glContext);
    void destroy();
    void processEvent(const SDL_Event& e);
    void newFrame(int w, int h, float dt);
    void drawOverlays(int w, int h);
    void drawDebug(const FrameStats& stats, float frameMs);
    // Ends the frame; draws with GL when there is a window.
    void render();
    // Draws the last finished frame's draw lists again (into another framebuffer).
    void redraw();
    // The face nearest above the size; the first call headless builds the font atlas.
    ImFont* font(float pixelSize, bool bold);
    bool live() const { return context_ != nullptr; }
    // Texture id of untextured fills; 0 without a window.
    uintptr_t solidTexture() const { return hasWindow_ ? renderer_.solidTexture() : 0; }

private:
    void ensureFonts();
    void loadFonts();
    void uploadFontAtlas();
    struct Font {
        float size;
        bool bold;
        ImFont* font;
    };
    void* context_ = nullptr;  // ImGuiContext*
    bool hasWindow_ = false;
    unsigned fontTexture_ = 0;
    UiRenderer renderer_;
    bool frameOpen_ = false;
    bool fontsReady_ = false;
    std::vector<Font> fonts_;
    std::vector<OverlayDrawer*> scratch_;
};

// The layer of the live render system (uiFont uses it).
ImGuiLayer* currentImGui();
void setCurrentImGui(ImGuiLayer* layer);
// Size screenWidth()/screenHeight() report.
void setScreenSize(int w, int h);
// The registered overlays (Overlay.cpp).
const std::vector<OverlayDrawer*>& overlays();
bool overlayRegistered(const OverlayDrawer* d);

}  // namespace wf::render::detail
