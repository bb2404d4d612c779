/*
 * Keeps the list of overlay drawers, the current ImGui layer and the screen size for the rest of
 * the renderer. Drawers are held as plain pointers in the order they were added, and
 * overlayOrder() is not applied here.
 */
#include "platform/render/Overlay.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/render/detail/ImGuiLayer.h"

namespace wf::render {
namespace {
// Built on first use, so a drawer can register during static initialisation.
std::vector<OverlayDrawer*>& list() {
    static std::vector<OverlayDrawer*> l;
    return l;
}
std::atomic<int> g_width{1920}, g_height{1080};
detail::ImGuiLayer* g_imgui = nullptr;
}  // namespace

void addOverlay(OverlayDrawer* d) {
    // Null and repeated drawers are ignored.
    if (d && std::find(list().begin(), list().end(), d) == list().end()) list().push_back(d);
}

void removeOverlay(OverlayDrawer* d) {
    std::erase(list(), d);
}

void* uiFont(float pixelSize, bool bold) {
    return g_imgui ? static_cast<void*>(g_imgui->font(pixelSize, bold)) : nullptr;
}

void* solidFillTexture() {
    return g_imgui ? reinterpret_cast<void*>(g_imgui->solidTexture()) : nullptr;
}

int screenWidth() {
    return g_width.load();
}
int screenHeight() {
    return g_height.load();
}

namespace detail {
ImGuiLayer* currentImGui() {
    return g_imgui;
}
void setCurrentImGui(ImGuiLayer* layer) {
    g_imgui = layer;
}
void setScreenSize(int w, int h) {
    // A size of 0 is stored as 1, so callers can divide by it.
    g_width = std::max(1, w);
    g_height = std::max(1, h);
}
const std::vector<OverlayDrawer*>& overlays() {
    return list();
}
bool overlayRegistered(const OverlayDrawer* d) {
    return std::find(list().begin(), list().end(), d) != list().end();
}
}  // namespace detail

}  // namespace wf::render
