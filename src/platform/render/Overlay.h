#pragma once
namespace wf::render {
// Screen-space drawing over the 3D scene, done while an ImGui frame is open (between NewFrame and
// Render).
class OverlayDrawer {
public:
    virtual ~OverlayDrawer() = default;
    virtual int overlayOrder() const { return 0; }  // lower draws first
    virtual void drawOverlay(int framebufferWidth, int framebufferHeight) = 0;
};
void addOverlay(OverlayDrawer* d);
void removeOverlay(OverlayDrawer* d);
// Font of the UI at (approximately) a pixel size; returns an ImFont* as void* so headers stay free
// of ImGui. Bold when asked.
void* uiFont(float pixelSize, bool bold = false);
// The texture id to draw untextured UI fills with (as an ImTextureID): the overlay pass fills
// them without a texture lookup. Null when nothing draws with GL (headless).
void* solidFillTexture();
// Window/framebuffer size in pixels (headless: the fixed virtual size, 1920x1080 by default).
int screenWidth();
int screenHeight();
}  // namespace wf::render
