/*
 * Tracks which GL context generation is live and deletes GPU names for whichever thread lets go of
 * them. setLiveContext records the generation along with the thread that called it, so that thread
 * counts as the render thread from then on. releaseGpu deletes at once there and otherwise queues
 * under the mutex, until flushReleases empties the queue.
 */
#include "platform/render/detail/GlContext.h"

#include <epoxy/gl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace wf::render::detail {
namespace {
struct Pending {
    GpuKind kind;
    uint32_t name;
    uint64_t context;
};
std::atomic<uint64_t> g_live{0};
std::atomic<uint64_t> g_generation{0};
std::thread::id g_renderThread;
std::mutex g_mutex;
std::vector<Pending> g_pending;

void deleteNow(GpuKind kind, uint32_t name) {
    GLuint n = name;
    switch (kind) {
        case GpuKind::Texture:
            glDeleteTextures(1, &n);
            break;
        case GpuKind::Buffer:
            glDeleteBuffers(1, &n);
            break;
        case GpuKind::VertexArray:
            glDeleteVertexArrays(1, &n);
            break;
    }
}
}  // namespace

uint64_t liveContext() {
    return g_live.load();
}

void setLiveContext(uint64_t generation) {
    g_live.store(generation);
    g_renderThread = std::this_thread::get_id();
    if (generation == 0) {
        std::lock_guard lock(g_mutex);
        g_pending.clear();
    }
}

// Starts at 1, since generation 0 means no context.
uint64_t nextContextGeneration() {
    return g_generation.fetch_add(1) + 1;
}

bool onRenderThread() {
    return std::this_thread::get_id() == g_renderThread;
}

void releaseGpu(GpuKind kind, uint32_t name, uint64_t context) {
    if (name == 0 || context == 0 || context != g_live.load()) return;
    if (onRenderThread()) {
        deleteNow(kind, name);
        return;
    }
    std::lock_guard lock(g_mutex);
    g_pending.push_back({kind, name, context});
}

void flushReleases() {
    std::lock_guard lock(g_mutex);
    if (g_pending.empty()) return;
    uint64_t live = g_live.load();
    // The context may have been replaced since the name was queued; the new one could have given
    // the same number to another object.
    for (const Pending& p : g_pending)
        if (p.context == live) deleteNow(p.kind, p.name);
    g_pending.clear();
}

}  // namespace wf::render::detail
