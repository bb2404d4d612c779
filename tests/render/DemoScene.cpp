/*
 * Builds a scene from a seed: fog and sky, a camera, a sun, ground with road and ramp, then stacks
 * of props until the mesh count is reached, and last four particle effects that split one budget.
 * Small helpers create the objects and hand them shared meshes and materials. The order of the
 * random draws matters, because the props take them from one sequence: an added or dropped draw
 * moves whatever is placed after it.
 */
#include "DemoScene.h"

#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilders.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"

namespace wf::render::demo {
namespace {

// Linear congruential generator that relies on the unsigned state wrapping on overflow. Dropping
// the low 8 bits of a 32-bit state leaves 24, which a float holds exactly, so the result is at
// least 0 and always below 1, and a cast of next() * 3 gives 0 to 2.
struct Lcg {
    unsigned s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
};

std::shared_ptr<Material> mat(Color c, float spec = 0.25f) {
    auto m = std::make_shared<Material>(c);
    m->specular = spec;
    return m;
}

// The mesh and material are held by shared pointer, so objects placed with the same ones share
// them, and a later change to either shows on all of those.
MeshRenderer* place(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m,
                    Vec3 pos, Vec3 euler = {}, Vec3 scl = Vec3::one()) {
    GameObject* go = GameObject::create(name);
    go->transform().setPosition(pos);
    go->transform().setEulerAngles(euler);
    go->transform().setLocalScale(scl);
    auto* r = go->addComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->material = std::move(m);
    return r;
}

// The object stays inactive while it is configured, so the system does not start with default
// values. The rate is computed from startLifetime after setup has run, so a rateOverTime set in
// setup is overwritten. For 90 particles with lives of 0.8 to 1.6 s the rate is 90 / 1.2 = 75 per
// second.
ParticleSystem* effect(const char* name, Vec3 pos, Vec3 euler, int count,
                       const std::function<void(ParticleSystem&)>& setup) {
    GameObject* go = GameObject::create(name);
    go->setActive(false);
    go->transform().setPosition(pos);
    go->transform().setEulerAngles(euler);
    auto* ps = go->addComponent<ParticleSystem>();
    ps->maxParticles = count;
    ps->simulationSpace = SimulationSpace::World;
    setup(*ps);
    // Rate so that the pool stays about full: count / mean lifetime.
    float life = (ps->startLifetime.x + ps->startLifetime.y) * 0.5f;
    ps->rateOverTime = count / std::max(life, 0.05f);
    go->setActive(true);
    return ps;
}

}  // namespace

void build(const DemoSceneOptions& o) {
    Lcg rng{o.seed};
    RenderSettings::setAmbientSkyColor(Color(0.46f, 0.52f, 0.62f));
    RenderSettings::setSkyZenithColor(Color(0.22f, 0.45f, 0.85f));
    FogSettings fog;
    fog.color = Color(0.75f, 0.84f, 0.95f);
    fog.start = 80;
    fog.end = 380;
    RenderSettings::setFog(fog);

    GameObject* camGo = GameObject::create("Main Camera");
    camGo->setTag("MainCamera");
    auto* cam = camGo->addComponent<Camera>();
    cam->fieldOfView = 55;
    cam->farClipPlane = 600;
    // Same colour as the fog, so that what fades out in the distance matches the backdrop; change
    // both together.
    cam->backgroundColor = Color(0.75f, 0.84f, 0.95f);
    camGo->transform().setPosition({-9, 9, -16});
    // Aims from the current position, so it has to follow setPosition.
    camGo->transform().lookAt({2, 1.5f, 14});

    GameObject* sun = GameObject::create("Sun");
    sun->transform().setEulerAngles({50, -35, 0});
    auto* light = sun->addComponent<Light>();
    light->intensity = 0.95f;
    light->color = Color(1.0f, 0.95f, 0.86f);

    auto box = meshes::box();
    auto barrel = meshes::cylinder(0.5f, 1.0f, 14);
    auto ball = meshes::sphere(0.5f, 8, 14);
    auto ramp = meshes::wedge({6, 3, 12});
    const Color palette[] = {Color::hex(0xE84A3F), Color::hex(0xF2A93B), Color::hex(0x3FA7E8),
                             Color::hex(0x58C26B), Color::hex(0xF4F1E8), Color::hex(0x8E6CD9)};
    std::vector<std::shared_ptr<Material>> mats;
    for (Color c : palette) mats.push_back(mat(c));
    auto asphalt = mat(Color::hex(0x5A5D63), 0.08f);
    auto grass = mat(Color::hex(0x6A9F58), 0.05f);
    auto rampMat = mat(Color::hex(0xFFC857), 0.3f);
    auto stripe = mat(Color::hex(0xF4F1E8), 0.1f);

    int made = 0;
    auto count = [&](MeshRenderer*) { ++made; };
    // Flat ground receives shadows but casting them would only cost fill.
    auto flat = [&](MeshRenderer* r) {
        r->castShadows = false;
        count(r);
    };
    flat(place("Ground", meshes::plane(800, 800, 1), grass, {0, 0, 200}));
    flat(place("Road", meshes::box({10, 0.1f, 500}), asphalt, {0, 0.05f, 220}));
    count(place("Ramp", ramp, rampMat, {0, 0.1f, 2}));
    // Ground, Road and Ramp are placed whatever the limit, so a meshObjects below 3 still gives
    // three objects; from here on the loops check the count.
    for (int i = 0; i < 40 && made < o.meshObjects; ++i)
        flat(place("Stripe", box, stripe, {0, 0.11f, 20.0f + i * 12}, {}, {0.3f, 0.02f, 4}));

    // Obstacle stacks along the road, then scenery on both sides until the count is reached.
    int stack = 0;
    // Each pass places at least two objects or reaches the limit, so the loop ends. With the
    // default of 600, 43 are already placed and the stacks supply the other 557.
    while (made < o.meshObjects) {
        float z = 18 + stack * 9.0f;
        bool roadside = stack % 3 != 0;
        // Two of three stacks start 8 to 38 units to either side; every third sits on the road,
        // within 3 units of its middle.
        float x = roadside ? (rng.next() < 0.5f ? -1 : 1) * (8 + rng.next() * 30)
                           : (rng.next() - 0.5f) * 6;
        int kind = static_cast<int>(rng.next() * 3);
        int h = 1 + static_cast<int>(rng.next() * 4);
        for (int k = 0; k < h * 2 && made < o.meshObjects; ++k) {
            const auto& m = mats[static_cast<size_t>(rng.next() * mats.size()) % mats.size()];
            // Two columns, filled row by row: k = 5 goes to column 1, row 2, which is x + 1.05 and
            // y = 2.5. The random part shifts each prop by up to 0.1 in z.
            Vec3 p{x + (k % 2) * 1.05f, 0.5f + (k / 2) * 1.0f, z + (rng.next() - 0.5f) * 0.2f};
            if (kind == 0)
                count(place("Crate", box, m, p, {0, rng.next() * 20 - 10, 0}));
            else if (kind == 1)
                count(place("Barrel", barrel, m, p));
            else
                count(place("Ball", ball, m, p));
        }
        ++stack;
    }

    // Effects sharing the particle budget.
    int budget = std::max(0, o.particles);
    auto additive = std::make_shared<Material>(Color(1, 1, 1, 1));
    additive->blend = BlendMode::Additive;
    effect("Dust", {1.5f, 0.2f, 6}, {-90, 0, 0}, budget * 3 / 10, [](ParticleSystem& p) {
        p.shape = ParticleShape::Cone;
        p.shapeAngle = 35;
        p.shapeRadius = 0.6f;
        p.startSpeed = {0.8f, 2.0f};
        p.startSize = {0.5f, 1.1f};
        p.startLifetime = {0.8f, 1.6f};
        p.startColor = Color(0.82f, 0.74f, 0.6f, 0.7f);
        p.colorOverLifetime = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 1, 1, 0)}};
        p.sizeOverLifetime = {{0, 0.6f}, {1, 1.6f}};
        p.drag = 0.8f;
    });
    effect("Smoke", {4, 1.2f, 22}, {-90, 0, 0}, budget * 3 / 10, [](ParticleSystem& p) {
        p.shape = ParticleShape::Cone;
        p.shapeAngle = 12;
        p.startSpeed = {1.5f, 2.5f};
        p.startSize = {1.0f, 1.8f};
        p.startLifetime = {1.5f, 2.5f};
        p.startColor = Color(0.3f, 0.3f, 0.32f, 0.6f);
        p.colorOverLifetime = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 1, 1, 0)}};
        p.sizeOverLifetime = {{0, 0.7f}, {1, 2.2f}};
    });
    auto* fire = effect("Fire", {4, 0.6f, 22}, {-90, 0, 0}, budget * 3 / 10, [](ParticleSystem& p) {
        p.shape = ParticleShape::Cone;
        p.shapeAngle = 15;
        p.shapeRadius = 0.5f;
        p.startSpeed = {1.5f, 3.0f};
        p.startSize = {0.6f, 1.1f};
        p.startLifetime = {0.4f, 0.8f};
        p.colorOverLifetime = {{0, Color(1, 0.9f, 0.5f, 1)},
                               {0.5f, Color(1, 0.45f, 0.1f, 0.8f)},
                               {1, Color(0.6f, 0.1f, 0.05f, 0)}};
        p.sizeOverLifetime = {{0, 1}, {1, 0.3f}};
    });
    fire->material = additive;
    // Takes what the three rounded-down shares leave, so the four pools add up to the budget: 25
    // gives 7 + 7 + 7 and 4 here.
    auto* sparks = effect("Sparks", {-1.5f, 0.6f, 8}, {-60, 20, 0}, budget - 3 * (budget * 3 / 10),
                          [](ParticleSystem& p) {
                              p.shape = ParticleShape::Cone;
                              p.shapeAngle = 40;
                              p.startSpeed = {5, 9};
                              p.startSize = {0.06f, 0.12f};
                              p.startLifetime = {0.3f, 0.7f};
                              p.gravityModifier = 1;
                              p.renderMode = ParticleRenderMode::Stretched;
                              p.lengthScale = 0.05f;
                              p.startColor = Color(1, 0.8f, 0.4f, 1);
                          });
    sparks->material = additive;
}

}  // namespace wf::render::demo
