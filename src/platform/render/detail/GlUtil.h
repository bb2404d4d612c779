// Internal: small GL helpers of the scene renderer (programs, streamed buffers, timer queries).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/RenderSystem.h"

namespace wf::render::detail {

// Compiles and links a program from GLSL bodies; the version line (desktop 3.30 core or ES
// 3.00) and `defines` go first. 0 with an error line when it fails.
uint32_t linkProgram(const char* vertex, const char* fragment, const char* name,
                     const char* defines = "");

// Software GL keeps its GLSL compiler's built-in library (several MB) after a compile until it
// is told to let go. Called after each frame: a frame that compiled gives it back, and the
// programs of one frame share one rebuild of it. The heap's free pages are handed back then too.
void releaseCompilerAfterUse();

// Replaces the contents of a streamed buffer, growing its capacity geometrically. With
// orphaning on (the default) the old storage is let go first, so a GPU never waits for last
// frame's draws that still read it; off, the contents are written over in place.
void streamUpload(uint32_t target, uint32_t buffer, size_t& capacity, const void* data,
                  size_t bytes);
// Software GL reads vertices and indices during the draw call, on the calling thread, so
// nothing in flight reads a buffer once its draws returned; new storage costs it an allocation
// and a page fault for every page then written (a tenth of a millisecond a frame).
void setStreamOrphaning(bool on);
bool streamOrphaning();

// A framebuffer of colour (RGBA8) and depth-stencil renderbuffers.
struct Offscreen {
    uint32_t fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    bool colorTexture = false;  // colour as a texture (to be sampled) instead of a renderbuffer
    // (Re)allocates for w x h; leaves framebuffer `restore` bound.
    void ensure(int w, int h, uint32_t restore = 0);
    void release();
};

// GL_TIME_ELAPSED queries around each pass, read back a few frames later without waiting:
// results that are not ready yet leave the last known times in place.
class GpuTimers {
public:
    void init();
    void shutdown();
    // Collects finished frames and picks a free set of queries for this one (none when every
    // set is still in flight: that frame is simply not timed).
    void beginFrame();
    void begin(Pass pass);
    void end();
    void endFrame();
    // The most recent finished frame's time of the pass in ms; -1 while none has finished.
    double latest(Pass pass) const { return latest_[static_cast<int>(pass)]; }
    bool supported() const { return supported_; }

private:
    static constexpr int kSets = 4;
    struct Set {
        uint32_t query[kPassCount] = {};
        bool used[kPassCount] = {};
        bool pending = false;
        uint64_t frame = 0;
    };
    Set sets_[kSets];
    int current_ = -1;
    int open_ = -1;  // pass whose query is running
    uint64_t frame_ = 0;
    uint64_t latestFrame_ = 0;
    bool supported_ = false;
    double latest_[kPassCount];
};

}  // namespace wf::render::detail
