/*
 * Runs ImGui from context creation to teardown and puts the overlays and the debug window into its
 * frames. newFrame opens a frame, drawOverlays and drawDebug add to it, and render closes it and
 * hands the draw lists to the GL renderer; redraw can then send the same lists once more.
 * frameOpen_ gates these steps, so drawing calls outside a frame do nothing. Without a window the
 * frames still run but are not drawn. Fonts load once per context, at creation with a window and
 * otherwise on first need.
 */
#include "platform/render/detail/ImGuiLayer.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Overlay.h"
#include "platform/render/RenderSystem.h"

namespace wf::render::detail {
namespace {
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Sizes baked into the atlas; other sizes scale the nearest larger one.
constexpr float kSizes[] = {16, 24, 32, 48, 72};
// Latin-1, dashes, quotes and ellipsis, the euro sign, arrows, stars and the multiplication sign.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x20AC, 0x20AC,
                           0x2190, 0x2193, 0x2605, 0x2606, 0};

ImGuiContext* ctx(void* p) {
    return static_cast<ImGuiContext*>(p);
}
}  // namespace

bool ImGuiLayer::create(SDL_Window* window, void* glContext) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx(context_));
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the binary
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    hasWindow_ = window != nullptr;
    if (hasWindow_) {
        // A failed backend doesn't fail create: hasWindow_ drops to false and the headless branch
        // below fills in what a backend would supply.
        if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !renderer_.init()) {
            log::error("render: ImGui backends failed to start; the UI is drawn headless");
            hasWindow_ = false;
        }
    }
    if (hasWindow_) {
        io.BackendRendererName = "wreckfield_gl";
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        ensureFonts();
    } else {
        // The atlas waits for the first text measured or frame begun: a run nobody watches
        // never needs one, and rasterising every baked size is a large part of starting.
        io.DisplaySize = ImVec2(1920, 1080);
        io.DeltaTime = 1.0f / 60.0f;
    }
    setCurrentImGui(this);
    return true;
}

void ImGuiLayer::ensureFonts() {
    if (fontsReady_ || !context_) return;
    // Set before the work, because the empty frame at the end goes through newFrame, which calls
    // back into this method.
    fontsReady_ = true;
    ImGui::SetCurrentContext(ctx(context_));
    ImGuiIO& io = ImGui::GetIO();
    loadFonts();
    if (hasWindow_) {
        uploadFontAtlas();
    } else {
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsAlpha8(&px, &w, &h);  // builds the atlas for text measuring
    }
    // Glyph metrics stay; the pixels are on the GPU (or not needed headless), and the font
    // files (each held once per baked size) are only read to build the atlas.
    io.Fonts->ClearTexData();
    io.Fonts->ClearInputData();
    if (!io.Fonts->IsBuilt()) log::error("render: the font atlas was lost; text may not show");
    // One empty frame so the current font is set and text can be measured between frames.
    if (!frameOpen_) {
        // Without a window this size stays in io until the next newFrame. EndFrame alone closes
        // the frame, so nothing is drawn.
        newFrame(1920, 1080, 1.0f / 60.0f);
        ImGui::EndFrame();
        frameOpen_ = false;
    }
}

void ImGuiLayer::loadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    fonts_.clear();
    // Both faces or neither: with one file missing, both weights use ImGui's built-in font.
    bool haveFiles = std::filesystem::exists(kRegular) && std::filesystem::exists(kBold);
    if (!haveFiles) {
        log::error(
            "render: DejaVu fonts not found (install fonts-dejavu-core); using ImGui's font");
        ImFont* f = io.Fonts->AddFontDefault();
        // One font entered for both weights, so font() finds a match whichever is asked for.
        fonts_.push_back({13, false, f});
        fonts_.push_back({13, true, f});
        return;
    }
    for (bool bold : {false, true})
        for (float s : kSizes) {
            ImFontConfig cfg;
            // Large sizes need no horizontal oversampling; it keeps the atlas small.
            cfg.OversampleH = s >= 32 ? 1 : 2;
            cfg.OversampleV = 1;
            std::snprintf(cfg.Name, sizeof cfg.Name, "DejaVuSans%s %.0fpx", bold ? "-Bold" : "", s);
            // ImGui keeps the pointer to kRanges until the atlas is built, so the table needs
            // static storage. A size that fails to load is left out and font() picks among the
            // rest.
            ImFont* f = io.Fonts->AddFontFromFileTTF(bold ? kBold : kRegular, s, &cfg, kRanges);
            if (f) fonts_.push_back({s, bold, f});
        }
    // The files exist but none could be loaded. This lone entry is regular only, which is why
    // font() ignores the weight when the list holds one.
    if (fonts_.empty()) {
        ImFont* f = io.Fonts->AddFontDefault();
        fonts_.push_back({13, false, f});
    }
    // The smallest regular face is ImGui's default font (debug overlay).
    io.FontDefault = fonts_.front().font;
}

void ImGuiLayer::uploadFontAtlas() {
    // One channel of coverage, a quarter of RGBA, with the colour channels read as white.
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&px, &w, &h);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    // Rows are w bytes with no padding. At the default alignment of 4 a width of 1022 would be
    // read as 1024 and each row would start 2 bytes further off; 4 is put back for other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, px);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // ImGui carries this id in its draw commands, so the GL name comes back with the glyphs it
    // belongs to.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)));
    fontTexture_ = tex;
}

// The order matters: an open frame ends first, the GL texture and the backends go while the
// contexts they use still exist, and the ImGui context goes after them. A second call finds
// context_ null and returns.
void ImGuiLayer::destroy() {
    if (!context_) return;
    ImGui::SetCurrentContext(ctx(context_));
    if (frameOpen_) ImGui::EndFrame();
    if (fontTexture_) {
        GLuint tex = fontTexture_;
        glDeleteTextures(1, &tex);
        fontTexture_ = 0;
        ImGui::GetIO().Fonts->SetTexID(nullptr);
    }
    if (hasWindow_) {
        renderer_.shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(ctx(context_));
    context_ = nullptr;
    fonts_.clear();
    fontsReady_ = false;
    if (currentImGui() == this) setCurrentImGui(nullptr);
}

void ImGuiLayer::processEvent(const SDL_Event& e) {
    if (!context_ || !hasWindow_) return;
    ImGui::SetCurrentContext(ctx(context_));
    ImGui_ImplSDL2_ProcessEvent(&e);
}

// Picks the smallest face at least as large as asked, so text is scaled down rather than up: 20
// gives the 24 face, while 100 finds none and gets the 72 one.
ImFont* ImGuiLayer::font(float pixelSize, bool bold) {
    ensureFonts();
    ImFont* best = nullptr;
    ImFont* largest = nullptr;
    float bestSize = 1e9f, largestSize = -1;
    for (const Font& f : fonts_) {
        if (f.bold != bold && fonts_.size() > 1) continue;
        if (f.size >= pixelSize && f.size < bestSize) {
            best = f.font;
            bestSize = f.size;
        }
        if (f.size > largestSize) {
            largest = f.font;
            largestSize = f.size;
        }
    }
    return best ? best : largest;
}

void ImGuiLayer::newFrame(int w, int h, float dt) {
    if (!context_) return;
    ensureFonts();
    ImGui::SetCurrentContext(ctx(context_));
    ImGuiIO& io = ImGui::GetIO();
    if (hasWindow_) {
        // The SDL backend works out size and frame time itself, so w, h and dt count only
        // headless.
        ImGui_ImplSDL2_NewFrame();
    } else {
        io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        io.DisplayFramebufferScale = ImVec2(1, 1);
        // ImGui asserts on a frame time of zero, which a stopped clock would pass.
        io.DeltaTime = std::max(dt, 1e-4f);
    }
    ImGui::NewFrame();
    frameOpen_ = true;
}

void ImGuiLayer::drawOverlays(int w, int h) {
    if (!frameOpen_) return;
    // A copy, so a drawer may add or remove overlays while drawing; removed ones are skipped.
    scratch_.assign(overlays().begin(), overlays().end());
    // Insertion sort: stable, and unlike std::stable_sort it needs no buffer each frame.
    for (size_t i = 1; i < scratch_.size(); ++i)
        for (size_t j = i; j > 0 && scratch_[j]->overlayOrder() < scratch_[j - 1]->overlayOrder();
             --j)
            std::swap(scratch_[j], scratch_[j - 1]);
    // The check comes before the call because an overlay removed by an earlier drawer may no
    // longer exist. One added during this loop is not in the copy and first draws in the next
    // pass.
    for (OverlayDrawer* d : scratch_)
        if (overlayRegistered(d)) d->drawOverlay(w, h);
}

namespace {
void objectTree(GameObject* go) {
    // The pointer as id keeps objects of the same name, and their equally labelled checkboxes,
    // apart.
    ImGui::PushID(go);
    bool active = go->activeSelf();
    // Applied before the state is read below, so the row's colour follows the click in the same
    // frame.
    if (ImGui::Checkbox("##active", &active)) go->setActive(active);
    ImGui::SameLine();
    const auto& kids = go->transform().children();
    // ImGui reports leaves as open, so an object without children still lists its components.
    ImGuiTreeNodeFlags flags = kids.empty() ? ImGuiTreeNodeFlags_Leaf : 0;
    if (!go->activeInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
    bool open = ImGui::TreeNodeEx(go->name().c_str(), flags);
    if (!go->activeInHierarchy()) ImGui::PopStyleColor();
    if (open) {
        for (const auto& c : go->components())
            if (!c->isDestroyed())
                ImGui::TextDisabled("  %s%s", c->typeName(), c->enabled() ? "" : " (disabled)");
        for (Transform* t : kids) objectTree(&t->gameObject());
        ImGui::TreePop();
    }
    ImGui::PopID();
}
}  // namespace

void ImGuiLayer::drawDebug(const FrameStats& stats, float frameMs) {
    if (!frameOpen_) return;
    ImGui::SetNextWindowPos(ImVec2(12, 12), ImGuiCond_FirstUseEver);
    // Wide enough for the longest stat line where the window allows; the lines wrap, not clip,
    // when the overlay is narrower.
    const float width = std::min(600.0f, ImGui::GetIO().DisplaySize.x - 24.0f);
    // A 1920 wide display gives 600, a 400 wide one 376, and a 200 wide one would give 176 and is
    // raised to 200. FirstUseEver leaves later moves and resizes to the user; with no ini file
    // they last for one run.
    ImGui::SetNextWindowSize(ImVec2(std::max(width, 200.0f), 520), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Debug (F1)")) {
        ImGui::TextWrapped("frame %.2f ms (%.0f fps), game time %.2f s, scale %.2f", frameMs,
                           frameMs > 0 ? 1000.0f / frameMs : 0.0f, time::gameTime(),
                           time::timeScale());
        ImGui::TextWrapped("render: %d draw calls, %d objects drawn, %d culled, %d particles",
                           stats.drawCalls, stats.objectsDrawn, stats.objectsCulled,
                           stats.particlesDrawn);
        ImGui::TextWrapped("render CPU %.2f ms, swap %.2f ms, shadow map %s", stats.cpuMs,
                           stats.swapMs, stats.shadowRefreshed ? "redrawn" : "kept");
        if (ImGui::BeginTable("passes", 3, ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableSetupColumn("pass");
            ImGui::TableSetupColumn("gpu ms");
            ImGui::TableSetupColumn("cpu ms");
            ImGui::TableHeadersRow();
            for (int p = 0; p < kPassCount; ++p) {
                const PassStats& ps = stats.passes[p];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(passName(static_cast<Pass>(p)));
                ImGui::TableNextColumn();
                if (ps.gpuMs >= 0)
                    ImGui::Text("%.2f", ps.gpuMs);
                else
                    ImGui::TextUnformatted("-");
                ImGui::TableNextColumn();
                ImGui::Text("%.2f", ps.cpuMs);
            }
            ImGui::EndTable();
        }
        const DebugStats& ds = debugStats();
        ImGui::TextWrapped("physics: %d steps, %.2f ms, %d bodies (%d awake)", ds.physicsSteps,
                           ds.physicsMs, ds.physicsBodies, ds.physicsAwakeBodies);
        ImGui::TextWrapped(
            "  sync-in %.3f, wheels %.3f, Bullet %.3f, write-back %.3f, events %.3f ms",
            ds.physicsSyncInMs, ds.physicsWheelsMs, ds.physicsBulletMs, ds.physicsWriteBackMs,
            ds.physicsEventsMs);
        if (Engine* e = Engine::instance()) {
            ImGui::TextWrapped("objects %zu, live components %zu", e->objectCount(),
                               e->liveComponentCount());
            ImGui::Separator();
            if (ImGui::CollapsingHeader(("Scene " + e->activeScene().name()).c_str(),
                                        ImGuiTreeNodeFlags_DefaultOpen))
                for (GameObject* go : e->activeScene().rootObjects()) objectTree(go);
            if (ImGui::CollapsingHeader("Kept alive"))
                for (GameObject* go : e->keepAliveScene().rootObjects()) objectTree(go);
        }
    }
    // ImGui wants End after each Begin, even one that returned false for a collapsed window;
    // EndTable above is owed only when BeginTable returned true.
    ImGui::End();
}

void ImGuiLayer::render() {
    if (!frameOpen_) return;
    ImGui::Render();
    frameOpen_ = false;
    if (hasWindow_) renderer_.draw(*ImGui::GetDrawData());
}

void ImGuiLayer::redraw() {
    // ImGui's draw data holds from Render until the next NewFrame, so an open frame has nothing to
    // replay. It is null before the first Render.
    if (!context_ || !hasWindow_ || frameOpen_) return;
    ImGui::SetCurrentContext(ctx(context_));
    if (ImDrawData* d = ImGui::GetDrawData()) renderer_.draw(*d);
}

}  // namespace wf::render::detail
