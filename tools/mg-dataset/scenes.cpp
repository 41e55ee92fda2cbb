// scenes.cpp - one composer per scene. Positions are in engine axes (y up,
// z away from the viewer); frames run at about 30 per second of show.
#include "scenes.h"

#include <cmath>
#include <string>

#include "output.h"
#include "scene_build.h"
#include "scene_textures.h"

namespace {

constexpr float kPiF = 3.14159265358979f;
float radians(float degrees) { return degrees * kPiF / 180; }

// Keys every (f1 - f0) / steps frames around a circle about the y axis.
std::vector<VKey> orbit(vec3 centre, float radius, float height, float from_deg, float to_deg, int f0, int f1,
                        int steps) {
    std::vector<VKey> keys;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        const float a = radians(from_deg + (to_deg - from_deg) * t);
        keys.push_back({f0 + (f1 - f0) * i / steps,
                        {centre.x + radius * trig_sin(a), centre.y + height, centre.z - radius * trig_cos(a)}});
    }
    return keys;
}

// A steady turn of total radians about axis, in steps of at most 90 degrees.
std::vector<RKey> spin(vec3 axis, float total, int f0, int f1) {
    const int steps = std::max(1, int(std::ceil(std::fabs(total) / radians(90))));
    std::vector<RKey> keys = {{f0, axis, 0}};
    for (int i = 1; i <= steps; ++i) keys.push_back({f0 + (f1 - f0) * i / steps, axis, total / float(steps)});
    return keys;
}


std::string tex(const char* picture) { return std::string("texture = \"") + picture + "\";"; }
std::string env(const char* picture) { return std::string("envmap = \"") + picture + "\";"; }

// ------------------------------------------------------------------ scene 1
// A great ring turning slowly, its skin the picture the tunnel draws into;
// a marble core inside it catches the light.
void scene1(Output* out) {
    SceneBuild b(1100);
    const int efx = b.material("EFX", tex("efx.jpg") + "lightmixtype = \"ADD\";");
    const int core = b.material("CORE", tex("marble.jpg") + env("chrome.jpg") + "mapsmixtype = \"ADD\";");
    // The ring stands facing the viewer and turns about its own axis, so
    // the picture slides round it; it rocks a little as it goes.
    Mesh ring_mesh = torus(70, 34, 96, 40, efx);
    transform(&ring_mesh, rotation({1, 0, 0}, kPiF / 2));
    QZ_Object3D* ring = b.object("Ring", ring_mesh);
    set_track(&ring->pos_track, {{0, {0, 0, 0}}});
    std::vector<RKey> turn = {{0, {0, 0, 1}, 0}};
    for (int k = 1; k <= 6; ++k)
        turn.push_back({k * 1099 / 6, {k % 2 ? 0.25f : -0.25f, k % 3 ? 0.2f : -0.2f, 1}, radians(-60)});
    set_track(&ring->rot_track, turn);
    Mesh ball = sphere(26, 28, 40, core);
    displace(&ball, {0, 0, 0}, [](vec3 p) { return 2.5f * trig_sin(p.x * 0.4f) * trig_sin(p.y * 0.4f) * trig_sin(p.z * 0.4f); });
    QZ_Object3D* ball_object = b.object("Core", ball);
    set_track(&ball_object->pos_track, {{0, {0, 0, 0}}});
    set_track(&ball_object->rot_track, spin({0.3f, 1, 0.2f}, radians(-540), 0, 1099));
    b.omni("Key", {0.4f, 0.35f, 0.3f}, {-200, 250, -250});
    b.omni("Fill", {0.1f, 0.15f, 0.25f}, {250, -100, -100});
    struct camera* c = b.camera("Eye", 63);
    set_track(&c->pos_track, orbit({0, 0, 0}, 250, 60, -30, 40, 0, 1099, 4));
    c->pos_track.keys[0].ease_from = 1;
    c->pos_track.keys[4].ease_to = 1;
    set_track(&c->target_track, {{0, {0, 0, 0}}});
    b.write(out, "SCENA1", SceneFormat::file_3ds);
}

// ------------------------------------------------------------------ scene 2
// Chrome and gold pieces flying out of the tunnel past the viewer; white
// shards between them. Unlit: the tunnel is the light.
void scene2(Output* out) {
    SceneBuild b(440);
    const int chrome = b.material("CHROME", env("chrome.jpg"));
    // Gold less the blue of the glass map: copper.
    const int gold = b.material("COPPER", tex("gold.jpg") + env("glass.jpg") + "mapsmixtype = \"TEXSUBENV\";");
    struct Piece {
        const char* name;
        Mesh mesh;
        vec3 from, to;
        vec3 axis;
    };
    Mesh gear = prism(gear_outline(18, 5, 14), 8, gold, gold);
    Mesh ring = torus(20, 5, 32, 12, chrome);
    Mesh ball = sphere(14, 12, 20, chrome);
    displace(&ball, {0, 0, 0}, [](vec3 p) { return 3 * std::fabs(trig_sin(p.y * 0.5f)); });
    Mesh shard = prism({{0, 12}, {4, 0}, {0, -12}, {-4, 0}}, 2, -1, -1);
    const Piece pieces[] = {
        {"Ring1", ring, {-40, 20, 700}, {-90, 40, -20}, {1, 0.3f, 0}},
        {"Gear1", gear, {50, -10, 700}, {120, -40, -20}, {0.2f, 0.4f, 1}},
        {"Ball1", ball, {0, 35, 700}, {10, 110, -20}, {0, 1, 0.2f}},
        {"Shard1", shard, {-20, -30, 700}, {-100, -90, -20}, {0, 0, 1}},
        {"Ring2", ring, {35, 30, 700}, {110, 70, -20}, {0.5f, 0, 1}},
        {"Gear2", gear, {-45, -20, 700}, {-120, -60, -20}, {1, 1, 0}},
        {"Shard2", shard, {25, -35, 700}, {70, -110, -20}, {1, 0, 0.3f}},
        {"Ring3", ring, {-10, -5, 700}, {-30, -100, -20}, {0.3f, 1, 0}},
        {"Ball2", ball, {30, -25, 700}, {120, -20, -20}, {1, 0, 0}},
        {"Gear3", gear, {-30, 30, 700}, {-60, 110, -20}, {0, 1, 1}},
    };
    // Each piece comes out of the depth, tumbles past at mid distance and
    // leaves by the side of the screen; a new one every 24 frames.
    int start = 0;
    for (const Piece& p : pieces) {
        QZ_Object3D* o = b.object(p.name, p.mesh);
        const vec3 mid = {p.from.x * 1.3f, p.from.y * 1.2f, 190};
        const vec3 near = {p.from.x * 0.9f, p.from.y * 0.8f, 95};
        const vec3 away = {p.to.x * 1.3f, p.to.y * 1.3f, 60};
        // Out of sight until its start: far beyond the end of the tunnel.
        set_track(&o->pos_track, {{0, {p.from.x, p.from.y, 4000}},
                                  {start, {p.from.x, p.from.y, 1200}},
                                  {start + 90, mid, 0, 0, 0, 1, 0},
                                  {start + 170, near},
                                  {start + 210, away, 0, 0, 0, 1, 0}});
        set_track(&o->rot_track, spin(p.axis, radians(720), start, start + 210));
        start += 24;
    }
    // A great chrome ring the whole scene long, the tunnel's mouth seen
    // through it.
    Mesh portal = torus(90, 7, 64, 12, chrome);
    transform(&portal, rotation({1, 0, 0}, kPiF / 2));
    QZ_Object3D* halo = b.object("Portal", portal);
    set_track(&halo->pos_track, {{0, {0, 0, 420}}, {220, {15, -10, 380}, 0.3f}, {439, {0, 5, 420}}});
    set_track(&halo->rot_track, {{0, {0, 1, 0}, radians(-20)}, {220, {0, 1, 0}, radians(40), 0, 0, 0, 1, 1},
                                 {439, {0, 1, 0}, radians(-40), 0, 0, 0, 1, 0}});
    struct camera* c = b.camera("Eye", 63, {0, 0, -10}, {0, 0, 200});
    set_track(&c->pos_track, {{0, {0, 0, -10}}});
    set_track(&c->target_track, {{0, {0, 0, 200}}});
    set_track(&c->roll_track, {{0, 0}, {220, 12, 0.5f}, {439, -8}});
    b.write(out, "SCENA2", SceneFormat::file_3ds);
}

// ------------------------------------------------------------------ scene 3
// Glass crystals drifting over the water, half see-through, bobbing on
// keys with tension, continuity and bias; a cluster turns about a dummy.
void scene3(Output* out) {
    SceneBuild b(580);
    const int glass = b.material("GLASS", env("glass.jpg") + "trasparency = \"BLEND50\";");
    const int amber = b.material("AMBER", tex("gold.jpg") + "trasparency = \"60\";");
    const int ice = b.material("ICE", tex("marble.jpg") + "trasparency = \"90\"; lightmixtype = \"ADD\";");
    auto crystal = [](float r, float h, int sides, int material) {
        return lathe({{0, -h}, {r, -h * 0.2f}, {r, h * 0.3f}, {0, h}}, sides, 1, material);
    };
    QZ_Object3D* cluster = b.dummy("Cluster", {0, 0, 0});
    set_track(&cluster->rot_track, spin({0, 1, 0}, radians(200), 0, 579));
    struct Float {
        const char* name;
        Mesh mesh;
        vec3 at;
    };
    const Float floats[] = {
        {"Big", crystal(22, 50, 6, glass), {0, 0, 0}},
        {"Left", crystal(12, 26, 5, amber), {-75, -10, 20}},
        {"Right", crystal(14, 30, 6, ice), {80, 5, -10}},
        {"Back", sphere(16, 12, 18, glass), {10, 20, 90}},
        {"Front", crystal(9, 20, 4, amber), {-30, -25, -70}},
        {"Halo", torus(40, 3, 40, 8, ice), {0, 55, 0}},
    };
    int phase = 0;
    for (const Float& f : floats) {
        QZ_Object3D* o = b.object(f.name, f.mesh, f.at, "Cluster");
        std::vector<VKey> bob;
        for (int k = 0; k <= 6; ++k) {
            const float dy = (k % 2 ? 9.0f : -9.0f) * (phase % 2 ? 1 : -1);
            bob.push_back({k * 579 / 6, {f.at.x, f.at.y + dy, f.at.z}, 0.3f, -0.2f, 0.4f});
        }
        set_track(&o->pos_track, bob);
        set_track(&o->rot_track, spin({0.2f * float(phase), 1, 0.1f}, radians(phase % 2 ? 120.0f : -150.0f), 0, 579));
        ++phase;
    }
    // A ring of small shards turning the other way round the cluster.
    QZ_Object3D* shards = b.dummy("Shards", {0, 0, 0});
    set_track(&shards->rot_track, spin({0, 1, 0}, radians(-260), 0, 579));
    for (int i = 0; i < 8; ++i) {
        const float a = 2 * kPiF * float(i) / 8;
        char name[16];
        std::snprintf(name, sizeof name, "Shard%d", i);
        QZ_Object3D* o = b.object(name, crystal(5, 12, 4, i % 2 ? glass : ice),
                                  {120 * trig_cos(a), -30 + 12 * float(i % 3), 120 * trig_sin(a)}, "Shards");
        set_track(&o->rot_track, spin({1, 0.5f, 0}, radians(i % 2 ? 300.0f : -300.0f), 0, 579));
    }
    b.omni("Sky", {0.9f, 0.95f, 1.0f}, {-100, 300, -200});
    struct camera* c = b.camera("Eye", 63);
    set_track(&c->pos_track, {{0, {-50, 60, -210}, 0, 0, 0, 0, 1}, {579, {50, 30, -185}, 0, 0, 0, 1, 0}});
    set_track(&c->target_track, {{0, {0, 5, 0}}});
    b.write(out, "SCENA3", SceneFormat::file_q3d);
}

// ------------------------------------------------------------------ scene 4
// The pumpkin: its skin is the picture the water ripples in.
Mesh pumpkin_body(int material) {
    std::vector<std::array<float, 2>> profile;
    const int rings = 32;
    for (int i = 0; i <= rings; ++i) {
        const float a = -kPiF / 2 + kPiF * float(i) / float(rings);
        const float r = i == 0 || i == rings ? 0.0f : 50 * trig_cos(a);
        // Flattened, with a dip at the top where the stem sits.
        const float y = 36 * trig_sin(a) - (i > rings - 5 ? 8.0f * float(i - rings + 5) / 5 : 0.0f);
        profile.push_back({r, y});
    }
    Mesh m = lathe(profile, 72, 1, material);
    displace(&m, {0, 0, 0}, [](vec3 p) {
        const float a = trig_atan2(p.z, p.x);
        return -5 * det_pow(std::fabs(trig_cos(4 * a)), 3.0f) * std::sqrt(p.x * p.x + p.z * p.z) / 50;
    });
    return m;
}

Mesh pumpkin(int skin, int stem) {
    Mesh m = pumpkin_body(skin);
    Mesh s = lathe({{0, 0}, {6, 0}, {5, 10}, {4.5f, 18}, {3, 22}, {0, 23}}, 10, 1, stem);
    transform(&s, rotation({0, 0, 1}, 0.25f));
    translate(&s, {0, 24, 0});
    append(&m, s);
    return m;
}

void scene4(Output* out) {
    SceneBuild b(240);
    const int skin = b.material("ZUCCA", tex("efxzucca.jpg") + "lightmixtype = \"ADD\";");
    const int stem = b.material("STEM", tex("stem.pcx") + "lightmixtype = \"SUB\";");
    QZ_Object3D* o = b.object("Pumpkin", pumpkin(skin, stem));
    set_track(&o->pos_track, {{0, {0, 0, 0}}});
    set_track(&o->rot_track, spin({0, 1, 0}, radians(-60), 0, 239));
    b.omni("Warm", {0.45f, 0.3f, 0.15f}, {-150, 200, -200});
    b.omni("Cool", {0.1f, 0.12f, 0.2f}, {200, -50, -50});
    struct camera* c = b.camera("Eye", 63);
    set_track(&c->pos_track, {{0, {30, 70, -175}, 0, 0, 0, 0, 1}, {239, {0, 30, -125}, 0, 0, 0, 1, 0}});
    set_track(&c->target_track, {{0, {0, 5, 0}}});
    b.write(out, "SCENA4", SceneFormat::file_3ds);
}

// ------------------------------------------------------------------ scene 5
// A mechanism: a turntable carries an arm whose joints are dummies, gears
// mesh beside it, three glowing lights circle it and a spot light looks
// down. Six cameras take turns.
void add_mechanism(SceneBuild* b, int plates, int hazard, int steel, int brass, int paint, int chrome, int frames,
                   vec3 at, const char* prefix) {
    auto named = [prefix](const char* n) { return std::string(prefix) + n; };
    Mesh base = box({120, 6, 120}, plates);
    QZ_Object3D* base_object = b->object(named("Base").c_str(), base);
    set_track(&base_object->pos_track, {{0, {at.x, at.y - 6, at.z}}});

    // Turntable and arm: Turn (dummy) > Table, Shoulder (dummy) > Upper >
    // Elbow (dummy) > Fore > Claw.
    QZ_Object3D* turn = b->dummy(named("Turn").c_str(), {}, named("Base").c_str());
    set_track(&turn->pos_track, {{0, {0, 6, 0}}});
    set_track(&turn->rot_track, spin({0, 1, 0}, radians(720), 0, frames - 1));
    QZ_Object3D* table = b->object(named("Table").c_str(), lathe({{0, 0}, {40, 0}, {40, 8}, {0, 8}}, 32, 2, steel),
                                   {}, named("Turn").c_str());
    set_track(&table->pos_track, {{0, {0, 0, 0}}});
    QZ_Object3D* shoulder = b->dummy(named("Shoulder").c_str(), {}, named("Turn").c_str());
    std::vector<RKey> lift = {{0, {0, 0, 1}, radians(-20)}};
    for (int k = 1; k <= 8; ++k)
        lift.push_back({k * (frames - 1) / 8, {0, 0, 1}, radians(k % 2 ? 40.0f : -40.0f), 0, 0, 0, 0.5f, 0.5f});
    set_track(&shoulder->pos_track, {{0, {0, 14, 0}}});
    set_track(&shoulder->rot_track, lift);
    Mesh upper = box({8, 40, 8}, hazard);
    translate(&upper, {0, 40, 0});
    QZ_Object3D* upper_object = b->object(named("Upper").c_str(), upper, {}, named("Shoulder").c_str());
    set_track(&upper_object->pos_track, {{0, {0, 0, 0}}});
    QZ_Object3D* elbow = b->dummy(named("Elbow").c_str(), {}, named("Upper").c_str());
    set_track(&elbow->pos_track, {{0, {0, 80, 0}}});
    std::vector<RKey> bend = {{0, {0, 0, 1}, radians(60)}};
    for (int k = 1; k <= 10; ++k)
        bend.push_back({k * (frames - 1) / 10, {0, 0, 1}, radians(k % 2 ? -50.0f : 50.0f), 0.2f, 0, 0, 0.3f, 0.3f});
    set_track(&elbow->rot_track, bend);
    Mesh fore = box({6, 32, 6}, brass);
    translate(&fore, {0, 32, 0});
    QZ_Object3D* fore_object = b->object(named("Fore").c_str(), fore, {}, named("Elbow").c_str());
    set_track(&fore_object->pos_track, {{0, {0, 0, 0}}});
    QZ_Object3D* claw = b->object(named("Claw").c_str(), sphere(11, 10, 16, chrome), {}, named("Fore").c_str());
    set_track(&claw->pos_track, {{0, {0, 68, 0}}});
    set_track(&claw->rot_track, spin({0, 1, 0}, radians(-1440), 0, frames - 1));

    // Two gears on axles, meshing: the small one turns faster, backwards.
    const float teeth_ratio = 24.0f / 12.0f;
    Mesh big = prism(gear_outline(34, 6, 24), 10, steel, brass);
    Mesh small = prism(gear_outline(15, 6, 12), 10, steel, brass);
    const float turns = 3;
    QZ_Object3D* g1 = b->object(named("GearA").c_str(), big, {}, named("Base").c_str());
    set_track(&g1->pos_track, {{0, {-75, 45, 60}}});
    set_track(&g1->rot_track, spin({0, 0, 1}, 2 * kPiF * turns, 0, frames - 1));
    QZ_Object3D* g2 = b->object(named("GearB").c_str(), small, {}, named("Base").c_str());
    set_track(&g2->pos_track, {{0, {-75 + 34 + 15 + 6, 45, 60}}});
    set_track(&g2->rot_track, {{0, {0, 0, 1}, radians(15)}});
    std::vector<RKey> back = spin({0, 0, 1}, -2 * kPiF * turns * teeth_ratio, 0, frames - 1);
    back[0].angle = radians(7.5f);
    set_track(&g2->rot_track, back);
    // Two pistons: rods that run up and down out of their housings, half
    // a beat apart.
    for (int i = 0; i < 2; ++i) {
        const std::string housing = named(i ? "HousingB" : "HousingA");
        QZ_Object3D* h = b->object(housing.c_str(), lathe({{0, 0}, {12, 0}, {12, 40}, {9, 44}, {0, 44}}, 16, 1, paint),
                                   {}, named("Base").c_str());
        set_track(&h->pos_track, {{0, {i ? 85.0f : 60.0f, 0, i ? -55.0f : 70.0f}}});
        QZ_Object3D* rod = b->object(named(i ? "RodB" : "RodA").c_str(),
                                     lathe({{0, 0}, {4, 0}, {4, 40}, {7, 42}, {7, 48}, {0, 48}}, 12, 1, chrome),
                                     {}, housing.c_str());
        std::vector<VKey> stroke;
        for (int f = 0, k = 0; f < frames; f += 30, ++k)
            stroke.push_back({f, {0, (k + i) % 2 ? 36.0f : 8.0f, 0}, 0.4f, 0, 0, 0.3f, 0.3f});
        set_track(&rod->pos_track, stroke);
    }
    Mesh post = lathe({{0, 0}, {5, 0}, {5, 45}, {0, 45}}, 12, 1, paint);
    QZ_Object3D* post1 = b->object(named("PostA").c_str(), post, {}, named("Base").c_str());
    set_track(&post1->pos_track, {{0, {-75, 0, 68}}});
    QZ_Object3D* post2 = b->object(named("PostB").c_str(), post, {}, named("Base").c_str());
    set_track(&post2->pos_track, {{0, {-20, 0, 68}}});
}

void scene5(Output* out) {
    const int frames = 2200;
    SceneBuild b(frames);
    const int plates = b.material("PLATES", tex("plates.pcx") + "lightmixtype = \"BLEND3DS\";");
    const int hazard = b.material("HAZARD", tex("hazard.pcx") + "lightmixtype = \"ADD\";");
    const int steel = b.material("STEEL", tex("plates.pcx") + env("chrome.jpg") + "mapsmixtype = \"ENVSUBTEX\";");
    const int brass = b.material("BRASS", tex("gold.jpg") + env("gold.jpg") + "mapsmixtype = \"BLEND50\"; lightmixtype = \"SUB\";");
    const int paint = b.material("PAINT", "");
    const int chrome = b.material("CHROME", env("chrome.jpg") + "lightmixtype = \"BLEND3DS\";");
    add_mechanism(&b, plates, hazard, steel, brass, paint, chrome, frames, {0, 0, 0}, "");

    const char* lights[3] = {"Amber", "Azure", "Jade"};
    const vec3 colours[3] = {{0.9f, 0.55f, 0.2f}, {0.25f, 0.45f, 0.95f}, {0.3f, 0.85f, 0.4f}};
    const char* sprites[3] = {"glow.jpg", "glowblue.jpg", "glowgrn.pcx"};
    for (int i = 0; i < 3; ++i) {
        omnilight* l = b.omni(lights[i], colours[i], {});
        set_track(&l->pos_track, orbit({0, 0, 0}, 210 + 25 * float(i), 150 + 25 * float(i), 120.0f * float(i),
                                       120.0f * float(i) + (i % 2 ? -720.0f : 540.0f), 0, frames - 1, 16));
        const vec3 c = colours[i];
        set_colour_track(&l->colour_track, {{0, c}, {frames / 2, {c.x * 0.4f, c.y * 0.4f, c.z * 0.4f}}, {frames - 1, c}});
        b.light_sprite(lights[i], sprites[i], 110);
    }
    spotlight* s = b.spot("Beam", {1, 0.95f, 0.8f}, {0, 300, 0}, {0, 0, 0}, 25, 40);
    set_track(&s->pos_track, {{0, {0, 300, 0}}, {frames - 1, {60, 300, -40}}});
    set_track(&s->target_track, {{0, {0, 0, 0}}});

    // Six cameras, each to the last frame of its keys; the next takes over.
    struct camera* wide = b.camera("Wide", 63);
    set_track(&wide->pos_track, orbit({0, 0, 0}, 330, 170, -20, 40, 0, 399, 3));
    set_track(&wide->target_track, {{0, {0, 50, 0}}, {399, {0, 60, 0}}});
    struct camera* arm = b.camera("Arm", 46);
    set_track(&arm->pos_track, {{400, {200, 120, -230}, 0, 0, 0, 0, 1}, {799, {110, 190, -260}, 0, 0, 0, 1, 0}});
    set_track(&arm->target_track, {{400, {0, 85, 0}}, {799, {0, 115, 0}}});
    set_track(&arm->fov_track, {{400, 63}, {799, 48, 0, 0, 0, 1, 0}});
    struct camera* gears = b.camera("Gears", 63);
    set_track(&gears->pos_track, {{800, {-160, 70, -80}}, {1149, {-10, 90, -110}}});
    set_track(&gears->target_track, {{800, {-60, 45, 60}}, {1149, {-40, 50, 60}}});
    struct camera* low = b.camera("Low", 70);
    set_track(&low->pos_track, {{1150, {190, 20, -60}, 0, 0, 0, 0, 1}, {1499, {150, 25, 120}, 0, 0, 0, 1, 0}});
    set_track(&low->target_track, {{1150, {50, 60, 20}}, {1499, {40, 70, 0}}});
    struct camera* top = b.camera("Top", 63);
    set_track(&top->pos_track, orbit({0, 0, 0}, 280, 260, 200, 300, 1500, 1849, 3));
    set_track(&top->target_track, {{1500, {0, 40, 0}}, {1849, {0, 40, 0}}});
    struct camera* pull = b.camera("Pull", 63);
    set_track(&pull->pos_track, {{1850, {60, 110, -120}, 0, 0, 0, 0, 1}, {frames - 1, {-120, 220, -420}, 0, 0, 0, 1, 0}});
    set_track(&pull->target_track, {{1850, {0, 70, 0}}, {frames - 1, {0, 40, 0}}});
    set_track(&pull->roll_track, {{1850, 0}, {2000, 8, 0, 0.5f}, {frames - 1, 0}});
    b.write(out, "SCENA5", SceneFormat::file_3ds);
}

// ------------------------------------------------------------------ scene 6
// An interlude: stars and glows on dummies wound in a turning double helix
// around an orb; a white ring below.
void scene6(Output* out) {
    const int frames = 220;
    SceneBuild b(frames);
    const int orb = b.material("ORB", tex("marble.jpg") + env("glass.jpg") + "mapsmixtype = \"ALPHABLEND\"; alphamixfactor = \"90\";");
    QZ_Object3D* swirl = b.dummy("Swirl");
    set_track(&swirl->rot_track, spin({0, 1, 0}, radians(-300), 0, frames - 1));
    for (int i = 0; i < 64; ++i) {
        const int strand = i % 2;
        const float t = float(i / 2) / 31.0f;
        const float a = t * 2 * kPiF * 2 + float(strand) * kPiF;
        const float r = 85 - 45 * t;
        char name[16];
        std::snprintf(name, sizeof name, "Spark%02d", i);
        QZ_Object3D* d = b.dummy(name, {}, "Swirl");
        const vec3 at = {r * trig_cos(a), -70 + 140 * t, r * trig_sin(a)};
        set_track(&d->pos_track, {{0, {at.x * 0.3f, at.y * 0.3f, at.z * 0.3f}, 0, 0, 0, 0, 1},
                                  {50 + i, at, 0, 0, 0, 1, 0}});
        b.dummy_sprite(name, strand ? "star.jpg" : "glowblue.jpg", strand ? 110.0f : 90.0f);
    }
    QZ_Object3D* o = b.object("Orb", sphere(30, 16, 24, orb));
    set_track(&o->rot_track, spin({0.2f, 1, 0}, radians(200), 0, frames - 1));
    Mesh ring = torus(75, 1.5f, 64, 4, -1);
    b.object("Ring", ring, {0, -75, 0});
    struct camera* c = b.camera("Eye", 63);
    set_track(&c->pos_track, {{0, {0, 40, -260}}, {frames - 1, {70, 0, -215}}});
    set_track(&c->target_track, {{0, {0, 0, 0}}});
    b.write(out, "SCENA6", SceneFormat::file_q3d);
}

// ------------------------------------------------------------------ scene 7
// The finale: the pumpkin among crystals, the mechanism, the helix of
// lights, then the demo's name in gold leaf. Cameras cut between them,
// rolling and zooming.
void scene7(Output* out) {
    const int frames = 2260;
    const float D = 1000;  // how far apart the acts stand
    SceneBuild b(frames);
    const int skin = b.material("ZUCCA", tex("efxzucca.jpg") + env("gold.jpg") + "mapsmixtype = \"ADD\"; lightmixtype = \"BLEND3DS\";");
    const int stem = b.material("STEM", tex("stem.pcx"));
    const int glass = b.material("GLASS", env("glass.jpg") + "trasparency = \"BLEND50\";");
    const int plates = b.material("PLATES", tex("plates.pcx") + "lightmixtype = \"BLEND3DS\";");
    const int hazard = b.material("HAZARD", tex("hazard.pcx"));
    const int steel = b.material("STEEL", tex("plates.pcx") + env("chrome.jpg") + "mapsmixtype = \"TEXSUBENV\";");
    const int brass = b.material("BRASS", tex("gold.jpg") + env("gold.jpg"));
    const int paint = b.material("PAINT", "lightmixtype = \"ADD\";");
    const int chrome = b.material("CHROME", env("chrome.jpg") + "lightmixtype = \"SUB\";");
    const int leaf = b.material("LEAF", tex("leaf.jpg") + env("gold.jpg") + "mapsmixtype = \"ALPHABLEND\"; alphamixfactor = \"160\";");
    const int neon = b.material("NEON", tex("marble.jpg") + "lightmixtype = \"NONE\";");

    // Act 1 (frames 0-599): the pumpkin among floating crystals.
    QZ_Object3D* p = b.object("Pumpkin", pumpkin(skin, stem), {0, 0, 0});
    set_track(&p->rot_track, spin({0, 1, 0}, radians(120), 0, 599));
    for (int i = 0; i < 5; ++i) {
        const float a = 2 * kPiF * float(i) / 5;
        char name[16];
        std::snprintf(name, sizeof name, "Crystal%d", i);
        Mesh cr = lathe({{0, -20}, {9, -3}, {9, 5}, {0, 22}}, 6, 1, glass);
        QZ_Object3D* o = b.object(name, cr, {90 * trig_cos(a), 20, 90 * trig_sin(a)});
        set_track(&o->pos_track, {{0, {90 * trig_cos(a), 10, 90 * trig_sin(a)}, 0.5f},
                                  {300, {90 * trig_cos(a), 35, 90 * trig_sin(a)}, 0.5f, 0.5f, -0.3f},
                                  {599, {90 * trig_cos(a), 10, 90 * trig_sin(a)}, 0.5f}});
        set_track(&o->rot_track, spin({0, 1, 0.3f}, radians(360), 0, 599));
    }

    // Act 2 (600-1199): the mechanism, off to the side.
    add_mechanism(&b, plates, hazard, steel, brass, paint, chrome, frames, {D, 0, 0}, "M");

    // Act 3 (1200-1699): a helix of glowing dummies about a neon orb.
    QZ_Object3D* helix = b.dummy("Helix", {0, 0, D});
    set_track(&helix->rot_track, spin({0, 1, 0}, radians(-720), 0, frames - 1));
    for (int i = 0; i < 24; ++i) {
        const float a = float(i) / 24 * 4 * kPiF;
        char name[16];
        std::snprintf(name, sizeof name, "Glow%02d", i);
        b.dummy(name, {60 * trig_cos(a), -60 + 5 * float(i), 60 * trig_sin(a)}, "Helix");
        b.dummy_sprite(name, i % 3 ? "glowblue.jpg" : "star.jpg", 80);
    }
    b.object("Orb", sphere(25, 14, 20, neon), {0, 0, D});

    // Act 4 (1700-2259): the name, rising and turning to face the viewer.
    QZ_Object3D* name = b.object("Name", text_blocks("MORROWGLINT", 4.5f, 12, leaf), {-D, 0, 0});
    set_track(&name->pos_track, {{1700, {-D, -60, 0}, 0, 0, 0, 0, 1}, {2000, {-D, 0, 0}, 0, 0, 0, 1, 0}});
    set_track(&name->rot_track, {{1700, {1, 0, 0}, radians(80)}, {2000, {1, 0, 0}, radians(-80), 0, 0, 0, 1, 0}});

    // Lights: the sun, and a wisp per act that circles it and glows while
    // its act plays; colours shift over the scene.
    omnilight* sun = b.omni("Sun", {0.8f, 0.7f, 0.5f}, {300, 500, -200});
    set_colour_track(&sun->colour_track, {{0, {0.8f, 0.7f, 0.5f}}, {1200, {0.5f, 0.6f, 0.8f}}, {frames - 1, {0.8f, 0.65f, 0.4f}}});
    b.light_sprite("Sun", "glow.jpg", 160);
    const vec3 centres[4] = {{0, 0, 0}, {D, 0, 0}, {0, 0, D}, {-D, 0, 0}};
    const vec3 tints[4] = {{0.9f, 0.5f, 0.2f}, {0.3f, 0.5f, 1.0f}, {0.4f, 1.0f, 0.5f}, {1.0f, 0.8f, 0.4f}};
    const char* glows[4] = {"glow.jpg", "glowblue.jpg", "glowgrn.pcx", "glow.jpg"};
    const int act_start[5] = {0, 600, 1200, 1700, frames - 1};
    for (int i = 0; i < 4; ++i) {
        char light_name[8];
        std::snprintf(light_name, sizeof light_name, "Wisp%d", i);
        omnilight* w = b.omni(light_name, tints[i], {});
        set_track(&w->pos_track, orbit(centres[i], 120 + 20 * float(i), 60, 0, i % 2 ? -360.0f : 360.0f, 0, frames - 1, 24));
        const vec3 off = {0, 0, 0};
        std::vector<VKey> glow;
        if (act_start[i] > 0) glow.push_back({0, off});
        if (act_start[i] > 30) glow.push_back({act_start[i] - 30, off});
        glow.push_back({act_start[i], tints[i]});
        glow.push_back({act_start[i + 1], tints[i]});
        if (act_start[i + 1] + 30 < frames) glow.push_back({act_start[i + 1] + 30, off});
        set_colour_track(&w->colour_track, glow);
        b.light_sprite(light_name, glows[i], 120);
    }

    // Cameras, one per act, cutting where the acts meet.
    struct camera* c1 = b.camera("Pumpkin", 63);
    set_track(&c1->pos_track, orbit({0, 0, 0}, 200, 60, -40, 50, 0, 599, 4));
    set_track(&c1->target_track, {{0, {0, 10, 0}}, {599, {0, 10, 0}}});
    set_track(&c1->roll_track, {{0, -10}, {300, 10, 0, 0.5f, 0}, {599, 0}});
    struct camera* c2 = b.camera("Machine", 63);
    set_track(&c2->pos_track, orbit({D, 0, 0}, 300, 150, 30, -60, 600, 1199, 3));
    set_track(&c2->target_track, {{600, {D, 60, 0}}, {1199, {D, 60, 0}}});
    set_track(&c2->fov_track, {{600, 70}, {900, 45, 0.2f}, {1199, 63}});
    struct camera* c3 = b.camera("Helix", 63);
    set_track(&c3->pos_track, {{1200, {0, -40, D - 200}}, {1699, {0, 90, D - 180}}});
    set_track(&c3->target_track, {{1200, {0, 0, D}}, {1699, {0, 0, D}}});
    set_track(&c3->roll_track, {{1200, 0}, {1699, 25}});
    struct camera* c4 = b.camera("Name", 63);
    set_track(&c4->pos_track, {{1700, {-D - 40, 40, -200}, 0, 0, 0, 0, 1}, {2100, {-D + 50, 25, -340}, 0, 0, 0, 1, 0},
                               {frames - 1, {-D + 30, 15, -325}}});
    set_track(&c4->target_track, {{1700, {-D, 0, 0}}, {frames - 1, {-D, 0, 0}}});
    set_track(&c4->fov_track, {{1700, 50}, {2100, 63, 0, 0, 0, 1, 0}});
    b.write(out, "SCENA7", SceneFormat::file_q3d);
}

}  // namespace

void write_scenes(Output* out) {
    write_scene_textures(out);
    void (*const composers[])(Output*) = {scene1, scene2, scene3, scene4, scene5, scene6, scene7};
    for (auto compose : composers) {
        compose(out);
        report_progress(out);
    }
}
