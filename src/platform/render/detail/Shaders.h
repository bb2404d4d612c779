// Internal: GLSL sources of the scene renderer, written to the subset GLSL 3.30 core and
// GLSL ES 3.00 share; the version line is prepended at compile time.
#pragma once

namespace wf::render::detail::shaders {

// The lit program comes in variants chosen per draw by #defines, because software GL runs
// every branch of a shader for every pixel: TEXTURED samples the material's texture, SHADOWED
// looks up the shadow map (objects outside it use the variant without), DOUBLE_SIDED lights back
// faces too, UNLIT skips lighting. Lighting is evaluated per vertex (exact for the flat faces of
// the game's low-poly art) and folded into as few interpolated values as possible; only the
// shadow lookup, the texture and the fog run per pixel. The fog's ramp is linear in the view
// depth, so it is scaled per vertex and interpolates exactly across the large ground triangles;
// only its clamp is left to the pixels.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iN0;
layout(location = 9) in vec4 iN1;
layout(location = 10) in vec4 iN2;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec2 uTiling;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uSpecular;
uniform float uRim;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uCameraForward;
uniform vec3 uFog;           // start, 1 / (end - start), 1 when enabled
uniform int uLightCount;
uniform int uDirCount;       // the first ones are directional, the rest point lights
uniform int uShadowLight;    // index of the shadowed light, -1 none
uniform vec4 uLightDir[4];   // xyz direction of travel, w = 1 for point lights
uniform vec4 uLightColor[4]; // rgb colour x intensity, w = range
uniform vec4 uLightPos[4];
out vec4 vBase;      // what shadows do not touch (alpha: the albedo's)
out float vFog;      // fog ramp: 0 at its start, 1 at its end (0 throughout when off)
#ifndef UNLIT
out vec3 vSun;       // what the shadowed light adds
#endif
#ifdef TEXTURED
out vec2 vUv;
out vec3 vSpec;      // highlights are not textured
#endif
#ifdef SHADOWED
out vec3 vShadowPos;
#endif
#ifdef DOUBLE_SIDED
out vec3 vBackBase;
out vec3 vBackSun;
#endif

// Light on a surface of normal n: `open` gets sky, rim and the unshadowed lights, `sun` the
// shadowed light's diffuse, `spec` the highlights. Directional and point lights loop apart:
// software GL runs both sides of a branch for every vertex, and a level has no point lights.
void shade(vec3 n, vec3 w, vec3 v, out vec3 open, out vec3 sun, out vec3 spec) {
    // Sky from above, a darker bounce from below; a rim of sky light on the silhouette.
    float edge = 1.0 - max(dot(n, v), 0.0);
    open = uAmbient * (mix(0.55, 1.0, 0.5 + 0.5 * n.y) + edge * edge * edge * uRim * 0.6);
    sun = vec3(0.0);
    spec = vec3(0.0);
    for (int i = 0; i < uDirCount; ++i) {
        vec3 l = -uLightDir[i].xyz;
        float ndl = max(dot(n, l), 0.0);
        vec3 c = uLightColor[i].rgb * ndl;
        if (i == uShadowLight) sun += c; else open += c;
        spec += uLightColor[i].rgb * pow(max(dot(n, normalize(l + v)), 0.0), 40.0) * uSpecular *
                step(0.0001, ndl);
    }
    for (int i = uDirCount; i < uLightCount; ++i) {
        vec3 d = uLightPos[i].xyz - w;
        float dist = length(d);
        vec3 l = d / max(dist, 0.0001);
        float f = clamp(1.0 - dist / max(uLightColor[i].w, 0.001), 0.0, 1.0);
        float att = f * f;
        float ndl = max(dot(n, l), 0.0);
        open += uLightColor[i].rgb * ndl * att;
        spec += uLightColor[i].rgb * pow(max(dot(n, normalize(l + v)), 0.0), 40.0) * uSpecular *
                att * step(0.0001, ndl);
    }
}

void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    gl_Position = uViewProj * w;
    vFog = (dot(w.xyz - uCameraPos, uCameraForward) - uFog.x) * uFog.y * uFog.z;
    vec4 albedo = uColor * aColor;
#ifdef TEXTURED
    vUv = aUv * uTiling;
#endif
#ifdef UNLIT
    vBase = vec4(albedo.rgb + uEmission, albedo.a);
#else
    vec3 n = normalize(mat3(iN0.xyz, iN1.xyz, iN2.xyz) * aNormal);
    vec3 v = normalize(uCameraPos - w.xyz);
#ifdef SHADOWED
    vShadowPos = (uShadowMatrix * vec4(w.xyz + n * 0.04, 1.0)).xyz;
#endif
    vec3 open, sun, spec;
    shade(n, w.xyz, v, open, sun, spec);
#ifdef TEXTURED
    vBase = vec4(albedo.rgb * open, albedo.a);
    vSun = albedo.rgb * sun;
    vSpec = spec;
#else
    vBase = vec4(albedo.rgb * open + uEmission, albedo.a);
    vSun = albedo.rgb * sun + spec;
#endif
#ifdef DOUBLE_SIDED
    vec3 backSpec;
    shade(-n, w.xyz, v, open, sun, backSpec);
    vBackBase = albedo.rgb * open;
    vBackSun = albedo.rgb * sun;
#ifndef TEXTURED
    vBackBase += uEmission;
#endif
#endif
#endif
}
)";

inline constexpr const char* kLitFragment = R"(
in vec4 vBase;
in float vFog;
#ifndef UNLIT
in vec3 vSun;
#endif
#ifdef TEXTURED
in vec2 vUv;
in vec3 vSpec;
uniform sampler2D uTex;
uniform vec3 uEmission;
#endif
#ifdef SHADOWED
in vec3 vShadowPos;
uniform highp sampler2DShadow uShadowMap;
#endif
#ifdef DOUBLE_SIDED
in vec3 vBackBase;
in vec3 vBackSun;
#endif
out vec4 fragColor;
uniform vec3 uFogColor;

void main() {
    vec3 base = vBase.rgb;
    float alpha = vBase.a;
#ifdef UNLIT
    vec3 col = base;
#ifdef TEXTURED
    vec4 t = texture(uTex, vUv);
    col *= t.rgb;
    alpha *= t.a;
#endif
#else
    vec3 sun = vSun;
#ifdef DOUBLE_SIDED
    if (!gl_FrontFacing) {
        base = vBackBase;
        sun = vBackSun;
    }
#endif
    // Linear filtering of the depth comparison gives a 2x2 soft edge in one lookup; the map's
    // cleared border keeps everything outside it lit.
#ifdef SHADOWED
    float shadow = texture(uShadowMap, vShadowPos);
#else
    float shadow = 1.0;
#endif
#ifdef TEXTURED
    vec4 t = texture(uTex, vUv);
    vec3 spec = vSpec;
#ifdef DOUBLE_SIDED
    if (!gl_FrontFacing) spec = vec3(0.0);
#endif
    vec3 col = t.rgb * (base + sun * shadow) + spec * shadow + uEmission;
    alpha *= t.a;
#else
    vec3 col = base + sun * shadow;
#endif
#endif
    fragColor = vec4(mix(col, uFogColor, clamp(vFog, 0.0, 1.0)), alpha);
}
)";

inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0));
}
)";

// Depth only: no colour buffer is attached.
inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

// A reduced-resolution scene scaled up to the window: one triangle over the whole screen.
inline constexpr const char* kComposeVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kComposeFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

// The view direction is linear in screen position, so it is computed per vertex and only
// normalised per pixel. Only the part of the screen that can show the gradient is drawn (a fan
// of up to five corners); below it the darkest shade, the clear colour, stays. Colouring its
// corners instead and interpolating measured slower on software GL: the grid fine enough for
// the curve at the horizon costs more at its triangle edges than the per-pixel maths.
inline constexpr const char* kSkyVertex = R"(
uniform vec3 uRight;    // camera axes scaled by the half extents of the view at distance 1
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uCorners[5];
out vec3 vDir;
void main() {
    vec2 p = uCorners[gl_VertexID];
    vDir = uForward + uRight * p.x + uUp * p.y;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 vDir;
out vec4 fragColor;
uniform vec3 uHorizon;
uniform vec3 uZenith;
void main() {
    float y = vDir.y * inversesqrt(dot(vDir, vDir));
    vec3 col = y > 0.0 ? mix(uHorizon, uZenith, sqrt(y)) : uHorizon * (1.0 - min(0.2, -y * 0.8));
    fragColor = vec4(col, 1.0);
}
)";

inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iVelStretch;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
uniform vec3 uCameraPos;
out vec4 vColor;
out vec2 vUv;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vUv = c;
    c -= 0.5;
    vec3 p = iPosSize.xyz;
    float s = iPosSize.w;
    vec3 right = uCamRight;
    vec3 up = uCamUp;
    float len = s;
    if (iVelStretch.w > 0.0) {
        vec3 view = normalize(p - uCameraPos);
        vec3 v = iVelStretch.xyz;
        vec3 axis = v - view * dot(v, view);
        float al = length(axis);
        if (al > 0.0001) {
            up = axis / al;
            right = normalize(cross(view, up));
            len = s + length(v) * iVelStretch.w;
        }
    }
    vec3 w = p + right * (c.x * s) + up * (c.y * len);
    vColor = iColor;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec4 uTint;
void main() {
    vec4 c = vColor * uTint;
    if (uHasTex != 0) {
        c *= texture(uTex, vUv);
    } else {
        float d = length(vUv - 0.5) * 2.0;
        c.a *= clamp(1.0 - d * d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

}  // namespace wf::render::detail::shaders
