/*
 * Turns a path such as "Meshes/Vehicles/Hotrod/Shell" into a mesh by looking its name up in a
 * table that pairs names with build functions. A build function only adds boxes, lathes and pipes
 * to the MeshKit it is given, so build() can run it once per detail level and chain the results
 * from fine to coarse. Colour patterns come from paint functions over a box's -1..1 coordinates.
 * The table is made on first use and then shared by lookup, listing and loading. The loader gives
 * an empty mesh instead of geometry when the engine runs unwatched.
 */
#include "game/vehicle/VehicleMeshes.h"

#include <cmath>
#include <functional>
#include <map>

#include "game/vehicle/MeshKit.h"
#include "platform/core/Engine.h"
#include "platform/data/Assets.h"

namespace wf::vehicle_meshes {
namespace {

using Shape = MeshKit::BoxShape;

Color hex(uint32_t rgb) {
    return Color::hex(rgb);
}

// Shared trim.
const Color kGlass = hex(0x1B2A3A);
const Color kChrome = hex(0xA8B2BD);
const Color kRubber = hex(0x1F1F22);
const Color kDark = hex(0x2A2C31);
const Color kHeadLight = hex(0xFFF4C8);
const Color kTailLight = hex(0xE0162B);
// Alpha 0 is how a paint function says "keep the box's own colour", since the kit takes a painted
// colour only where its alpha is above 0.
const Color kNone{0, 0, 0, 0};

Shape bevelled(float bevel, float cell) {
    Shape s;
    s.bevel = bevel;
    s.cell = cell;
    return s;
}
// Shortens the top face to topZ of its length and lowers the front end to frontY of its height; 1
// leaves either as it is. The spats' (1.0, 0.7) keep a full-length top and drop the front to 70%.
Shape tapered(float bevel, float cell, float topZ, float frontY) {
    Shape s = bevelled(bevel, cell);
    s.topZ = topZ;
    s.frontY = frontY;
    return s;
}

// Deterministic speckle for rust and grime, from a position.
float speckle(Vec3 p) {
    // The large factor makes nearby positions land on unrelated fractions. Subtracting the floor
    // keeps the result in 0..1 for negative values too: -3.25 gives 0.75. The same position gives
    // the same value, so a model's rust does not change from one build to the next.
    float s = std::sin(p.x * 12.9898f + p.y * 78.233f + p.z * 37.719f) * 43758.5453f;
    return s - std::floor(s);
}

// Windows in the upper band of a cabin's sides, front and back, with pillars at the corners.
std::function<Color(Vec3)> cabinWindows(Color roof, float pillar = 0.16f, float sill = -0.15f) {
    // Captures by value, because the returned function is called long after the arguments are
    // gone.
    return [=](Vec3 u) {
        // A point is on a side or end face when its coordinate reaches 1 in size; 0.999 leaves
        // room for rounding.
        const bool side = std::fabs(u.x) > 0.999f, end = std::fabs(u.z) > 0.999f;
        // Must come before the band test below, which would turn the roof's y of 1 into kNone and
        // lose its colour.
        if (u.y > 0.999f) return roof;
        if (u.y < sill || u.y > 0.78f) return kNone;
        // Side glass stops short of the corners, at 0.84 with the default pillar of 0.16. The
        // second z test keeps a strip from -0.12 to 0.02 unglazed, which parts the front window
        // from the rear one.
        if (side && std::fabs(u.z) < 1.0f - pillar && std::fabs(u.z + 0.05f) > 0.07f) return kGlass;
        if (end && std::fabs(u.x) < 1.0f - pillar) return kGlass;
        return kNone;
    };
}

// Adds a mirrored pair of lamps at x and -x, facing forward. z is the lamp's reference plane: the
// housing reaches 4 cm behind it and the lens 3 cm in front.
void headlights(MeshKit& k, float x, float y, float z, float r, Color c = kHeadLight) {
    for (float s : {-1.0f, 1.0f}) {
        // The radius runs 0, r, r, 0, so both ends are closed. The first two points are the chrome
        // back and the last two the lens, which bulges 1 cm from its rim to its middle.
        k.lathe({s * x, y, z}, Vec3::forward(), {{-0.04f, 0}, {-0.04f, r}, {0.02f, r}, {0.03f, 0}},
                {kChrome, kChrome, c, c}, 12);
    }
}

// A mirrored pair of small boxes. The 1 m cell is larger than any lamp passed in here, so their
// faces are not split further.
void taillights(MeshKit& k, float x, float y, float z, Vec3 size) {
    Shape s;
    s.bevel = 0.01f;
    s.cell = 1.0f;
    for (float side : {-1.0f, 1.0f}) k.box({side * x, y, z}, size, kTailLight, s);
}

// ---- the catalogue vehicles --------------------------------------------------------------

// An old pickup: teal with a white roof, rust creeping up from the sills, a rusty bed.
void rustbucket(MeshKit& k) {
    const Color paint = hex(0x22B8A8), rust = hex(0x9A4A22), roof = hex(0xF4F1E8);
    Shape body;
    body.bevel = 0.08f;
    body.cell = 0.16f;
    body.paint = [=](Vec3 u) {
        // Rust is limited to the lower part of the body, and the 0.45 threshold lets a bit more
        // than half of the points there through. Scaling the position changes the pattern, so the
        // bed planks with their factor of 5 do not repeat it.
        if (u.y < -0.35f && speckle(u * 3.0f) > 0.45f) return rust;
        if (u.y > 0.35f && u.y < 0.6f && std::fabs(u.x) > 0.999f) return roof;  // belt line
        return kNone;
    };
    k.box({0, 0.85f, 0.1f}, {1.8f, 0.45f, 4.3f}, paint, body);
    Shape cabin;
    cabin.bevel = 0.07f;
    cabin.cell = 0.12f;
    cabin.topX = 0.9f;
    cabin.topZ = 0.78f;
    // Moving the shortened top backwards makes the windscreen lean more than the rear window.
    cabin.topShiftZ = -0.06f;
    cabin.paint = cabinWindows(roof);
    k.box({0, 1.4f, 0.45f}, {1.6f, 0.7f, 1.5f}, paint, cabin);
    Shape plank;
    plank.bevel = 0.02f;
    plank.cell = 0.3f;
    plank.paint = [=](Vec3 u) { return speckle(u * 5.0f) > 0.6f ? hex(0x6E3418) : kNone; };
    // The outer face of each bed side lies at 0.86 + 0.04 = 0.90, flush with the half width of the
    // 1.8 m body. The boards start at 1.07, just under the body's top at 1.075, so no gap shows.
    for (float s : {-1.0f, 1.0f})
        k.box({s * 0.86f, 1.22f, -1.15f}, {0.08f, 0.3f, 1.9f}, rust, plank);
    k.box({0, 1.22f, -2.06f}, {1.7f, 0.3f, 0.08f}, rust, plank);
    Shape grille;
    grille.cell = 0.05f;
    // Dark bars over chrome, repeating every quarter of the height. Adding 1 keeps fmod's argument
    // from going negative: its remainder would then be negative too, below 0.22 everywhere, and
    // the lower half would come out solid dark.
    grille.paint = [](Vec3 u) { return std::fmod(u.y + 1.0f, 0.5f) < 0.22f ? kDark : kNone; };
    // The body's front face is at 0.1 + 2.15 = 2.25 and this box reaches 2.28, so the grille
    // stands 3 cm proud instead of sharing a plane with the paint.
    k.box({0, 0.86f, 2.26f}, {1.0f, 0.26f, 0.04f}, kChrome, grille);
    headlights(k, 0.62f, 0.95f, 2.27f, 0.11f);
    taillights(k, 0.78f, 0.98f, -2.07f, {0.14f, 0.16f, 0.04f});
    k.pipe({0.6f, 0.55f, -1.7f}, {0.6f, 0.52f, -2.3f}, 0.055f, kChrome);
    // Side mirrors.
    for (float s : {-1.0f, 1.0f})
        k.box({s * 0.88f, 1.35f, 1.05f}, {0.14f, 0.12f, 0.05f}, kDark, bevelled(0.02f, 1));
}

// A cobalt hot rod with yellow flames, a chrome engine out in the open and side pipes.
void hotrod(MeshKit& k) {
    const Color paint = hex(0x2F6BFF), flame = hex(0xFFC21A), flame2 = hex(0xFF6A1A);
    Shape tub;
    tub.bevel = 0.1f;
    tub.cell = 0.14f;
    tub.topX = 0.94f;
    tub.paint = [=](Vec3 u) {
        // Keeps the flames to the sides and the outermost 5% next to them.
        if (std::fabs(u.x) < 0.95f) return kNone;
        // The flames' rear edge waves between -0.07 and 0.37 along the tub, shifting with height
        // so that it forms tongues.
        const float edge = 0.15f + 0.22f * std::sin(u.y * 5.0f + u.z * 9.0f);
        // Orange has to be tested before yellow, since every point past edge + 0.25 is also past
        // edge. With an edge of 0.15, a point at z 0.3 is yellow and one at 0.5 orange.
        if (u.z > edge + 0.25f) return flame2;
        if (u.z > edge) return flame;
        return kNone;
    };
    k.box({0, 0.7f, -0.3f}, {1.5f, 0.45f, 3.3f}, paint, tub);
    Shape nose;
    nose.bevel = 0.08f;
    nose.cell = 0.12f;
    nose.frontY = 0.72f;
    nose.frontX = 0.86f;
    nose.paint = [=](Vec3 u) {
        if (u.z > 0.999f && std::fabs(u.x) < 0.75f && u.y < 0.5f)
            return std::fmod(u.x + 1.0f, 0.25f) < 0.1f ? kChrome : kDark;
        return std::fabs(u.x) > 0.999f && u.z < -0.2f ? flame : kNone;
    };
    // The nose starts at 0.95 while the tub runs on to 1.35, so the two overlap by 40 cm and the
    // join stays inside them.
    k.box({0, 0.72f, 1.55f}, {1.0f, 0.4f, 1.2f}, paint, nose);
    Shape engine;
    engine.bevel = 0.04f;
    engine.cell = 0.12f;
    engine.paint = [](Vec3 u) { return std::fmod(u.z + 1.0f, 0.4f) < 0.15f ? kDark : kNone; };
    k.box({0, 1.05f, 1.3f}, {0.7f, 0.35f, 0.9f}, kChrome, engine);
    // An air intake standing on the engine. Its profile starts at radius 0.12, so the bottom is
    // open, but at 1.2 that end sits inside the engine block, whose top is at 1.225.
    k.lathe({0, 1.2f, 1.3f}, Vec3::up(),
            {{0, 0.12f}, {0.22f, 0.12f}, {0.24f, 0.18f}, {0.34f, 0.18f}, {0.36f, 0}},
            {kChrome, kChrome, kDark, kDark, kDark}, 12);
    // On each side a header slopes down from the engine and ends inside the long side pipe: its
    // end is 3 cm above that pipe's axis, within the 6.5 cm radius. Moving one of the two means
    // moving the other.
    for (float s : {-1.0f, 1.0f}) {
        k.pipe({s * 0.34f, 1.0f, 1.55f}, {s * 0.78f, 0.58f, 1.1f}, 0.05f, kChrome);
        k.pipe({s * 0.78f, 0.55f, 1.15f}, {s * 0.78f, 0.55f, -0.65f}, 0.065f, kChrome);
    }
    Shape seat;
    seat.bevel = 0.08f;
    seat.cell = 0.15f;
    seat.topZ = 0.7f;
    seat.topShiftZ = -0.1f;
    k.box({0, 1.05f, -0.7f}, {1.0f, 0.4f, 0.6f}, hex(0x5A2A1A), seat);
    Shape screen;
    screen.cell = 0.1f;
    // Leans the windscreen by 18 degrees. The paint below still works in the box's own unturned
    // frame, so the glass and its rim follow the tilt without further care.
    screen.rotation = Quat::euler(-18, 0, 0);
    screen.paint = [](Vec3 u) {
        // What the glass leaves uncovered is the chrome frame: 6 cm at the left and right, about 4
        // cm at the top and bottom.
        return std::fabs(u.x) < 0.9f && std::fabs(u.y) < 0.8f ? kGlass : kNone;
    };
    k.box({0, 1.22f, 0.35f}, {1.2f, 0.42f, 0.04f}, kChrome, screen);
    headlights(k, 0.42f, 0.86f, 2.12f, 0.1f);
    taillights(k, 0.45f, 0.8f, -1.96f, {0.3f, 0.1f, 0.04f});
}

// A lime dune buggy: a low tub under a black roll cage, the engine and its pipes at the back.
void dunebuggy(MeshKit& k) {
    const Color paint = hex(0x86D81A), cage = hex(0x1C1D20), plate = hex(0xF2F2F2);
    Shape tub;
    tub.bevel = 0.07f;
    tub.cell = 0.14f;
    tub.topX = 0.92f;
    tub.paint = [=](Vec3 u) {
        return std::fabs(u.x) > 0.999f && u.y > -0.2f && u.y < 0.25f ? cage : kNone;
    };
    k.box({0, 0.85f, 0}, {1.3f, 0.35f, 3.2f}, paint, tub);
    Shape nose;
    nose.bevel = 0.05f;
    nose.cell = 0.12f;
    nose.frontY = 0.35f;
    nose.paint = [=](Vec3 u) {
        return u.y > 0.5f && std::fabs(u.x) < 0.4f && std::fabs(u.z) < 0.5f ? plate : kNone;
    };
    k.box({0, 1.1f, 1.3f}, {1.2f, 0.3f, 0.7f}, paint, nose);
    k.box({0, 1.2f, -0.3f}, {0.9f, 0.35f, 0.6f}, hex(0x333A44), tapered(0.07f, 0.15f, 0.7f, 1.0f));
    // The cage side: two posts, a roof rail and a thinner diagonal. The posts start at 1.0, below
    // the tub's top at 1.025, so their feet are buried. The upper corners use the same coordinates
    // as the two cross bars after the loop, so a change to a corner must be made in all of these.
    for (float s : {-1.0f, 1.0f}) {
        k.pipe({s * 0.6f, 1.0f, 0.45f}, {s * 0.6f, 2.05f, 0.3f}, 0.045f, cage);
        k.pipe({s * 0.6f, 1.0f, -0.9f}, {s * 0.6f, 2.05f, -0.8f}, 0.045f, cage);
        k.pipe({s * 0.6f, 2.05f, 0.3f}, {s * 0.6f, 2.05f, -0.8f}, 0.045f, cage);
        k.pipe({s * 0.6f, 1.02f, 0.45f}, {s * 0.6f, 2.02f, -0.8f}, 0.035f, cage);
    }
    k.pipe({-0.6f, 2.05f, 0.3f}, {0.6f, 2.05f, 0.3f}, 0.045f, cage);
    k.pipe({-0.6f, 2.05f, -0.8f}, {0.6f, 2.05f, -0.8f}, 0.045f, cage);
    // The panel's underside is at 2.08 and the cage tubes reach up to 2.095, so the roof sinks
    // slightly into the bars that carry it.
    k.box({0, 2.1f, -0.25f}, {1.2f, 0.04f, 1.15f}, paint, bevelled(0.015f, 0.2f));
    Shape engine;
    engine.bevel = 0.05f;
    engine.cell = 0.12f;
    engine.paint = [](Vec3 u) { return std::fmod(u.y + 1.0f, 0.5f) < 0.18f ? kChrome : kNone; };
    k.box({0, 1.15f, -1.35f}, {0.9f, 0.45f, 0.6f}, kDark, engine);
    for (float s : {-1.0f, 1.0f}) {
        k.pipe({s * 0.25f, 1.1f, -1.6f}, {s * 0.32f, 1.55f, -1.85f}, 0.05f, kChrome);
        // The same lamp profile as in headlights(), lathed directly because that function fixes a
        // chrome housing and these take the cage's black.
        k.lathe({s * 0.22f, 2.06f, 0.34f}, Vec3::forward(),
                {{-0.05f, 0}, {-0.05f, 0.1f}, {0.03f, 0.1f}, {0.04f, 0}},
                {cage, cage, kHeadLight, kHeadLight}, 12);
    }
    headlights(k, 0.2f, 1.2f, 1.62f, 0.08f);
    taillights(k, 0.5f, 0.95f, -1.61f, {0.16f, 0.1f, 0.04f});
}

// A magenta monster truck on a black frame, yellow side stripes, a roof light bar and stacks.
void monstertruck(MeshKit& k) {
    const Color paint = hex(0xF0287E), stripe = hex(0xFFD21F), frame = hex(0x1A1A1D);
    k.box({0, 1.3f, 0}, {1.4f, 0.3f, 3.6f}, frame, bevelled(0.05f, 0.3f));
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            // The chrome strut leans outwards and down from the frame to the corner, with the dark
            // arm below it. The wheels are a separate model, so the outer ends are chosen to suit
            // where those are placed.
            k.pipe({sx * 0.6f, 1.35f, sz * 1.2f}, {sx * 1.0f, 1.1f, sz * 1.55f}, 0.08f, kChrome);
            k.pipe({sx * 0.55f, 1.2f, sz * 0.6f}, {sx * 0.95f, 1.05f, sz * 1.45f}, 0.06f, frame);
        }
    Shape body;
    body.bevel = 0.12f;
    body.cell = 0.16f;
    body.paint = [=](Vec3 u) {
        if (std::fabs(u.x) > 0.999f && std::fabs(u.y + 0.05f) < 0.2f) return stripe;
        if (u.z > 0.999f && u.y < 0.2f && std::fabs(u.x) < 0.7f)
            return std::fmod(u.x + 1.0f, 0.2f) < 0.08f ? kChrome : kDark;
        return kNone;
    };
    k.box({0, 2.05f, 0}, {2.1f, 0.6f, 4.2f}, paint, body);
    Shape cabin;
    cabin.bevel = 0.1f;
    cabin.cell = 0.14f;
    cabin.topX = 0.88f;
    cabin.topZ = 0.75f;
    cabin.topShiftZ = -0.08f;
    cabin.paint = cabinWindows(paint);
    k.box({0, 2.7f, -0.2f}, {1.8f, 0.7f, 1.7f}, paint, cabin);
    k.box({0, 3.12f, 0.3f}, {1.4f, 0.1f, 0.14f}, frame, bevelled(0.02f, 0.3f));
    // Four lamps at -0.51, -0.17, 0.17 and 0.51, centred on the truck. Their lower edge at 3.1
    // dips into the light bar, which ends at 3.17.
    for (int i = 0; i < 4; ++i)
        k.lathe({-0.51f + 0.34f * i, 3.2f, 0.32f}, Vec3::forward(),
                {{-0.05f, 0}, {-0.05f, 0.1f}, {0.05f, 0.1f}, {0.06f, 0}},
                {frame, frame, kHeadLight, kHeadLight}, 12);
    // The stacks rise from 2.3, just under the body's top at 2.35, and stand clear behind the
    // cabin, whose back is at -1.05.
    for (float s : {-1.0f, 1.0f})
        k.pipe({s * 0.7f, 2.3f, -1.25f}, {s * 0.7f, 3.5f, -1.25f}, 0.07f, kChrome);
    headlights(k, 0.78f, 2.15f, 2.11f, 0.12f);
    taillights(k, 0.85f, 2.15f, -2.11f, {0.22f, 0.16f, 0.04f});
}

// A white rocket car: a red nose and fins, a glass bubble canopy and a big nozzle.
void rocketcar(MeshKit& k) {
    const Color paint = hex(0xF3F5F8), accent = hex(0xFF3D1F);
    Shape body;
    body.bevel = 0.12f;
    body.cell = 0.14f;
    body.paint = [=](Vec3 u) {
        if (u.y > 0.999f && std::fabs(u.x) < 0.25f) return accent;
        if (std::fabs(u.x) > 0.999f && u.y < -0.2f) return hex(0x3A3F48);
        return kNone;
    };
    k.box({0, 0.62f, -0.6f}, {1.6f, 0.4f, 2.6f}, paint, body);
    Shape nose;
    nose.bevel = 0.06f;
    nose.cell = 0.12f;
    nose.frontY = 0.35f;
    nose.frontX = 0.55f;
    nose.paint = [=](Vec3 u) {
        // Everything ahead of 0.45, a little over the front quarter, is red. Behind that only the
        // middle stripe is, at the same share of the width as on the body, so the stripe runs on
        // across the join.
        return u.z > 0.45f || (u.y > 0.999f && std::fabs(u.x) < 0.25f) ? accent : kNone;
    };
    k.box({0, 0.62f, 1.4f}, {1.5f, 0.4f, 1.5f}, paint, nose);
    Shape canopy;
    canopy.bevel = 0.16f;
    canopy.cell = 0.1f;
    canopy.topX = 0.6f;
    canopy.topZ = 0.55f;
    canopy.topShiftZ = -0.12f;
    // Glass covers the top as well, unlike cabinWindows(), and only a low painted rim remains at
    // the base.
    canopy.paint = [](Vec3 u) { return u.y > -0.6f ? kGlass : kNone; };
    k.box({0, 0.98f, -0.2f}, {0.9f, 0.36f, 1.4f}, paint, canopy);
    Shape fin;
    fin.bevel = 0.02f;
    fin.cell = 0.15f;
    fin.topZ = 0.45f;
    fin.topShiftZ = -0.25f;
    for (float s : {-1.0f, 1.0f}) k.box({s * 0.6f, 1.15f, -1.6f}, {0.06f, 0.7f, 0.9f}, accent, fin);
    // The axis points backwards, so offsets grow towards the rear. The profile runs out to the lip
    // at 0.38 and then returns inwards, which gives the nozzle a glowing inner wall, closed by the
    // last point at radius 0. The open first ring lies against the body's back face at -1.9.
    k.lathe({0, 0.66f, -1.9f}, -Vec3::forward(),
            {{0, 0.2f}, {0.2f, 0.24f}, {0.38f, 0.3f}, {0.36f, 0.22f}, {0.2f, 0.14f}, {0.2f, 0}},
            {kDark, kDark, kDark, hex(0xFF8A1A), hex(0xFF8A1A), hex(0xFFD060)}, 16);
    for (float s : {-1.0f, 1.0f})
        k.box({s * 0.82f, 0.66f, 0.2f}, {0.06f, 0.16f, 0.6f}, kDark, bevelled(0.02f, 0.2f));
    headlights(k, 0.4f, 0.6f, 1.98f, 0.07f, hex(0xBFE8FF));
    taillights(k, 0.55f, 0.75f, -1.91f, {0.25f, 0.08f, 0.04f});
}

// A yellow stunt plane with red trim: fuselage, cockpit, wings, tail, cowling and gear.
void stuntplane(MeshKit& k) {
    const Color paint = hex(0xFFC81F), trim = hex(0xE2262B), gear = hex(0x2B2D33);
    Shape fuselage;
    fuselage.bevel = 0.18f;
    fuselage.cell = 0.16f;
    fuselage.frontX = 0.85f;
    fuselage.paint = [=](Vec3 u) {
        if (std::fabs(u.x) > 0.999f && std::fabs(u.y) < 0.16f) return trim;  // cheat line
        return u.z < -0.75f && u.y > 0.0f ? trim : kNone;
    };
    k.box({0, 1.5f, 0.25f}, {0.95f, 1.0f, 3.9f}, paint, fuselage);
    // The tail cone: narrower and lower towards the back.
    Shape cone;
    cone.bevel = 0.12f;
    cone.cell = 0.16f;
    // The kit can only narrow the +z end of a box, so the tail cone is turned half round to bring
    // that end to the back. In its paint function +z therefore points to the tail. The 0.95 m
    // width shrinks to 0.38 m there.
    cone.rotation = Quat::euler(0, 180, 0);
    cone.frontY = 0.45f;
    cone.frontX = 0.4f;
    cone.paint = [=](Vec3 u) {
        return std::fabs(u.x) > 0.999f && u.y > -0.1f && u.y < 0.25f ? trim : kNone;
    };
    // The cone begins at -1.65 and the fuselage ends at -1.70, an overlap of 5 cm that covers the
    // seam.
    k.box({0, 1.62f, -2.3f}, {0.95f, 0.76f, 1.3f}, paint, cone);
    Shape canopy;
    canopy.bevel = 0.14f;
    canopy.cell = 0.1f;
    canopy.topX = 0.7f;
    canopy.topZ = 0.6f;
    canopy.topShiftZ = -0.1f;
    canopy.paint = [](Vec3 u) { return u.y > -0.5f ? kGlass : kNone; };
    k.box({0, 2.12f, 0.05f}, {0.75f, 0.34f, 1.1f}, paint, canopy);
    // Cowling and the spinner's backplate.
    k.lathe({0, 1.5f, 2.15f}, Vec3::forward(),
            {{0, 0.46f}, {0.22f, 0.46f}, {0.3f, 0.4f}, {0.3f, 0.2f}, {0.26f, 0}},
            {paint, trim, trim, kDark, kDark}, 18);
    for (float s : {-1.0f, 1.0f})
        k.pipe({s * 0.42f, 1.2f, 1.9f}, {s * 0.5f, 1.05f, 1.3f}, 0.045f, kChrome);
    Shape wing;
    wing.bevel = 0.06f;
    wing.cell = 0.12f;
    wing.paint = [=](Vec3 u) {
        // The outer 15% of each half, about 0.5 m of a 3.5 m half span, is the red wing tip. It
        // returns first, so nothing below touches the tips.
        if (std::fabs(u.x) > 0.85f) return trim;
        if (u.y > 0.999f && std::fabs(u.x) > 0.55f && std::fabs(u.x) < 0.75f) {
            // A roundel on each wing.
            const float dx = (std::fabs(u.x) - 0.65f) * 5.4f, dz = u.z * 1.0f;
            // One unit of u.x is 3.5 m but one of u.z only 0.65 m. The factor 5.4, about 3.5 /
            // 0.65, brings both to half chords so that the marking is not stretched along the
            // wing. At x 0.7 and z 0, dx is 0.27, inside the red centre.
            const float r = std::sqrt(dx * dx + dz * dz);
            // The smaller radius goes first; the white test alone would also cover the red centre.
            if (r < 0.35f) return trim;
            if (r < 0.7f) return Color::white();
        }
        return kNone;
    };
    k.box({0, 1.22f, 0.45f}, {7.0f, 0.14f, 1.3f}, paint, wing);
    Shape fin;
    fin.bevel = 0.03f;
    fin.cell = 0.15f;
    fin.topZ = 0.55f;
    fin.topShiftZ = -0.2f;
    fin.paint = [=](Vec3 u) { return u.y > 0.3f ? trim : kNone; };
    k.box({0, 2.35f, -2.55f}, {0.1f, 1.0f, 0.85f}, paint, fin);
    // Landing gear: struts and spats over the wheels.
    for (float s : {-1.0f, 1.0f})
        for (float z : {1.6f, -1.45f}) {
            k.pipe({s * 0.38f, 1.05f, z}, {s * 0.85f, 0.6f, z}, 0.05f, gear);
            // The spat shares its x and z with the strut's lower end, so both must move together,
            // along with wherever the separate wheel is placed.
            k.box({s * 0.85f, 0.68f, z}, {0.3f, 0.3f, 0.95f}, paint,
                  tapered(0.12f, 0.12f, 1.0f, 0.7f));
        }
    taillights(k, 3.45f, 1.22f, 0.45f, {0.06f, 0.06f, 0.3f});
}

// Three bladed propeller with a spinner, turning about z.
void propeller(MeshKit& k) {
    const Color blade = hex(0x2A2A2E), tip = hex(0xFFC81F);
    k.lathe({0, 0, 0}, Vec3::forward(), {{0, 0.24f}, {0.15f, 0.22f}, {0.3f, 0.13f}, {0.4f, 0}},
            {hex(0xE2262B)}, 16);
    for (int i = 0; i < 3; ++i) {
        Shape s;
        s.bevel = 0.02f;
        s.cell = 0.2f;
        s.topX = 0.7f;  // narrower towards the tip
        // The right-hand turn applies first: the blade is pitched 18 degrees about its own length,
        // then swung to its place round the hub. The other way round, all blades would turn about
        // the model's vertical axis and two of them would leave the propeller's plane.
        s.rotation = Quat::angleAxis(120.0f * i, Vec3::forward()) * Quat::angleAxis(18, Vec3::up());
        s.paint = [=](Vec3 u) { return u.y > 0.8f ? tip : kNone; };
        // The centre is turned with the blade, 0.85 m out from the axis. The 1.3 m blade thus
        // spans 0.2 to 1.5 m, and its root is hidden in the spinner, whose radius is about 0.23 m
        // at this depth.
        k.box(s.rotation * Vec3{0, 0.85f, 0} + Vec3{0, 0, 0.08f}, {0.2f, 1.3f, 0.04f}, blade, s);
    }
}

// ---- loose parts ---------------------------------------------------------------------------

void plate(MeshKit& k, Vec3 size, Color c, float bevel, Color edge = kNone) {
    Shape s;
    s.bevel = bevel;
    s.cell = 0.15f;
    // Without an edge colour no paint function is set and the whole plate takes c. With one, the
    // outer tenth of each half is coloured: 8 cm at each end of the 1.6 m spoiler.
    if (edge.a > 0) s.paint = [=](Vec3 u) { return std::fabs(u.x) > 0.9f ? edge : kNone; };
    k.box({0, 0, 0}, size, c, s);
}

// ---- rival and traffic (wheels in the mesh, origin on the ground) --------------------------

void streetCar(MeshKit& k, Vec3 size, float cabinFrom, float cabinTo, float cabinHeight,
               Color paint, Color roof, float wheelRadius) {
    Shape body;
    body.bevel = 0.09f;
    body.cell = 0.3f;
    body.paint = [=](Vec3 u) {
        if (u.z > 0.999f && u.y < 0.1f && std::fabs(u.x) < 0.6f) return kDark;
        return kNone;
    };
    // The body's underside hangs at 80% of the wheel radius, since the model's origin is on the
    // ground. The sedan's 0.34 m wheels put it at 0.272 m.
    const float y0 = wheelRadius * 0.8f;
    k.box({0, y0 + size.y * 0.5f, 0}, size, paint, body);
    Shape cabin;
    cabin.bevel = 0.08f;
    cabin.cell = 0.25f;
    cabin.topX = 0.86f;
    cabin.topZ = 0.8f;
    cabin.paint = cabinWindows(roof, 0.14f, -0.3f);
    const float len = cabinTo - cabinFrom;
    // The cabin is lowered by 2 cm into the body so that no slit shows between them. It spans
    // cabinFrom to cabinTo along z: the sedan's -1.3 and 0.7 give a 2 m cabin centred at -0.3.
    k.box({0, y0 + size.y + cabinHeight * 0.5f - 0.02f, (cabinFrom + cabinTo) * 0.5f},
          {size.x * 0.9f, cabinHeight, len}, paint, cabin);
    // Where the car is drawn coarse its wheels are a few pixels across: no spokes.
    const bool coarse = k.detail() == MeshKit::Detail::Medium || k.detail() == MeshKit::Detail::Far;
    const int spokes = coarse ? 0 : 5;
    // Each wheel's centre is 8 cm inside the body's side and its half width is 13 cm, so it stands
    // out by 5 cm. Lengthwise it sits 1.5 radii in from the bumper: 1.59 m from the middle of the
    // sedan.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            k.wheel({sx * (size.x * 0.5f - 0.08f), wheelRadius,
                     sz * (size.z * 0.5f - wheelRadius * 1.5f)},
                    wheelRadius, 0.26f, kRubber, kChrome, spokes);
    headlights(k, size.x * 0.33f, y0 + size.y * 0.6f, size.z * 0.5f + 0.01f, 0.09f);
    taillights(k, size.x * 0.38f, y0 + size.y * 0.65f, -size.z * 0.5f - 0.01f,
               {0.22f, 0.1f, 0.04f});
}

// One entry of the table: the path without the common prefix, and the function that adds its parts
// to a kit. build() calls that function for several detail levels in a row, so it must depend on
// nothing but the kit. lodScale multiplies the pixel limits, so a wheel's 0.75 turns 60 and 20
// into 45 and 15.
struct Model {
    const char* path;
    std::function<void(MeshKit&)> build;
    // Wheels keep their spokes and treads down to a smaller size than a body its trim: close
    // up in the garage they show.
    float lodScale = 1.0f;
};

// Made once, on the first call, and never changed afterwards, so find() may hand out pointers into
// it.
const std::vector<Model>& models() {
    static const std::vector<Model> all = [] {
        std::vector<Model> m;
        // These two helpers return build functions that hold copies of their arguments, since the
        // table calls them long after this block has ended.
        auto wheel = [](float r, float w, Color rim, int spokes) {
            return [=](MeshKit& k) { k.wheel({0, 0, 0}, r, w, kRubber, rim, spokes); };
        };
        auto part = [](Vec3 size, Color c, float bevel, Color edge = kNone) {
            return [=](MeshKit& k) { plate(k, size, c, bevel, edge); };
        };
        m.push_back({"Rustbucket/Shell", rustbucket});
        m.push_back({"Rustbucket/Wheel", wheel(0.42f, 0.32f, hex(0xE8E4DA), 6), 0.75f});
        m.push_back({"Rustbucket/Bumper", part({1.9f, 0.18f, 0.16f}, kChrome, 0.06f)});
        m.push_back({"Rustbucket/Hood", part({1.6f, 0.06f, 1.2f}, hex(0x22B8A8), 0.03f)});
        m.push_back({"Hotrod/Shell", hotrod});
        m.push_back({"Hotrod/WheelFront", wheel(0.34f, 0.4f, kChrome, 8), 0.75f});
        m.push_back({"Hotrod/WheelRear", wheel(0.46f, 0.4f, kChrome, 8), 0.75f});
        m.push_back({"Hotrod/Bumper", part({1.3f, 0.14f, 0.14f}, kChrome, 0.06f)});
        m.push_back(
            {"Hotrod/Spoiler", [](MeshKit& k) {
                 plate(k, {1.6f, 0.06f, 0.45f}, hex(0x2F6BFF), 0.025f, hex(0xFFC21A));
                 // It stands on the tub on two struts, and breaks off with them.
                 for (float s : {-1.0f, 1.0f})
                     k.pipe({s * 0.5f, -0.02f, 0.05f}, {s * 0.5f, -0.45f, 0.1f}, 0.035f, kChrome);
             }});
        m.push_back({"Dunebuggy/Shell", dunebuggy});
        m.push_back({"Dunebuggy/Wheel", wheel(0.45f, 0.42f, hex(0xFF8A1A), 5), 0.75f});
        m.push_back({"Dunebuggy/Bumper", [](MeshKit& k) {
                         k.pipe({-0.7f, 0, 0}, {0.7f, 0, 0}, 0.06f, hex(0x1C1D20));
                     }});
        m.push_back(
            {"Dunebuggy/RearWing", part({1.4f, 0.05f, 0.5f}, hex(0x1C1D20), 0.02f, hex(0x86D81A))});
        m.push_back({"Monstertruck/Shell", monstertruck});
        m.push_back({"Monstertruck/Wheel", wheel(0.85f, 0.7f, hex(0xFFD21F), 6), 0.75f});
        m.push_back({"Monstertruck/Bumper", part({2.0f, 0.3f, 0.25f}, kChrome, 0.08f)});
        m.push_back({"Monstertruck/Tailgate",
                     part({1.9f, 0.55f, 0.08f}, hex(0xF0287E), 0.03f, hex(0xFFD21F))});
        m.push_back({"Rocketcar/Shell", rocketcar});
        m.push_back({"Rocketcar/Wheel", wheel(0.38f, 0.36f, hex(0x2A2C31), 3), 0.75f});
        m.push_back({"Rocketcar/Bumper", part({1.3f, 0.1f, 0.12f}, hex(0xFF3D1F), 0.04f)});
        m.push_back(
            {"Rocketcar/Wing", part({1.5f, 0.05f, 0.4f}, hex(0xFF3D1F), 0.02f, hex(0xF3F5F8))});
        m.push_back({"Stuntplane/Shell", stuntplane});
        m.push_back({"Stuntplane/Propeller", propeller});
        m.push_back({"Stuntplane/Wheel", wheel(0.38f, 0.24f, hex(0xE2262B), 5), 0.75f});
        m.push_back({"Stuntplane/Stabiliser",
                     part({2.5f, 0.1f, 0.75f}, hex(0xFFC81F), 0.04f, hex(0xE2262B))});
        m.push_back({"Stuntplane/Rudder", part({0.08f, 0.7f, 0.45f}, hex(0xE2262B), 0.02f)});
        m.push_back({"Rival/Body", [](MeshKit& k) {
                         streetCar(k, {1.8f, 0.55f, 4.3f}, -1.2f, 0.6f, 0.5f, hex(0x14C27A),
                                   hex(0x111111), 0.36f);
                         k.box({0, 1.35f, -1.95f}, {1.6f, 0.06f, 0.4f}, hex(0x111111),
                               bevelled(0.02f, 0.4f));
                     }});
        // Traffic is painted by its material: white vertex colour takes the material's.
        m.push_back({"Traffic/Sedan", [](MeshKit& k) {
                         streetCar(k, {1.8f, 0.6f, 4.2f}, -1.3f, 0.7f, 0.6f, Color::white(),
                                   Color::white(), 0.34f);
                     }});
        m.push_back({"Traffic/Van", [](MeshKit& k) {
                         streetCar(k, {2.0f, 0.9f, 4.8f}, -2.3f, 1.7f, 0.9f, Color::white(),
                                   Color::white(), 0.38f);
                     }});
        // The cabin runs from -4.9 to 4.7 on a body from -5 to 5, so it forms the bus's whole
        // upper half. The roof ends at 0.4 + 1.2 + 1.3 - 0.02 = 2.88 m.
        m.push_back({"Traffic/Bus", [](MeshKit& k) {
                         streetCar(k, {2.5f, 1.2f, 10.0f}, -4.9f, 4.7f, 1.3f, Color::white(),
                                   Color::white(), 0.5f);
                     }});
        return m;
    }();
    return all;
}

constexpr const char* kPrefix = "Meshes/Vehicles/";
// Bounding-sphere radii on screen, in pixels, under which the coarser levels are drawn: the
// player's own vehicle behind the camera stays well above the first.
constexpr float kMediumPixels = 60.0f;
constexpr float kFarPixels = 20.0f;

const Model* find(std::string_view path) {
    // substr() clamps its length, so a path shorter than the prefix just compares unequal. Past
    // this line the path is at least as long as the prefix, which the next substr() needs in order
    // not to throw.
    if (path.substr(0, std::string_view(kPrefix).size()) != kPrefix) return nullptr;
    const std::string_view name = path.substr(std::string_view(kPrefix).size());
    for (const Model& m : models())
        if (name == m.path) return &m;
    return nullptr;
}

}  // namespace

std::shared_ptr<render::Mesh> build(std::string_view path) {
    const Model* model = find(path);
    if (!model) return nullptr;
    const Model& m = *model;
    // Each level gets a fresh kit, as finish() is called on what one run of the build function has
    // gathered.
    auto level = [&](MeshKit::Detail d) {
        MeshKit k(d);
        m.build(k);
        return k.finish();
    };
    auto full = level(MeshKit::Detail::Full);
    auto exact = level(MeshKit::Detail::Exact);
    auto medium = level(MeshKit::Detail::Medium);
    auto far = level(MeshKit::Detail::Far);
    // A coarse level only where it saves a good share of the vertices of the finer one.
    auto saves = [](const render::Mesh& coarse, const render::Mesh& fine) {
        // Small parts are left out at the coarse levels, so a level can end up empty and must not
        // replace a visible one. Otherwise it needs under two thirds of the finer one's vertices:
        // against 900, 599 passes and 600 does not.
        return !coarse.triangles().empty() && coarse.vertexCount() * 3 < fine.vertexCount() * 2;
    };
    // The last mesh of the chain so far; the next level kept is compared with it and attached to
    // it.
    render::Mesh* finest = full.get();
    // Undented the model draws as its exact version at every size; a dent is made on a copy of
    // the full one, which has no coarse versions.
    if (exact->vertexCount() < full->vertexCount()) {
        // No size on screen exceeds an infinite limit, so the exact mesh stands in for the full
        // one at every distance. When it saves no vertices, the full mesh stays at the head and
        // takes the coarse levels itself.
        full->setLod(exact, INFINITY);
        finest = exact.get();
    }
    if (saves(*medium, *finest)) {
        finest->setLod(medium, kMediumPixels * m.lodScale);
        finest = medium.get();
    }
    // If the medium level was dropped, this compares with the exact or full mesh and hangs the far
    // one there, so a gap in the chain does no harm.
    if (saves(*far, *finest)) finest->setLod(far, kFarPixels * m.lodScale);
    return full;
}

std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const Model& m : models()) out.push_back(std::string(kPrefix) + m.path);
    return out;
}

void registerLoader() {
    // Both branches give null for an unknown path, so whether a name exists does not depend on
    // anyone watching. Without an engine instance, as in a tool, the real model is built.
    assets::addLoader("vehicle.meshes", [](const std::string& path) -> std::shared_ptr<Asset> {
        // Only drawing reads a vehicle's geometry (dents are skipped too), so a run nobody
        // watches gets an empty mesh under the name: building every model at four levels of
        // detail was a third of its start.
        if (const Engine* e = Engine::instance(); e && e->unwatched())
            return find(path) ? std::make_shared<render::Mesh>() : nullptr;
        return build(path);
    });
}

}  // namespace wf::vehicle_meshes
