/*
 * Stores tyre marks in a ring and turns them into the quads of one mesh. AddSkidMark() fills the
 * slot given by the running number modulo maxMarks and links the section to an earlier one through
 * lastIndex; lateUpdate() rebuilds the mesh when the updated flag is set. awake() has to run
 * before start(), which applies the selected vehicle's settings and may enlarge the ring that
 * awake() allocated.
 */
#include "game/vehicle/C_Skidmarks.h"

#include <algorithm>
#include <string>

#include "game/data/PrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

void C_Skidmarks::visitFields(FieldVisitor& v) {
    v.field("maxMarks", maxMarks);
    v.field("markWidth", markWidth);
    v.field("groundOffset", groundOffset);
    v.field("minDistance", minDistance);
    v.field("indexShift", indexShift);
    v.field("numMarks", numMarks);
    v.field("skidmarks", skidmarks);
    v.field("updated", updated);
    v.field("MarkProps", MarkProps);
}

void C_Skidmarks::awake() {
    if (maxMarks < 1) {
        log::error("C_Skidmarks: maxMarks must be at least 1 (was " + std::to_string(maxMarks) +
                   "); using 1024.");
        maxMarks = 1024;
    }
    // Every slot starts with lastIndex -1, so a slot that was not written yet cannot count as a
    // segment.
    skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
    auto* holder = getComponent<render::MeshRenderer>();
    if (!holder) holder = gameObject().addComponent<render::MeshRenderer>();
    if (!holder->mesh) holder->mesh = std::make_shared<render::Mesh>();
    // Our own copy, so the strip never writes into a template's mesh.
    mesh_ = holder->uniqueMesh();
    mesh_->clear();  // the strip owns every vertex of it
    // The rebuild writes into these in place; reserving the bound once keeps it allocation free.
    const size_t verts = 4 * skidmarks.size();
    // A section yields at most one quad of 4 vertices and 6 indices, so 1024 sections reserve 4096
    // vertices and 6144 indices.
    mesh_->editVertices().reserve(verts);
    mesh_->editNormals().reserve(verts);
    mesh_->editTangents().reserve(verts);
    mesh_->editColors().reserve(verts);
    mesh_->editUv().reserve(verts);
    mesh_->editTriangles().reserve(6 * skidmarks.size());
}

void C_Skidmarks::start() {
    // Mark positions go into the mesh unchanged, so an offset on this object would shift the whole
    // strip.
    if (transform().position() != Vec3::zero()) transform().setPosition(Vec3::zero());
    const int selected = prefs::getInt(PrefKeys::SelectedVehicle, 0);
    if (selected < 0 || selected >= static_cast<int>(MarkProps.size())) {
        log::error("C_Skidmarks: no mark settings for the selected vehicle " +
                   std::to_string(selected) + "; keeping the authored ones.");
    } else {
        const markProperties& p = MarkProps[static_cast<size_t>(selected)];
        int marks = p.maxMarks;
        if (marks < 1) {
            log::error("C_Skidmarks: mark settings " + std::to_string(selected) +
                       " ask for fewer than 1 mark; keeping " + std::to_string(maxMarks) + ".");
            marks = maxMarks;
        }
        // Only the ring allocated at creation exists; a larger count grows it now, once.
        if (marks > static_cast<int>(skidmarks.size()) && numMarks == 0) {
            skidmarks.resize(static_cast<size_t>(marks));
        } else if (marks > static_cast<int>(skidmarks.size())) {
            // Once marks exist the ring keeps its size and the request is capped to it, so a slot
            // taken modulo maxMarks stays inside the vector.
            marks = static_cast<int>(skidmarks.size());
        }
        maxMarks = marks;
        markWidth = p.markWidth;
        groundOffset = p.groundOffset;
        minDistance = p.minDistance;
    }
    log::info("Skidmarks: maxMarks " + std::to_string(maxMarks) + ", markWidth " +
              std::to_string(markWidth) + ", groundOffset " + std::to_string(groundOffset) +
              ", minDistance " + std::to_string(minDistance));
}

int C_Skidmarks::AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int lastIndex) {
    if (intensity > 1.0f) intensity = 1.0f;
    if (intensity < 0.0f) return -1;
    if (skidmarks.empty() || maxMarks < 1) return -1;  // not created yet
    // With maxMarks 1024, mark 1030 lands in slot 6 and overwrites mark 6.
    markSection& s = skidmarks[static_cast<size_t>(numMarks % maxMarks)];
    s.pos = pos + normal * groundOffset;
    s.normal = normal;
    s.intensity = intensity;
    s.lastIndex = lastIndex;
    if (lastIndex != -1) {
        markSection& p = skidmarks[static_cast<size_t>(lastIndex % maxMarks)];
        // The sideways direction is perpendicular to both the travel and the surface normal; a
        // markWidth of 0.275 puts the edges 0.1375 to either side of the centre.
        const Vec3 x = cross(s.pos - p.pos, normal).normalized();
        const Vec3 half = x * (markWidth * 0.5f);
        s.posl = s.pos + half;
        s.posr = s.pos - half;
        s.tangent = Vec4{x.x, x.y, x.z, 1.0f};
        // The first section of a trail has no direction of its own, so its edges and tangent are
        // filled in from the second one.
        if (p.lastIndex == -1) {
            p.tangent = s.tangent;
            p.posl = p.pos + half;
            p.posr = p.pos - half;
        }
    }
    updated = true;
    return numMarks++;
}

render::Mesh* C_Skidmarks::mesh() const {
    return mesh_.get();
}

// The flag stays set while unwatched, so the first watched frame rebuilds once for all marks added
// meanwhile.
void C_Skidmarks::lateUpdate() {
    // The marks are kept either way; only their mesh waits for someone to see it.
    if (updated && !Engine::get().unwatched()) UpdateSkidmarksMesh();
}

void C_Skidmarks::UpdateSkidmarksMesh() {
    updated = false;
    if (!mesh_) return;
    const int count = numMarks < maxMarks ? numMarks : maxMarks;
    auto forms = [&](const markSection& s) {
        // Leaves out trail starts and links to overwritten sections. With numMarks 1030 and
        // maxMarks 1024, slots 0 to 5 have been reused: a lastIndex of 6 or less fails and 7
        // passes.
        return s.lastIndex != -1 && s.lastIndex > numMarks - maxMarks;
    };
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (forms(skidmarks[static_cast<size_t>(i)])) ++n;

    // Written in place every frame the car skids: the arrays keep the capacity reserved at
    // creation, and the parts that only depend on a quad's slot (its corners' texture
    // coordinates, its two triangles) are already right for the slots the last build filled.
    auto& verts = mesh_->editVertices();
    auto& normals = mesh_->editNormals();
    auto& tangents = mesh_->editTangents();
    auto& colors = mesh_->editColors();
    auto& uvs = mesh_->editUv();
    auto& tris = mesh_->editTriangles();
    // Taken before the resizes below change these sizes. Going from 10 quads to 13 fills slots 10
    // to 12 only; going down to 8 fills none, and later growth starts again at slot 8.
    const size_t kept = std::min(uvs.size() / 4, tris.size() / 6);
    const size_t quads = static_cast<size_t>(n);
    verts.resize(4 * quads);
    normals.resize(verts.size());
    tangents.resize(verts.size());
    colors.resize(verts.size());
    uvs.resize(verts.size());
    tris.resize(6 * quads);
    for (size_t k = kept; k < quads; ++k) {
        const size_t b = 4 * k;
        uvs[b] = Vec2(0, 0);
        uvs[b + 1] = Vec2(1, 0);
        uvs[b + 2] = Vec2(0, 1);
        uvs[b + 3] = Vec2(1, 1);
        const uint32_t v = static_cast<uint32_t>(b);
        const size_t t = 6 * k;
        // The two triangles share the diagonal from v + 1 to v + 2 and wind the same way; quad 2
        // gets 8, 10, 9 and 10, 11, 9.
        tris[t] = v;
        tris[t + 1] = v + 2;
        tris[t + 2] = v + 1;
        tris[t + 3] = v + 2;
        tris[t + 4] = v + 3;
        tris[t + 5] = v + 1;
    }

    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
    auto grow = [&](const Vec3& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    };
    size_t k = 0;
    for (int i = 0; i < count; ++i) {
        const markSection& s = skidmarks[static_cast<size_t>(i)];
        if (!forms(s)) continue;
        const markSection& p = skidmarks[static_cast<size_t>(s.lastIndex % maxMarks)];
        const size_t b = 4 * k;
        // Starting from a real corner keeps the zero initial values from stretching the bounds to
        // the origin.
        if (k == 0) lo = hi = p.posl;
        verts[b] = p.posl;
        verts[b + 1] = p.posr;
        verts[b + 2] = s.posl;
        verts[b + 3] = s.posr;
        grow(p.posl);
        grow(p.posr);
        grow(s.posl);
        grow(s.posr);
        normals[b] = normals[b + 1] = p.normal;
        normals[b + 2] = normals[b + 3] = s.normal;
        tangents[b] = tangents[b + 1] = p.tangent;
        tangents[b + 2] = tangents[b + 3] = s.tangent;
        // Each end is black with its own section's intensity as alpha, so the mark fades along the
        // quad from one value to the other.
        colors[b] = colors[b + 1] = Color(0, 0, 0, p.intensity);
        colors[b + 2] = colors[b + 3] = Color(0, 0, 0, s.intensity);
        ++k;
    }
    mesh_->setBounds(quads ? render::Bounds::fromMinMax(lo, hi) : render::Bounds{});
    segments_ = n;
    ++rebuilds_;
}

}  // namespace wf
