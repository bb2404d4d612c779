#include "game/vehicle/MeshKit.h"

#include <algorithm>
#include <cmath>

namespace wf {
namespace {

// Grid coordinates along one half extent: the face's end, the start of the chamfer and
// even steps in between, so a chamfer stays one straight band.
std::vector<float> gridCoords(float half, float bevel, float cell) {
    const float inner = std::max(half - bevel, 0.0f);
    const int steps = std::max(1, static_cast<int>(std::ceil(2.0f * inner / cell)));
    std::vector<float> out;
    if (bevel > 0.0f) out.push_back(-half);
    for (int i = 0; i <= steps; ++i) out.push_back(-inner + 2.0f * inner * i / steps);
    if (bevel > 0.0f) out.push_back(half);
    return out;
}

float component(Vec3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
void setComponent(Vec3& v, int axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

Vec3 anyPerpendicular(Vec3 a) {
    Vec3 p = std::fabs(a.y) < 0.9f ? cross(a, Vec3::up()) : cross(a, Vec3::right());
    return p.normalized();
}

}  // namespace

uint32_t MeshKit::vertex(Vec3 p, Color c) {
    vertices_.push_back(p);
    colors_.push_back(c);
    return static_cast<uint32_t>(vertices_.size() - 1);
}

void MeshKit::quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vec3 outward) {
    // Clockwise seen from outside: the normal of (a, b, c) is cross(b - a, c - a).
    const Vec3 n = cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    if (dot(n, outward) >= 0.0f)
        triangles_.insert(triangles_.end(), {a, b, c, a, c, d});
    else
        triangles_.insert(triangles_.end(), {a, c, b, a, d, c});
}

float MeshKit::smallestPart() const {
    switch (detail_) {
        case Detail::Full:
        case Detail::Exact:
            break;
        case Detail::Medium:
            return 0.05f;
        case Detail::Far:
            return 0.15f;
    }
    return 0.0f;
}

void MeshKit::box(Vec3 center, Vec3 size, Color color, const BoxShape& s) {
    const Vec3 half = size * 0.5f;
    float bevel = std::min({s.bevel, half.x, half.y, half.z});
    if (detail_ == Detail::Medium || detail_ == Detail::Far) {
        const float middle =
            std::max(std::min(size.x, size.y), std::min(std::max(size.x, size.y), size.z));
        if (middle < smallestPart()) return;
        // Chamfers narrower than a pixel or two at that size are not worth their vertices.
        if (detail_ == Detail::Far || bevel < 0.05f) bevel = 0.0f;
    }
    const Vec3 inner{half.x - bevel, half.y - bevel, half.z - bevel};

    auto place = [&](Vec3 q) {
        // Chamfer: pull the corner region onto the inner box plus a bevel along the diagonal.
        Vec3 c{std::clamp(q.x, -inner.x, inner.x), std::clamp(q.y, -inner.y, inner.y),
               std::clamp(q.z, -inner.z, inner.z)};
        Vec3 d = q - c;
        if (bevel > 0.0f && d.length() > 1e-6f) q = c + d.normalized() * bevel;
        // Taper: the top narrows and slides, the front drops and narrows.
        const float ty = half.y > 0 ? (q.y / half.y + 1.0f) * 0.5f : 0.0f;
        const float tz = half.z > 0 ? (q.z / half.z + 1.0f) * 0.5f : 0.0f;
        const float ey = std::clamp(ty, 0.0f, 1.0f), ez = std::clamp(tz, 0.0f, 1.0f);
        q.x *= (1.0f + (s.topX - 1.0f) * ey) * (1.0f + (s.frontX - 1.0f) * ez);
        q.z = q.z * (1.0f + (s.topZ - 1.0f) * ey) + s.topShiftZ * ey;
        q.y = -half.y + (q.y + half.y) * (1.0f + (s.frontY - 1.0f) * ez);
        return center + s.rotation * q;
    };

    // A point of the face across `axis` on side `sign`, at `u` and `v` along the next two axes:
    // where it goes and its colour.
    auto sample = [&](int axis, float sign, float u, float v, Vec3& at) {
        Vec3 q;
        setComponent(q, axis, sign * component(half, axis));
        setComponent(q, (axis + 1) % 3, u);
        setComponent(q, (axis + 2) % 3, v);
        at = place(q);
        if (!s.paint) return color;
        const Vec3 unit{half.x > 0 ? q.x / half.x : 0, half.y > 0 ? q.y / half.y : 0,
                        half.z > 0 ? q.z / half.z : 0};
        const Color p = s.paint(unit);
        return p.a > 0.0f ? p.withAlpha(1.0f) : color;
    };
    // Grid coordinates per axis, shared by the four faces along it so that neighbouring faces
    // meet vertex for vertex. The coarser levels sample the paint on a coarser grid.
    const float cellScale = detail_ == Detail::Medium ? 2.5f : detail_ == Detail::Far ? 5.0f : 1.0f;
    std::vector<float> coords[3];
    for (int a = 0; a < 3; ++a)
        coords[a] = gridCoords(component(half, a), bevel, s.cell * cellScale);
    // Subdivision is there for dents and for paint; a model that is only drawn is never dented.
    // Below full detail a grid line goes where, on all four faces, it lies straight between its
    // neighbours and has their colour: what is drawn stays the same without it.
    if (detail_ != Detail::Full)
        for (int a = 0; a < 3; ++a) {
            const std::vector<float> all = coords[a];
            std::vector<float>& kept = coords[a];
            kept.assign(1, all.front());
            for (size_t i = 1; i + 1 < all.size(); ++i) {
                const float prev = kept.back(), next = all[i + 1];
                const float t = (all[i] - prev) / (next - prev);
                bool needed = false;
                for (int n = 0; n < 3 && !needed; ++n) {
                    if (n == a) continue;
                    const int b = 3 - n - a;
                    const bool aIsU = (n + 1) % 3 == a;
                    for (float sign : {-1.0f, 1.0f})
                        for (float w : coords[b]) {
                            auto at = [&](float c, Vec3& pos) {
                                return aIsU ? sample(n, sign, c, w, pos)
                                            : sample(n, sign, w, c, pos);
                            };
                            Vec3 p0, p1, p2;
                            const Color c0 = at(prev, p0), c1 = at(all[i], p1), c2 = at(next, p2);
                            const bool sameColour = c0.r == c1.r && c0.g == c1.g && c0.b == c1.b &&
                                                    c1.r == c2.r && c1.g == c2.g && c1.b == c2.b;
                            needed =
                                needed || !sameColour || distance(p1, p0 + (p2 - p0) * t) > 1e-4f;
                        }
                }
                if (needed) kept.push_back(all[i]);
            }
            kept.push_back(all.back());
        }

    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            const std::vector<float>& us = coords[ua];
            const std::vector<float>& vs = coords[va];
            const uint32_t base = static_cast<uint32_t>(vertices_.size());
            for (float v : vs)
                for (float u : us) {
                    Vec3 at;
                    const Color col = sample(axis, sign, u, v, at);
                    vertex(at, col);
                }
            Vec3 outward;
            setComponent(outward, axis, sign);
            outward = s.rotation * outward;
            const uint32_t nu = static_cast<uint32_t>(us.size());
            for (uint32_t j = 0; j + 1 < vs.size(); ++j)
                for (uint32_t i = 0; i + 1 < nu; ++i) {
                    const uint32_t a = base + j * nu + i;
                    quad(a, a + 1, a + 1 + nu, a + nu, outward);
                }
        }
}

void MeshKit::box(Vec3 center, Vec3 size, Color color) {
    box(center, size, color, BoxShape{});
}

void MeshKit::lathe(Vec3 center, Vec3 axis, const std::vector<Vec2>& profile,
                    const std::vector<Color>& colors, int sides, float bumps, float twist) {
    if (detail_ == Detail::Medium || detail_ == Detail::Far) {
        float widest = 0.0f;
        for (Vec2 p : profile) widest = std::max(widest, p.y);
        if (2.0f * widest < smallestPart()) return;
        sides = std::max(6, sides / (detail_ == Detail::Far ? 3 : 2));
        bumps = 0.0f;
    }
    ring(center, axis, profile, colors, sides, bumps, twist);
}

void MeshKit::ring(Vec3 center, Vec3 axis, const std::vector<Vec2>& profile,
                   const std::vector<Color>& colors, int sides, float bumps, float twist) {
    axis = axis.normalized();
    const Vec3 e1 = anyPerpendicular(axis), e2 = cross(axis, e1);
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    const uint32_t ring = static_cast<uint32_t>(sides) + 1;  // the seam repeats its first column
    for (size_t k = 0; k < profile.size(); ++k) {
        const Color col = colors.empty() ? Color::white() : colors[std::min(k, colors.size() - 1)];
        for (int i = 0; i <= sides; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i % sides) / static_cast<float>(sides) +
                            twist * kPi / 180.0f;
            const float r = profile[k].y * (1.0f - ((i % sides) % 2 ? bumps : 0.0f));
            const Vec3 radial = e1 * std::cos(a) + e2 * std::sin(a);
            vertex(center + axis * profile[k].x + radial * r, col);
        }
    }
    for (size_t k = 0; k + 1 < profile.size(); ++k)
        for (int i = 0; i < sides; ++i) {
            const uint32_t a = base + static_cast<uint32_t>(k) * ring + static_cast<uint32_t>(i);
            const float a0 =
                2.0f * kPi * (static_cast<float>(i) + 0.5f) / sides + twist * kPi / 180;
            const Vec3 radial = e1 * std::cos(a0) + e2 * std::sin(a0);
            // Outward: away from the axis, or along it where the ring stays the same size.
            const float dr = profile[k + 1].y - profile[k].y;
            const float dx = profile[k + 1].x - profile[k].x;
            const Vec3 outward = radial * dx - axis * dr;
            quad(a, a + 1, a + 1 + ring, a + ring, outward);
        }
}

void MeshKit::wheel(Vec3 c, float r, float w, Color tyre, Color rim, int spokes) {
    const float h = w * 0.5f;
    const Color dark{tyre.r * 0.7f, tyre.g * 0.7f, tyre.b * 0.7f, 1};
    const Color hub{rim.r * 0.55f, rim.g * 0.55f, rim.b * 0.55f, 1};
    const float ri = r * 0.62f;  // rim radius
    if (detail_ == Detail::Far) {
        // A drum, its ends shading from the rim to the tyre.
        ring(c, Vec3::right(), {{-h, 0.0f}, {-h, r}, {h, r}, {h, 0.0f}}, {rim, tyre, tyre, rim}, 6,
             0.0f, 0.0f);
        return;
    }
    if (detail_ == Detail::Medium) {
        // A plain tyre, its rims dished in, each spoke one bar through both rims.
        ring(c, Vec3::right(), {{-h, ri}, {-h, r}, {h, r}, {h, ri}}, {dark, tyre, tyre, dark}, 10,
             0.0f, 0.0f);
        for (float side : {-1.0f, 1.0f})
            ring(c, Vec3::right() * side, {{h * 0.9f, ri}, {h * 0.62f, 0.0f}}, {rim, hub}, 10, 0.0f,
                 0.0f);
        for (int k = 0; k < spokes; ++k) {
            BoxShape s;
            s.cell = 1e6f;
            s.rotation = Quat::angleAxis(360.0f * k / spokes, Vec3::right());
            box(c + s.rotation * Vec3{0, ri * 0.58f, 0}, {h * 1.44f, ri * 0.7f, ri * 0.16f}, rim,
                s);
        }
        return;
    }
    // Tyre: sidewall, rounded shoulders and a treaded face.
    lathe(c, Vec3::right(),
          {{-h * 0.92f, ri},
           {-h, r * 0.8f},
           {-h * 0.9f, r * 0.96f},
           {-h * 0.7f, r},
           {h * 0.7f, r},
           {h * 0.9f, r * 0.96f},
           {h, r * 0.8f},
           {h * 0.92f, ri}},
          {dark, tyre, tyre, tyre, tyre, tyre, tyre, dark}, 20, 0.035f);
    // Rims dished into both sides, so left and right wheels share the model.
    for (float side : {-1.0f, 1.0f}) {
        lathe(c, Vec3::right() * side,
              {{h * 0.9f, ri},
               {h * 0.72f, ri * 0.9f},
               {h * 0.55f, ri * 0.35f},
               {h * 0.62f, ri * 0.2f},
               {h * 0.62f, 0.0f}},
              {rim, rim, hub, hub, hub}, 16);
        for (int k = 0; k < spokes; ++k) {
            const float a = 360.0f * k / spokes;
            BoxShape s;
            s.cell = 1.0f;
            s.rotation = Quat::angleAxis(a, Vec3::right());
            box(c + Vec3::right() * (side * h * 0.66f) + s.rotation * Vec3{0, ri * 0.58f, 0},
                {h * 0.12f, ri * 0.7f, ri * 0.16f}, rim, s);
        }
    }
}

void MeshKit::pipe(Vec3 from, Vec3 to, float radius, Color color, int sides) {
    const Vec3 d = to - from;
    const float len = d.length();
    if (len <= 0.0f) return;
    const Color inside{color.r * 0.25f, color.g * 0.25f, color.b * 0.25f, 1};
    lathe(from, d / len,
          {{0.0f, 0.0f},
           {0.0f, radius},
           {len, radius},
           {len, radius * 0.7f},
           {len * 0.97f, radius * 0.6f},
           {len * 0.97f, 0.0f}},
          {color, color, color, color, inside, inside}, sides);
}

std::shared_ptr<render::Mesh> MeshKit::finish() {
    auto m = std::make_shared<render::Mesh>();
    m->setVertices(std::move(vertices_));
    m->setColors(std::move(colors_));
    m->setTriangles(std::move(triangles_));
    m->recalculateNormals();
    m->recalculateBounds();
    vertices_.clear();
    colors_.clear();
    triangles_.clear();
    return m;
}

}  // namespace wf
