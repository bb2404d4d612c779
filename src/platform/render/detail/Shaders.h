// Internal: GLSL sources of the scene renderer, written to the subset GLSL 3.30 core and
// GLSL ES 3.00 share; the version line is prepended at compile time.
#pragma once

namespace wf::render::detail::shaders {

// Lighting is evaluated per vertex (exact for the flat faces of the game's low-poly art) and
// only the shadow lookup and fog run per pixel: software GL spends its time in fragments.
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
uniform int uFlags;          // 1 texture, 2 unlit, 4 receive shadows, 8 double sided
uniform float uSpecular;
uniform float uRim;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uLightCount;
uniform int uShadowLight;    // index of the shadowed light, -1 none
uniform vec4 uLightDir[4];   // xyz direction of travel, w = 1 for point lights
uniform vec4 uLightColor[4]; // rgb colour x intensity, w = range
uniform vec4 uLightPos[4];
out vec3 vWorld;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadowPos;
out vec3 vLight;    // light that shadows do not touch
out vec3 vShadowed; // light of the shadowed light (diffuse)
out vec3 vSpec;     // highlights, dimmed by shadow too
out vec3 vBackLight;
out vec3 vBackShadowed;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iN0.xyz, iN1.xyz, iN2.xyz) * aNormal);
    vWorld = w.xyz;
    vColor = aColor;
    vUv = aUv * uTiling;
    vShadowPos = uShadowMatrix * vec4(w.xyz + n * 0.04, 1.0);
    gl_Position = uViewProj * w;
    vLight = vec3(1.0);
    vShadowed = vec3(0.0);
    vSpec = vec3(0.0);
    vBackLight = vec3(1.0);
    vBackShadowed = vec3(0.0);
    if ((uFlags & 2) != 0) return;
    vec3 v = normalize(uCameraPos - w.xyz);
    for (int side = 0; side < 2; ++side) {
        vec3 nn = side == 0 ? n : -n;
        // Sky from above, a darker bounce from below; a rim of sky light on the silhouette.
        vec3 light = uAmbient * mix(0.55, 1.0, 0.5 + 0.5 * nn.y);
        light += uAmbient * (pow(1.0 - max(dot(nn, v), 0.0), 3.0) * uRim * 0.6);
        vec3 shadowed = vec3(0.0);
        vec3 spec = vec3(0.0);
        for (int i = 0; i < uLightCount; ++i) {
            vec3 l;
            float att = 1.0;
            if (uLightDir[i].w > 0.5) {
                vec3 d = uLightPos[i].xyz - w.xyz;
                float dist = length(d);
                l = d / max(dist, 0.0001);
                float f = clamp(1.0 - dist / max(uLightColor[i].w, 0.001), 0.0, 1.0);
                att = f * f;
            } else {
                l = -uLightDir[i].xyz;
            }
            float ndl = max(dot(nn, l), 0.0);
            vec3 c = uLightColor[i].rgb * ndl * att;
            if (i == uShadowLight) shadowed += c; else light += c;
            vec3 h = normalize(l + v);
            spec += uLightColor[i].rgb * pow(max(dot(nn, h), 0.0), 40.0) * uSpecular * att * step(0.0001, ndl);
        }
        if (side == 0) {
            vLight = light;
            vShadowed = shadowed;
            vSpec = spec;
        } else {
            vBackLight = light;
            vBackShadowed = shadowed;
        }
        if ((uFlags & 8) == 0) break;  // the back side only matters for double-sided materials
    }
}
)";

inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadowPos;
in vec3 vLight;
in vec3 vShadowed;
in vec3 vSpec;
in vec3 vBackLight;
in vec3 vBackShadowed;
out vec4 fragColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uFlags;
uniform sampler2D uTex;
uniform highp sampler2DShadow uShadowMap;
uniform int uShadowLight;
uniform vec3 uCameraPos;
uniform vec4 uFog;           // start, end, enabled
uniform vec3 uFogColor;

void main() {
    vec4 albedo = uColor * vColor;
    if ((uFlags & 1) != 0) albedo *= texture(uTex, vUv);
    vec3 col;
    if ((uFlags & 2) != 0) {
        col = albedo.rgb + uEmission;
    } else {
        float shadow = 1.0;
        if (uShadowLight >= 0 && (uFlags & 4) != 0) {
            vec3 p = vShadowPos.xyz / vShadowPos.w;
            // Linear filtering of the depth comparison gives a 2x2 soft edge in one lookup.
            if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0)
                shadow = texture(uShadowMap, p);
        }
        bool back = (uFlags & 8) != 0 && !gl_FrontFacing;
        vec3 light = back ? vBackLight + vBackShadowed * shadow : vLight + vShadowed * shadow;
        col = albedo.rgb * light + (back ? vec3(0.0) : vSpec * shadow) + uEmission;
    }
    if (uFog.z > 0.5) {
        float f = clamp((length(uCameraPos - vWorld) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        col = mix(col, uFogColor, f);
    }
    fragColor = vec4(col, albedo.a);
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

inline constexpr const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The view direction is linear in screen position, so it is computed per vertex and only
// normalised per pixel.
inline constexpr const char* kSkyVertex = R"(
uniform vec3 uRight;    // camera axes scaled by the half extents of the view at distance 1
uniform vec3 uUp;
uniform vec3 uForward;
out vec3 vDir;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vDir = uForward + uRight * p.x + uUp * p.y;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only uncovered pixels are shaded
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
