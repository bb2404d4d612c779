/*
 * Creation compiles one program and uploads one cube mesh; each frame then sets the GL state it
 * needs, works out every cube's matrices on the CPU, draws the cubes one by one and swaps.
 * Position, colour and turn are computed from the cube's index, so nothing is stored per cube and
 * every frame shows the same picture. The GL objects belong to the renderer, so their context must
 * be current when it is created, drawn and destroyed.
 */
#include "bench_render_naive.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/MeshBuilders.h"

namespace bench {
namespace {

constexpr int kColumns = 30, kRows = 20;  // 600 cubes

// Normals go through the plain model matrix, which is right only while the scale is uniform;
// uneven scaling would need the inverse transpose.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(uModel) * aNormal;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// Ambient runs from 0.55 on a face looking down, through 0.775 sideways, to 1.0 looking up. The
// step() term removes the highlight from faces turned away from the sun. Fog starts at 60 units,
// is half at 190 and full at 320.
const char* kFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
out vec4 fragColor;
uniform vec3 uColor;
uniform vec3 uCamera;
const vec3 kSunDir = normalize(vec3(-0.35, -0.8, 0.45));  // direction of travel
const vec3 kSun = vec3(1.0, 0.96, 0.9);
const vec3 kAmbient = vec3(0.55, 0.6, 0.7);
const vec3 kFog = vec3(0.72, 0.83, 0.95);
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCamera - vWorld);
    vec3 l = -kSunDir;
    vec3 light = kAmbient * mix(0.55, 1.0, 0.5 + 0.5 * n.y);
    float ndl = max(dot(n, l), 0.0);
    light += kSun * ndl;
    vec3 spec = kSun * pow(max(dot(n, normalize(l + v)), 0.0), 40.0) * 0.25 * step(0.0001, ndl);
    vec3 col = uColor * light + spec;
    float f = clamp((length(uCamera - vWorld) - 60.0) / 260.0, 0.0, 1.0);
    fragColor = vec4(mix(col, kFog, f), 1.0);
}
)";

// Returns 0 on failure, which GL never uses as a shader name, so callers can test for it.
unsigned shader(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "naive renderer: shader: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Columns are centred on x = 0 and rows run away along z: cube 0 is at x -31.9, z 0 and cube 599
// at x 31.9, z 57. Height 0.6 is half the cube's edge, so the undersides lie at y = 0.
wf::Vec3 cubePosition(int i) {
    int c = i % kColumns, r = i / kColumns;
    return {(static_cast<float>(c) - (kColumns - 1) * 0.5f) * 2.2f, 0.6f,
            static_cast<float>(r) * 3.0f};
}

// The unsigned product wraps by definition, and three of its bytes vary the channels. Each adds
// less than 0.5, so no channel reaches 1.
wf::Vec3 cubeColor(int i) {
    unsigned h = static_cast<unsigned>(i) * 2654435761u;
    return {0.35f + (h & 255) / 512.0f, 0.3f + ((h >> 8) & 255) / 512.0f,
            0.25f + ((h >> 16) & 255) / 512.0f};
}

const wf::Vec3 kCameraPos{0, 5.0f, -9.0f};
const wf::Vec3 kCameraTarget{0, 0.5f, 14.0f};

}  // namespace

std::unique_ptr<NaiveRenderer> NaiveRenderer::create(SDL_Window* window) {
    std::unique_ptr<NaiveRenderer> r(new NaiveRenderer);
    r->window_ = window;
    GLuint vs = shader(GL_VERTEX_SHADER, kVertex), fs = shader(GL_FRAGMENT_SHADER, kFragment);
    if (!vs || !fs) return nullptr;
    r->program_ = glCreateProgram();
    glAttachShader(r->program_, vs);
    glAttachShader(r->program_, fs);
    glLinkProgram(r->program_);
    // Attached shaders are only marked for deletion here and go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(r->program_, GL_LINK_STATUS, &ok);
    if (!ok) return nullptr;
    r->mvp_ = glGetUniformLocation(r->program_, "uMvp");
    r->model_ = glGetUniformLocation(r->program_, "uModel");
    r->color_ = glGetUniformLocation(r->program_, "uColor");
    r->camera_ = glGetUniformLocation(r->program_, "uCamera");

    // The game's own unit box, for its winding and flat normals; drawn here with plain GL.
    auto box = wf::render::meshes::box({1.2f, 1.2f, 1.2f});
    std::vector<float> verts;
    for (size_t i = 0; i < box->vertexCount(); ++i) {
        wf::Vec3 p = box->vertices()[i], n = box->normals()[i];
        // Six floats per vertex, position then normal, giving the 24 byte stride and the normal's
        // offset of 12 used below.
        verts.insert(verts.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    glGenVertexArrays(1, &r->vao_);
    glGenBuffers(1, &r->vbo_);
    glGenBuffers(1, &r->ibo_);
    glBindVertexArray(r->vao_);
    glBindBuffer(GL_ARRAY_BUFFER, r->vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)),
                 verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (void*)(3 * sizeof(float)));
    // The vertex array records this binding, so it must be made while the array is bound; frame()
    // then binds only the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(box->triangles().size() * sizeof(uint32_t)),
                 box->triangles().data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    return r;
}

// GL ignores names that are still 0, as they are when creation stopped early.
NaiveRenderer::~NaiveRenderer() {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    GLuint bufs[] = {vbo_, ibo_};
    glDeleteBuffers(2, bufs);
}

void NaiveRenderer::frame(int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glClearColor(0.55f, 0.75f, 0.95f, 1);
    // Clearing depth obeys the depth mask, so writing must be on before the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glBindVertexArray(vao_);

    wf::Vec3 f = (kCameraTarget - kCameraPos).normalized();
    wf::Mat4 view = wf::Mat4::view(kCameraPos, wf::Quat::lookRotation(f));
    // The cast keeps the aspect ratio fractional: 1280 by 720 gives 1.78, not 1. The height must
    // not be 0.
    wf::Mat4 viewProj =
        wf::Mat4::perspective(60.0f, static_cast<float>(w) / h, 0.3f, 1000.0f) * view;
    glUniform3f(camera_, kCameraPos.x, kCameraPos.y, kCameraPos.z);
    for (int i = 0; i < kColumns * kRows; ++i) {
        wf::Vec3 p = cubePosition(i), c = cubeColor(i);
        // Turns the cubes by differing angles below 90 degrees: 0, 37, 74, 21 and so on.
        wf::Mat4 model = wf::Mat4::trs(p, wf::Quat::euler(0, static_cast<float>(i * 37 % 90), 0),
                                       wf::Vec3::one());
        wf::Mat4 mvp = viewProj * model;
        glUniformMatrix4fv(mvp_, 1, GL_FALSE, mvp.m);
        glUniformMatrix4fv(model_, 1, GL_FALSE, model.m);
        glUniform3f(color_, c.x, c.y, c.z);
        // Six faces of two triangles make 36 indices. The count is fixed here, so another mesh
        // needs another number.
        glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr);
    }
    // Bindings, culling and depth testing are reset so that later drawing in this context does not
    // inherit them.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    SDL_GL_SwapWindow(window_);
}

}  // namespace bench
