// scenes.cpp - one composer per scene. Positions are in engine axes (y up,
// z away from the viewer); frames run at about 30 per second of show.
#include "scenes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "maths.h"
#include "output.h"
#include "scene_build.h"
#include "scene_textures.h"
#include "show_grid.h"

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

// A camera for one shot: from the line of bar `first` to that of bar
// `end` of its section (clamped to the scene's frames), moving from p0
// looking at t0 to p1 looking at t1, easing out of the cut and into the
// next. The engine takes each camera up to its last key, so shots in bar
// order cut on the bar lines.
struct camera* shot(SceneBuild* b, const char* name, float fov, int section, int frames, int first, int end, vec3 p0,
                    vec3 t0, vec3 p1, vec3 t1) {
    const int f0 = std::max(0, bar_frame(section, frames, first));
    const int f1 = std::min(frames - 1, bar_frame(section, frames, end));
    struct camera* c = b->camera(name, fov);
    set_track(&c->pos_track, {{f0, p0, 0, 0, 0, 0, 0.4f}, {f1, p1, 0, 0, 0, 0.4f, 0}});
    set_track(&c->target_track, {{f0, t0}, {f1, t1}});
    return c;
}

// Unlit surfaces that make the surroundings: a sky or space picture on a
// dome, and see-through layers of mist and light.
std::string sky(const char* picture) { return tex(picture) + "lightmixtype = \"NONE\";"; }
std::string haze(const char* picture, int level) {
    return sky(picture) + "trasparency = \"" + std::to_string(level) + "\";";
}

// The whole sphere of space around a scene, seen from inside.
Mesh space_sphere(float radius, int material) {
    Mesh m = sphere(radius, 8, 16, material);
    turn_inside(&m);
    return m;
}

// A band of mist standing round the horizon, seen from inside.
Mesh mist_band(float radius, float bottom, float top, int material) {
    Mesh m = lathe({{radius, bottom}, {radius, top}}, 48, 8, material);
    turn_inside(&m);
    return m;
}

// A lake to the horizon under a dusk sky, with mist on the far shore; the
// water's surface at height y.
void add_lake_world(SceneBuild* b, float radius, float y) {
    const int dusk = b->material("DUSK", sky("dusk.jpg"));
    const int lake = b->material("LAKE", sky("lake.jpg"));
    const int mist = b->material("MIST", haze("mist.jpg", 70));
    Mesh dome_mesh = dome(radius, 6, 24, 3, dusk);
    translate(&dome_mesh, {0, y, 0});
    b->object("Sky", dome_mesh);
    const int cells = 16;
    b->object("Lake", ground(radius, radius, cells, cells, radius / 60, lake), {0, y, 0});
    b->object("Mist", mist_band(radius * 0.8f, y, y + radius * 0.12f, mist));
}

// ------------------------------------------------------------------ scene 1
// A great ring turning slowly, its skin the picture the tunnel draws into;
// a marble core inside it catches the light.
void scene1(Output* out) {
    SceneBuild b(1100);
    const int efx = b.material("EFX", tex("efx.jpg") + "lightmixtype = \"ADD\";");
    const int core = b.material("CORE", tex("marble.jpg") + env("chrome.jpg") + "mapsmixtype = \"ADD\";");
    // The ring stands facing the viewer and turns about its own axis, so
    // the picture slides round it; it rocks a little as it goes.
    // 40 x 16 keeps the outline within about half a pixel at the shots' distances.
    Mesh ring_mesh = torus(70, 34, 40, 16, efx);
    transform(&ring_mesh, rotation({1, 0, 0}, kPiF / 2));
    QZ_Object3D* ring = b.object("Ring", ring_mesh);
    set_track(&ring->pos_track, {{0, {0, 0, 0}}});
    std::vector<RKey> turn = {{0, {0, 0, 1}, 0}};
    for (int k = 1; k <= 6; ++k)
        turn.push_back({k * 1099 / 6, {k % 2 ? 0.25f : -0.25f, k % 3 ? 0.2f : -0.2f, 1}, radians(-60)});
    set_track(&ring->rot_track, turn);
    Mesh ball = sphere(26, 20, 30, core);
    displace(&ball, {0, 0, 0}, [](vec3 p) { return 2.5f * trig_sin(p.x * 0.4f) * trig_sin(p.y * 0.4f) * trig_sin(p.z * 0.4f); });
    QZ_Object3D* ball_object = b.object("Core", ball);
    set_track(&ball_object->pos_track, {{0, {0, 0, 0}}});
    set_track(&ball_object->rot_track, spin({0.3f, 1, 0.2f}, radians(-540), 0, 1099));
    b.omni("Key", {0.4f, 0.35f, 0.3f}, {-200, 250, -250});
    b.omni("Fill", {0.1f, 0.15f, 0.25f}, {250, -100, -100});
    // Space all round, and a slow swarm of glass shards far behind.
    b.object("Space", space_sphere(1500, b.material("SPACE", sky("space.jpg"))));
    const int glass = b.material("GLASS", env("glass.jpg") + "trasparency = \"BLEND50\";");
    QZ_Object3D* swarm = b.dummy("Swarm", {0, 0, 0});
    set_track(&swarm->rot_track, spin({0.2f, 1, 0}, radians(90), 0, 1099));
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * kPiF * float(i) / 12;
        char name[16];
        std::snprintf(name, sizeof name, "Shard%d", i);
        Mesh shard = lathe({{0, -16}, {7, 0}, {0, 16}}, 5, 1, glass);
        QZ_Object3D* o = b.object(name, shard, {420 * trig_cos(a), 90 * trig_sin(3 * a), 420 * trig_sin(a)}, "Swarm");
        set_track(&o->rot_track, spin({1, 0.4f, 0.2f}, radians(i % 2 ? 400.0f : -400.0f), 0, 1099));
    }
    // Four shots cutting on bar lines: the first slow orbit, a look up
    // from below, the ring side on with the swarm behind, a pull back.
    const int f = 1100;
    struct camera* c = shot(&b, "Eye", 63, 1, f, 4, 8, {-125, 60, -217}, {0, 0, 0}, {-20, 40, -249}, {0, 0, 0});
    set_track(&c->pos_track, orbit({0, 0, 0}, 250, 60, -30, -5, 0, bar_frame(1, f, 8), 2));
    c->pos_track.keys[0].ease_from = 1;
    shot(&b, "Below", 58, 1, f, 8, 11, {90, -150, -170}, {0, 10, 0}, {150, -110, -120}, {0, 0, 0});
    shot(&b, "Side", 63, 1, f, 11, 15, {260, 40, -60}, {0, 0, 40}, {230, 80, 90}, {0, 0, 0});
    c = shot(&b, "Back", 63, 1, f, 15, 19, {-40, 20, -170}, {0, 0, 0}, {60, 70, -330}, {0, 0, 0});
    set_track(&c->roll_track, {{bar_frame(1, f, 15), -6}, {f - 1, 8}});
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
    // Two shots from inside the tunnel, cut on a bar line: rolling one
    // way, then from a little aside, rolling back.
    const int cut = bar_frame(2, 440, 22);
    struct camera* c = shot(&b, "Eye", 63, 2, 440, 19, 22, {0, 0, -10}, {0, 0, 200}, {0, 0, -10}, {0, 0, 200});
    set_track(&c->roll_track, {{0, 0}, {cut, 12, 0.5f}});
    c = shot(&b, "Aside", 60, 2, 440, 22, 25, {30, -18, -10}, {-15, 8, 200}, {22, -12, -10}, {-10, 5, 200});
    set_track(&c->roll_track, {{cut, -10}, {439, 6}});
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
    // Two shots over the water, cut on a bar line: drifting down from the
    // left, then low from the right.
    shot(&b, "Eye", 63, 3, 580, 25, 29, {-50, 60, -210}, {0, 5, 0}, {0, 45, -200}, {0, 5, 0});
    shot(&b, "Low", 63, 3, 580, 29, 33, {140, 10, -150}, {0, 15, 0}, {90, 25, -190}, {0, 10, 0});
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
    const int f = 240;
    SceneBuild b(f);
    const int skin = b.material("ZUCCA", tex("efxzucca.jpg") + "lightmixtype = \"ADD\";");
    const int stem = b.material("STEM", tex("stem.pcx") + "lightmixtype = \"SUB\";");
    const int stone = b.material("STONE", tex("marble.jpg") + "lightmixtype = \"BLEND3DS\";");
    QZ_Object3D* o = b.object("Pumpkin", pumpkin(skin, stem));
    set_track(&o->pos_track, {{0, {0, 0, 0}}});
    set_track(&o->rot_track, spin({0, 1, 0}, radians(-60), 0, f - 1));
    // The pumpkin on a stone in a lake at dusk, lanterns drifting round it.
    add_lake_world(&b, 1200, -44);
    b.object("Stone", lathe({{0, -50}, {90, -50}, {80, -40}, {55, -34}, {0, -33}}, 24, 3, stone));
    b.omni("Warm", {0.45f, 0.3f, 0.15f}, {-150, 200, -200});
    b.omni("Cool", {0.1f, 0.12f, 0.2f}, {200, -50, -50});
    const char* lanterns[4] = {"LanternA", "LanternB", "LanternC", "LanternD"};
    for (int i = 0; i < 4; ++i) {
        const float from = 90.0f * float(i);
        omnilight* l = b.omni(lanterns[i], i % 2 ? vec3{0.12f, 0.2f, 0.4f} : vec3{0.4f, 0.25f, 0.1f}, {});
        set_track(&l->pos_track, orbit({0, 0, 0}, 150 + 30 * float(i % 2), -20 + 15 * float(i), from, from + 60, 0, f - 1, 4));
        b.light_sprite(lanterns[i], i % 2 ? "glowblue.jpg" : "glow.jpg", 70);
    }
    // Three shots, one a bar: low over the water, close round the
    // pumpkin, up and away over the lake.
    shot(&b, "Water", 63, 4, f, 33, 34, {-60, -25, -330}, {0, 0, 0}, {-20, -15, -220}, {0, 5, 0});
    struct camera* c = shot(&b, "Close", 55, 4, f, 34, 35, {120, 40, -120}, {0, 10, 0}, {150, 25, -40}, {0, 5, 0});
    set_track(&c->roll_track, {{bar_frame(4, f, 34), 6}, {bar_frame(4, f, 35), -4}});
    shot(&b, "Crane", 63, 4, f, 35, 36, {30, 70, -175}, {0, 5, 0}, {-40, 190, -330}, {0, -10, 0});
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

// The workshop round the mechanism: tiled floor, board walls, a plated
// ceiling on beams, night windows with shafts of light falling in.
void add_workshop(SceneBuild* b, float half, float floor_y, float height) {
    const int tiles = b->material("TILES", sky("tiles.pcx"));
    const int wall = b->material("WALL", sky("wall.jpg"));
    const int roof = b->material("ROOF", sky("tiles.pcx"));
    const int window = b->material("WINDOW", sky("window.jpg"));
    const int rays = b->material("RAYS", haze("rays.jpg", 80));
    b->object("Floor", ground(half, half, 7, 7, 8, tiles), {0, floor_y, 0});
    Mesh ceiling = ground(half, half, 3, 3, 4, roof);
    turn_inside(&ceiling);
    b->object("Ceiling", ceiling, {0, floor_y + height, 0});
    // Walls face into the room: a panel faces -z; turned about y it faces
    // +x at -90 degrees, -x at 90, +z at 180.
    const float wall_y = floor_y + height / 2;
    struct Wall {
        const char* name;
        float angle;
        vec3 at;
    };
    const Wall walls[4] = {{"WallBack", 0, {0, wall_y, half}},
                           {"WallFront", 180, {0, wall_y, -half}},
                           {"WallLeft", -90, {-half, wall_y, 0}},
                           {"WallRight", 90, {half, wall_y, 0}}};
    for (const Wall& w : walls) {
        Mesh m = panel(half, height / 2, 5, 2, 7, 2.5f, wall);
        transform(&m, rotation({0, 1, 0}, radians(w.angle)));
        b->object(w.name, m, w.at);
    }
    // Three windows in the left wall, two in the back one; a shaft of
    // light slants from each left window down to the floor.
    for (int i = 0; i < 5; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Window%d", i);
        Mesh m = panel(45, 60, 1, 1, 1, 1, window);
        const bool left = i < 3;
        transform(&m, rotation({0, 1, 0}, radians(left ? -90.0f : 0.0f)));
        const float along = left ? -220.0f + 220.0f * float(i) : -120.0f + 240.0f * float(i - 3);
        b->object(name, m, left ? vec3{-half + 2, floor_y + 190, along} : vec3{along, floor_y + 190, half - 2});
        if (!left) continue;
        std::snprintf(name, sizeof name, "Shaft%d", i);
        Mesh shaft = panel(40, 150, 1, 1, 1, 1, rays);
        transform(&shaft, rotation({0, 0, 1}, radians(-50)));
        transform(&shaft, rotation({0, 1, 0}, radians(-90)));
        both_sides(&shaft);
        b->object(name, shaft, {-half + 115, floor_y + 95, along});
    }
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Beam%d", i);
        b->object(name, box({half, 10, 14}, roof), {0, floor_y + height - 12, -half * 0.6f + half * 0.6f * float(i)});
    }
}

// A flywheel on a wall: a rim, spokes and a hub turning about z.
void add_flywheel(SceneBuild* b, const char* name, vec3 at, float radius, float turns, int frames, int rim, int hub) {
    QZ_Object3D* d = b->dummy(name, at);
    set_track(&d->pos_track, {{0, at}});
    set_track(&d->rot_track, spin({0, 0, 1}, 2 * kPiF * turns, 0, frames - 1));
    const std::string base = name;
    Mesh wheel = torus(radius, radius * 0.08f, 48, 8, rim);
    transform(&wheel, rotation({1, 0, 0}, kPiF / 2));
    for (int k = 0; k < 6; ++k) {
        Mesh spoke = box({radius * 0.5f, 3, 3}, hub);
        translate(&spoke, {radius * 0.5f, 0, 0});
        transform(&spoke, rotation({0, 0, 1}, kPiF * float(k) / 3));
        append(&wheel, spoke);
    }
    Mesh centre = prism(gear_outline(radius * 0.18f, 4, 10), 14, hub, rim);
    append(&wheel, centre);
    b->object((base + "Rim").c_str(), wheel, {}, name);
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
    const float half = 420, floor_y = -12, height = 330;
    add_workshop(&b, half, floor_y, height);
    add_mechanism(&b, plates, hazard, steel, brass, paint, chrome, frames, {0, 0, 0}, "");
    // A second, smaller bench in the far corner, and a flywheel on the
    // back wall: the whole room moves.
    add_mechanism(&b, plates, hazard, steel, brass, paint, chrome, frames, {250, 0, 250}, "B");
    add_flywheel(&b, "Wheel", {-200, 170, half - 20}, 80, -9, frames, steel, brass);
    for (int i = 0; i < 4; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Crate%d", i);
        const float size = 26 + 8 * float(i % 2);
        b.object(name, box({size, size, size}, plates),
                 {i < 2 ? -330.0f : 320.0f, floor_y + size + (i == 1 ? 2 * 30.0f : 0.0f), i < 2 ? -300.0f : -320.0f + 70 * float(i - 2)});
    }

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
    // The moonlight from the windows, and a lamp swinging on its cord.
    b.omni("Moon", {0.2f, 0.3f, 0.55f}, {-half + 60, 200, 0});
    omnilight* lamp = b.omni("Lamp", {0.7f, 0.6f, 0.4f}, {});
    std::vector<VKey> swing;
    for (int k = 0, fr = 0; fr < frames; fr += 60, ++k)
        swing.push_back({fr, {k % 2 ? 190.0f : 50.0f, 250, -150}, 0, 0, 0, 0.6f, 0.6f});
    set_track(&lamp->pos_track, swing);
    b.light_sprite("Lamp", "glow.jpg", 120);
    spotlight* s = b.spot("Beam", {1, 0.95f, 0.8f}, {0, 300, 0}, {0, 0, 0}, 25, 40);
    set_track(&s->pos_track, {{0, {0, 300, 0}}, {frames - 1, {60, 300, -40}}});
    set_track(&s->target_track, {{0, {0, 0, 0}}});

    // Ten shots of three bars, each from somewhere else in the room.
    struct camera* c = shot(&b, "Door", 63, 5, frames, 36, 39, {-60, 210, -400}, {0, 60, 0}, {0, 160, -300}, {0, 70, 0});
    c = shot(&b, "Arm", 50, 5, frames, 39, 42, {150, 120, -180}, {0, 90, 0}, {80, 170, -200}, {0, 120, 0});
    set_track(&c->fov_track, {{bar_frame(5, frames, 39), 63}, {bar_frame(5, frames, 42), 48, 0, 0, 0, 1, 0}});
    shot(&b, "Gears", 63, 5, frames, 42, 45, {-170, 60, -60}, {-60, 45, 60}, {-20, 85, -90}, {-45, 50, 60});
    shot(&b, "Windows", 70, 5, frames, 45, 48, {340, 110, -260}, {-200, 130, 0}, {340, 140, 120}, {-200, 110, 40});
    shot(&b, "Bench", 60, 5, frames, 48, 51, {60, 150, 60}, {250, 70, 250}, {130, 95, 60}, {250, 80, 250});
    c = shot(&b, "Top", 63, 5, frames, 51, 54, {150, 290, 0}, {0, 0, 0}, {0, 290, 150}, {0, 0, 0});
    set_track(&c->pos_track, orbit({0, 0, 0}, 160, 290, 90, 0, bar_frame(5, frames, 51), bar_frame(5, frames, 54), 3));
    shot(&b, "Wheel", 60, 5, frames, 54, 57, {-60, 150, 150}, {-200, 170, 400}, {-260, 190, 220}, {-200, 170, 400});
    shot(&b, "Floor", 72, 5, frames, 57, 60, {340, 12, -140}, {0, 80, 0}, {300, 18, 200}, {0, 70, 0});
    c = shot(&b, "Round", 63, 5, frames, 60, 63, {}, {0, 60, 0}, {}, {0, 60, 0});
    set_track(&c->pos_track, orbit({0, 0, 0}, 230, 100, 200, 290, bar_frame(5, frames, 60), bar_frame(5, frames, 63), 3));
    c = shot(&b, "Pull", 63, 5, frames, 63, 66, {60, 110, -120}, {0, 70, 0}, {-370, 290, -380}, {40, 40, 60});
    set_track(&c->roll_track, {{bar_frame(5, frames, 63), 0}, {bar_frame(5, frames, 64), 8, 0, 0.5f}, {frames - 1, 0}});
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
    // Deep space round it, a ringed planet far off and its light.
    b.object("Space", space_sphere(2000, b.material("SPACE", sky("space.jpg"))));
    const int planet = b.material("PLANET", tex("marble.jpg") + env("glass.jpg") + "mapsmixtype = \"ADD\";");
    const int belt = b.material("BELT", haze("mist.jpg", 110));
    QZ_Object3D* world = b.object("Planet", sphere(260, 20, 32, planet), {-1250, 380, 1500});
    set_track(&world->rot_track, spin({0.1f, 1, 0}, radians(30), 0, frames - 1));
    Mesh rings = lathe({{320, 0}, {470, 0}}, 48, 4, belt);
    both_sides(&rings);
    transform(&rings, rotation({1, 0, 0.3f}, radians(18)));
    b.object("Rings", rings, {-1250, 380, 1500});
    b.omni("Star", {0.5f, 0.45f, 0.6f}, {400, 600, -300});
    shot(&b, "Eye", 63, 6, frames, 66, 68, {0, 40, -260}, {0, 0, 0}, {70, 0, -215}, {0, 0, 0});
    struct camera* c = shot(&b, "Under", 70, 6, frames, 68, 69, {60, -170, -120}, {0, 0, 0}, {-40, -150, -150}, {-100, 20, 200});
    set_track(&c->roll_track, {{bar_frame(6, frames, 68), 0}, {frames - 1, -15}});
    b.write(out, "SCENA6", SceneFormat::file_q3d);
}

// ------------------------------------------------------------------ scene 7
// The finale, all in one world: a lake at dusk to the horizon, the pumpkin
// on its stone among crystals, the mechanism on a plinth, the helix of
// lights over the water; then the demo's name rises out of the lake in
// front of a great turning ring, lights sweeping over its letters and
// sparks rising. Eleven shots cut on bar lines.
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
    const int stone = b.material("STONE", tex("marble.jpg") + "lightmixtype = \"BLEND3DS\";");
    const float water = -44;
    add_lake_world(&b, 2600, water);
    auto at_bar = [&](int bar) { return std::min(frames - 1, std::max(0, bar_frame(7, frames, bar))); };

    // Act 1: the pumpkin on its stone among floating crystals.
    QZ_Object3D* p = b.object("Pumpkin", pumpkin(skin, stem), {0, 0, 0});
    set_track(&p->rot_track, spin({0, 1, 0}, radians(240), 0, frames - 1));
    b.object("Stone", lathe({{0, -50}, {90, -50}, {80, -40}, {55, -34}, {0, -33}}, 24, 3, stone));
    for (int i = 0; i < 5; ++i) {
        const float a = 2 * kPiF * float(i) / 5;
        char name[16];
        std::snprintf(name, sizeof name, "Crystal%d", i);
        Mesh cr = lathe({{0, -20}, {9, -3}, {9, 5}, {0, 22}}, 6, 1, glass);
        const float x = 90 * trig_cos(a), z = 90 * trig_sin(a);
        QZ_Object3D* o = b.object(name, cr, {x, 20, z});
        set_track(&o->pos_track, {{0, {x, 10, z}, 0.5f}, {300, {x, 35, z}, 0.5f, 0.5f, -0.3f}, {599, {x, 10, z}, 0.5f}});
        set_track(&o->rot_track, spin({0, 1, 0.3f}, radians(360), 0, 599));
    }

    // Act 2: the mechanism on a stone plinth standing in the water.
    b.object("Plinth", box({140, 22, 140}, stone), {D, water + 10, 0});
    add_mechanism(&b, plates, hazard, steel, brass, paint, chrome, frames, {D, 0, 0}, "M");

    // Act 3: a helix of glowing dummies about a neon orb over the water.
    QZ_Object3D* helix = b.dummy("Helix", {0, 80, D});
    set_track(&helix->pos_track, {{0, {0, 80, D}}});
    set_track(&helix->rot_track, spin({0, 1, 0}, radians(-720), 0, frames - 1));
    for (int i = 0; i < 24; ++i) {
        const float a = float(i) / 24 * 4 * kPiF;
        char name[16];
        std::snprintf(name, sizeof name, "Glow%02d", i);
        b.dummy(name, {60 * trig_cos(a), -60 + 5 * float(i), 60 * trig_sin(a)}, "Helix");
        b.dummy_sprite(name, i % 3 ? "glowblue.jpg" : "star.jpg", 80);
    }
    b.object("Orb", sphere(25, 14, 20, neon), {0, 80, D});

    // Act 4: the name rises out of the lake and turns to face the viewer,
    // then hovers, rocking a little, before a ring that turns behind it.
    const int rise = at_bar(89), risen = at_bar(93);
    QZ_Object3D* name = b.object("Name", text_blocks("MORROWGLINT", 5.5f, 14, leaf), {-D, -140, 0});
    set_track(&name->pos_track, {{rise, {-D, -140, 0}, 0, 0, 0, 0, 1}, {risen, {-D, 40, 0}, 0, 0, 0, 1, 0},
                                 {at_bar(96), {-D, 52, 0}, 0, 0, 0, 0.5f, 0.5f}, {frames - 1, {-D, 44, 0}}});
    set_track(&name->rot_track, {{rise, {1, 0, 0}, radians(70)}, {risen, {1, 0, 0}, radians(-70), 0, 0, 0, 1, 0},
                                 {at_bar(96), {0, 1, 0}, radians(6), 0, 0, 0, 0.5f, 0.5f},
                                 {frames - 1, {0, 1, 0}, radians(-6)}});
    const int ring = b.material("HALO", env("glass.jpg") + "lightmixtype = \"NONE\";");
    Mesh halo_mesh = torus(260, 9, 96, 10, ring);
    transform(&halo_mesh, rotation({1, 0, 0}, kPiF / 2));
    QZ_Object3D* halo = b.object("Halo", halo_mesh, {-D, 40, 160});
    set_track(&halo->pos_track, {{0, {-D, -400, 160}}, {rise, {-D, -400, 160}, 0, 0, 0, 0, 1}, {risen, {-D, 40, 160}, 0, 0, 0, 1, 0}});
    set_track(&halo->rot_track, spin({0, 0, 1}, radians(-180), 0, frames - 1));
    // Sparks rising round the name once it is up.
    for (int i = 0; i < 16; ++i) {
        char spark[16];
        std::snprintf(spark, sizeof spark, "Spark%02d", i);
        QZ_Object3D* d = b.dummy(spark, {});
        const float x = -D - 240 + 32 * float(i), z = 40 + 30 * float(i % 3);
        const int start = risen + 25 * (i % 8);
        set_track(&d->pos_track, {{0, {x, -300, z}}, {start, {x, water - 10, z}}, {start + 300, {x + 10 * float(i % 4), 260, z}}});
        b.dummy_sprite(spark, i % 2 ? "star.jpg" : "glow.jpg", 40);
    }

    // Lights: the sun, and a wisp per act that circles it and glows while
    // its act plays; three sweeps across the name at the end.
    omnilight* sun = b.omni("Sun", {0.8f, 0.7f, 0.5f}, {300, 500, -200});
    set_colour_track(&sun->colour_track, {{0, {0.8f, 0.7f, 0.5f}}, {1200, {0.5f, 0.6f, 0.8f}}, {frames - 1, {0.8f, 0.65f, 0.4f}}});
    b.light_sprite("Sun", "glow.jpg", 160);
    const vec3 centres[4] = {{0, 0, 0}, {D, 0, 0}, {0, 80, D}, {-D, 40, 0}};
    const vec3 tints[4] = {{0.9f, 0.5f, 0.2f}, {0.3f, 0.5f, 1.0f}, {0.4f, 1.0f, 0.5f}, {1.0f, 0.8f, 0.4f}};
    const char* glows[4] = {"glow.jpg", "glowblue.jpg", "glowgrn.pcx", "glow.jpg"};
    const int act_start[5] = {0, at_bar(76), at_bar(83), rise, frames - 1};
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
    const vec3 sweep_tints[3] = {{0.5f, 0.6f, 1.0f}, {0.9f, 0.5f, 0.9f}, {0.4f, 0.9f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        char light_name[8];
        std::snprintf(light_name, sizeof light_name, "Sweep%d", i);
        omnilight* l = b.omni(light_name, sweep_tints[i], {});
        std::vector<VKey> keys;
        for (int k = 0, fr = risen; fr < frames; fr += 120, ++k) {
            const float side = ((k + i) % 2 ? 1.0f : -1.0f) * 300;
            keys.push_back({fr, {-D + side, 40 + 40 * float(i), -90 - 30 * float(i)}, 0, 0, 0, 0.5f, 0.5f});
        }
        set_track(&l->pos_track, keys);
        set_colour_track(&l->colour_track, {{0, {0, 0, 0}}, {rise, {0, 0, 0}}, {risen, sweep_tints[i]}});
    }

    // Shots, in bar order; each camera holds to its last key.
    shot(&b, "Lake", 63, 7, frames, 69, 72, {-320, 250, -720}, {0, 0, 0}, {-160, 120, -330}, {0, 10, 0});
    struct camera* c = shot(&b, "Pumpkin", 58, 7, frames, 72, 74, {}, {0, 10, 0}, {}, {0, 10, 0});
    set_track(&c->pos_track, orbit({0, 0, 0}, 190, 40, -40, 30, at_bar(72), at_bar(74), 2));
    set_track(&c->roll_track, {{at_bar(72), -8}, {at_bar(74), 6}});
    shot(&b, "Surface", 66, 7, frames, 74, 76, {250, -30, -150}, {0, 20, 0}, {120, -26, -230}, {0, 25, 0});
    c = shot(&b, "Machine", 63, 7, frames, 76, 79, {}, {D, 60, 0}, {}, {D, 60, 0});
    set_track(&c->pos_track, orbit({D, 0, 0}, 320, 160, 30, -50, at_bar(76), at_bar(79), 3));
    set_track(&c->fov_track, {{at_bar(76), 70}, {at_bar(79), 55, 0.2f}});
    shot(&b, "Claw", 55, 7, frames, 79, 81, {D + 150, 150, -150}, {D, 110, 0}, {D + 60, 190, -170}, {D, 120, 0});
    shot(&b, "Gears", 63, 7, frames, 81, 83, {D - 170, 40, -40}, {D - 75, 45, 60}, {D - 60, 70, -110}, {D - 60, 50, 60});
    c = shot(&b, "Helix", 63, 7, frames, 83, 86, {0, 10, D - 230}, {0, 80, D}, {0, 140, D - 200}, {0, 80, D});
    set_track(&c->roll_track, {{at_bar(83), 0}, {at_bar(86), 25}});
    shot(&b, "Above", 63, 7, frames, 86, 89, {130, 300, D - 130}, {0, 80, D}, {-130, 250, D - 110}, {0, 70, D});
    shot(&b, "Rising", 63, 7, frames, 89, 93, {-D - 70, 0, -430}, {-D, 10, 0}, {-D + 20, 40, -340}, {-D, 40, 0});
    shot(&b, "Letters", 50, 7, frames, 93, 96, {-D - 230, 70, -170}, {-D - 110, 45, 0}, {-D + 230, 60, -180}, {-D + 110, 45, 0});
    c = shot(&b, "Finale", 63, 7, frames, 96, 100, {-D, 50, -270}, {-D, 45, 0}, {-D, 95, -440}, {-D, 55, 0});
    set_track(&c->roll_track, {{at_bar(96), 3}, {frames - 1, 0}});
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
