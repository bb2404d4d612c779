/*
 * Builds shader programs, streams buffer data, keeps an offscreen frame buffer and times passes on
 * the GPU. Each compile sets g_compiled, which releaseCompilerAfterUse later reads and clears to
 * decide whether there is anything to give back. A timed frame runs beginFrame, then begin and end
 * around passes, then endFrame; the set of queries it filled stays pending until a later
 * beginFrame reads it.
 */
#include "platform/render/detail/GlUtil.h"

#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace wf::render::detail {
namespace {

// The context compiled its own programs (the UI's) before the first frame.
bool g_compiled = true;

GLuint compile(GLenum type, const char* body, const char* name, const char* defines) {
    // GLSL wants #version ahead of everything but comments and blank space, so the defines follow
    // it; ES fragment shaders also have no default float precision.
    std::string src = epoxy_is_desktop_gl() ? "#version 330 core\n"
                                            : "#version 300 es\nprecision highp float;\n"
                                              "precision highp int;\n";
    src += defines;
    src += body;
    g_compiled = true;
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log::error(std::string("render: shader ") + name + " does not compile: " + buf);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

uint32_t linkProgram(const char* vs, const char* fs, const char* name, const char* defines) {
    // Both stages are compiled before either is checked, so one call logs the errors of both.
    GLuint v = compile(GL_VERTEX_SHADER, vs, name, defines);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, name, defines);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only flagged here and go when the program is deleted, so the program is
    // the sole name to keep.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        log::error(std::string("render: program ") + name + " does not link: " + buf);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void releaseCompilerAfterUse() {
    if (!g_compiled) return;
    g_compiled = false;
    glReleaseShaderCompiler();
    // Compiling is a loading step: what it and the load freed goes back to the system instead
    // of staying with the allocator for the rest of the level.
    malloc_trim(0);
}

namespace {
bool g_orphan = true;
}

void setStreamOrphaning(bool on) {
    g_orphan = on;
}
bool streamOrphaning() {
    return g_orphan;
}

void streamUpload(uint32_t target, uint32_t buffer, size_t& capacity, const void* data,
                  size_t bytes) {
    glBindBuffer(target, buffer);
    const bool grow = bytes > capacity;
    // Doubling keeps reallocations rare: at capacity 1000, 1200 bytes give 2000, while 5000 bytes
    // give 5000 exactly. The caller keeps `capacity` with its buffer, as it is the size orphaning
    // asks for again.
    if (grow) capacity = std::max(bytes, capacity * 2);
    // A null upload reserves the whole capacity without filling it; growing has to do this even
    // with orphaning off, as glBufferSubData can't extend a buffer.
    if (grow || g_orphan)
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void Offscreen::ensure(int w, int h, uint32_t restore) {
    // At an unchanged size no GL state is touched. A new size keeps the names and only respecifies
    // their storage.
    if (fbo && w == width && h == height) return;
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        if (colorTexture)
            glGenTextures(1, &color);
        else
            glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
    }
    if (colorTexture) {
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (colorTexture)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log::error("render: an offscreen frame buffer is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, restore);
    width = w;
    height = h;
}

// colorTexture has to hold the value ensure saw, since it picks which kind of name `color` is; it
// survives the reset so a later ensure builds the same kind. Names still 0 are ignored by GL.
void Offscreen::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    GLuint c = color;
    if (colorTexture)
        glDeleteTextures(1, &c);
    else
        glDeleteRenderbuffers(1, &c);
    GLuint d = depth;
    glDeleteRenderbuffers(1, &d);
    const bool texture = colorTexture;
    *this = Offscreen{};
    colorTexture = texture;
}

// ---- timer queries ----------------------------------------------------------------------------

void GpuTimers::init() {
    std::fill(std::begin(latest_), std::end(latest_), -1.0);
    // Core in desktop GL 3.3; GLES needs an extension with other entry points, so it goes
    // untimed there.
    supported_ = epoxy_is_desktop_gl();
    if (!supported_) return;
    for (Set& s : sets_) glGenQueries(kPassCount, s.query);
}

void GpuTimers::shutdown() {
    if (supported_)
        for (Set& s : sets_) {
            glDeleteQueries(kPassCount, s.query);
            s = Set{};
        }
    supported_ = false;
    current_ = open_ = -1;
}

void GpuTimers::beginFrame() {
    current_ = -1;
    if (!supported_) return;
    ++frame_;
    // Oldest first, so the published times move forwards.
    for (;;) {
        int oldest = -1;
        for (int i = 0; i < kSets; ++i)
            if (sets_[i].pending && (oldest < 0 || sets_[i].frame < sets_[oldest].frame))
                oldest = i;
        if (oldest < 0) break;
        Set& s = sets_[oldest];
        // The highest used pass stands for the query issued last, which holds as long as passes
        // run in enum order.
        int last = -1;
        for (int p = 0; p < kPassCount; ++p)
            if (s.used[p]) last = p;
        if (last >= 0) {
            GLint ready = 0;
            glGetQueryObjectiv(s.query[last], GL_QUERY_RESULT_AVAILABLE, &ready);
            if (!ready) break;  // queries finish in order: the later sets are not ready either
            for (int p = 0; p < kPassCount; ++p) {
                GLuint64 ns = 0;
                if (s.used[p]) glGetQueryObjectui64v(s.query[p], GL_QUERY_RESULT, &ns);
                // Nanoseconds to milliseconds: 1500000 becomes 1.5. A pass this frame skipped
                // reads 0, unlike the -1 of no result yet.
                latest_[p] = s.used[p] ? static_cast<double>(ns) * 1e-6 : 0.0;
            }
            latestFrame_ = s.frame;
        }
        s.pending = false;
    }
    // With all four sets waiting, current_ stays -1 and begin, end and endFrame do nothing this
    // frame.
    for (int i = 0; i < kSets; ++i)
        if (!sets_[i].pending) {
            current_ = i;
            Set& s = sets_[i];
            std::fill(std::begin(s.used), std::end(s.used), false);
            s.frame = frame_;
            return;
        }
}

void GpuTimers::begin(Pass pass) {
    if (current_ < 0) return;
    // GL allows one GL_TIME_ELAPSED query at a time, so a pass still open is closed first.
    if (open_ >= 0) end();
    open_ = static_cast<int>(pass);
    glBeginQuery(GL_TIME_ELAPSED, sets_[current_].query[open_]);
    sets_[current_].used[open_] = true;
}

void GpuTimers::end() {
    if (current_ < 0 || open_ < 0) return;
    glEndQuery(GL_TIME_ELAPSED);
    open_ = -1;
}

void GpuTimers::endFrame() {
    if (current_ < 0) return;
    // Must come while current_ is still set, or the running query would not be ended.
    end();
    Set& s = sets_[current_];
    // Only a set with results to read becomes pending; one without goes straight back to the free
    // ones.
    s.pending = std::any_of(std::begin(s.used), std::end(s.used), [](bool u) { return u; });
    current_ = -1;
}

}  // namespace wf::render::detail
