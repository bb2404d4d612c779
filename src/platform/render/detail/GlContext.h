// Internal: which GL context is live, and deletion of GPU names from any thread.
//
// Assets (meshes, textures) hold GPU names tagged with the context generation that made them.
// A name from a context that is gone is simply forgotten; a name released off the render thread
// is queued and deleted by the render system at the start of its next frame.
#pragma once

#include <cstdint>

namespace wf::render::detail {

// Generation of the live GL context; 0 when there is none (headless, or before the window).
uint64_t liveContext();
// Called by the render system when it makes (gen > 0) or destroys (0) its context.
void setLiveContext(uint64_t generation);
uint64_t nextContextGeneration();
bool onRenderThread();

enum class GpuKind { Texture, Buffer, VertexArray };
// Deletes now when possible, queues otherwise; ignores names of dead contexts and name 0.
void releaseGpu(GpuKind kind, uint32_t name, uint64_t context);
// Deletes queued names (render thread, context current).
void flushReleases();

}  // namespace wf::render::detail
