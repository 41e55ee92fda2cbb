// scene_build.h - building the data set's scenes in memory and writing
// them with the engine's own writers.
//
// Geometry is made here from nothing: surfaces of revolution, boxes,
// extruded outlines, bitmap-font letters as blocks, then moved, bent and
// displaced. A SceneBuild holds a Scene record as the scene readers would
// leave it (engine axes, second axis up) plus the texts of its side files,
// and writes the scene file (3DS or Q3D), ".QZM", ".QZL" and ".QZD".
//
//   SceneBuild b(440);                               // frames 0..439
//   int chrome = b.material("CHROME", "envmap = \"chrome.jpg\";");
//   Mesh ring = torus(30, 6, 48, 16, chrome);
//   QZ_Object3D* o = b.object("Ring", ring);
//   set_track(&o->pos_track, {{0, {0, 0, 200}}, {439, {0, 0, -50}}});
//   struct camera* c = b.camera("Eye", 60);         // field of view, degrees
//   b.write(out, "SCENA2", SceneFormat::file_3ds);
//
// Faces are wound so that (a - b) x (c - b) points out of the surface, the
// side the engine draws. Mapping pairs are one per vertex, (u, v) as the
// file holds them (v = 0 at the bottom of the picture).
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "maths.h"
#include "math/vec.h"
#include "scene/material.h"
#include "scene/scene.h"

struct Output;

struct Mesh {
    std::vector<vec3> p;
    std::vector<float> uv;  // two per vertex
    std::vector<std::array<int, 3>> f;
    std::vector<int> m;  // material per face, -1 none
};

int add_vertex(Mesh* mesh, vec3 p, float u = 0, float v = 0);
void add_face(Mesh* mesh, int a, int b, int c, int material);
// Faces whose normal points against outward(face centre) are turned over.
void orient(Mesh* mesh, const std::function<vec3(vec3)>& outward);
// Outward from a centre point: right for shapes that are star-shaped.
void orient_from(Mesh* mesh, vec3 centre);
void append(Mesh* to, const Mesh& from);
void transform(Mesh* mesh, const mat4& m);
void translate(Mesh* mesh, vec3 by);
void scale(Mesh* mesh, vec3 by);
// Rotation about an axis through the origin (angle in radians).
mat4 rotation(vec3 axis, float angle);

// Surface of revolution about the y axis: profile points (radius, y) from
// bottom to top, segments around; u runs u_repeat times around, v along
// the profile. Closed at the axis when the first or last radius is 0.
Mesh lathe(const std::vector<std::array<float, 2>>& profile, int segments, float u_repeat, int material);
Mesh sphere(float radius, int rings, int segments, int material);
// A ring of tube radius r around the y axis at radius R.
Mesh torus(float R, float r, int segments, int sides, int material);
// Half sizes; each side mapped whole.
Mesh box(vec3 half, int material);
// An outline in the xy plane (star-shaped about its origin, any turn
// direction) extruded from z = -depth/2 to depth/2, with caps.
Mesh prism(const std::vector<std::array<float, 2>>& outline, float depth, int side_material, int cap_material);
// A gear outline: teeth around radius r, tooth height h.
std::vector<std::array<float, 2>> gear_outline(float r, float h, int teeth);
// Text of the bitmap font as blocks of cell x cell x depth per font pixel,
// centred on the origin, reading along +x with y up; faces between two
// set pixels are left out.
Mesh text_blocks(const char* text, float cell, float depth, int material);
// Turns every face over: a shape seen from inside (a dome, a room).
void turn_inside(Mesh* mesh);
// A flat ground in the y = 0 plane facing up, half sizes hx and hz, cut
// into nx x nz cells so lights can shade it; the picture repeats `repeat`
// times along x and as often along z as the aspect gives.
Mesh ground(float hx, float hz, int nx, int nz, float repeat, int material);
// A flat panel in the z = 0 plane facing -z (towards a viewer in front),
// half sizes hx and hy, nx x ny cells, the picture repeated ru x rv times.
Mesh panel(float hx, float hy, int nx, int ny, float ru, float rv, int material);
// The same faces twice, once turned over: seen from both sides.
void both_sides(Mesh* mesh);
// A sky: the inside of a sphere from a little below the horizon to the
// top, v from 0 at the lowest ring to 1 at the top, u repeated u_repeat
// times around.
Mesh dome(float radius, int rings, int segments, float u_repeat, int material);

// Moves every vertex along its direction from centre by f(vertex).
void displace(Mesh* mesh, vec3 centre, const std::function<float(vec3)>& f);

// Keys in engine axes. Spline values 0 unless given.
struct VKey {
    int frame;
    vec3 value;
    float tension = 0, continuity = 0, bias = 0, ease_to = 0, ease_from = 0;
};
// A rotation key: turn by angle (radians) about axis, after the key before.
struct RKey {
    int frame;
    vec3 axis;
    float angle;
    float tension = 0, continuity = 0, bias = 0, ease_to = 0, ease_from = 0;
};
// A scalar key in degrees (field of view, roll).
struct SKey {
    int frame;
    float value;
    float tension = 0, continuity = 0, bias = 0, ease_to = 0, ease_from = 0;
};

void set_track(keytrack* track, const std::vector<VKey>& keys);
void set_track(rottrack* track, const std::vector<RKey>& keys);
void set_track(scalartrack* track, const std::vector<SKey>& keys);
// A light's colour track, keys as red, green, blue from 0 to 1.
void set_colour_track(keytrack* track, const std::vector<VKey>& keys);

enum class SceneFormat { file_3ds, file_q3d };

constexpr int kMaxBuildMaterials = 32;

class SceneBuild {
public:
    explicit SceneBuild(int frames);
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;

    Scene* scene() { return &scene_; }

    // A material and its statements for the materials file; its index.
    int material(const char* name, const std::string& statements);
    // A mesh object (its vertices in its own frame), at position.
    QZ_Object3D* object(const char* name, const Mesh& mesh, vec3 position = {0, 0, 0},
                        const char* parent = nullptr);
    QZ_Object3D* dummy(const char* name, vec3 position = {0, 0, 0}, const char* parent = nullptr);
    // A camera with its field of view in degrees; position and target
    // come from the first keys of its tracks when they have any.
    struct camera* camera(const char* name, float fov_degrees, vec3 position = {0, 0, -100},
                          vec3 target = {0, 0, 0});
    omnilight* omni(const char* name, vec3 rgb, vec3 position);
    spotlight* spot(const char* name, vec3 rgb, vec3 position, vec3 target, float hotspot, float falloff);
    // Side-file blocks: a sprite for an omni light or a dummy.
    void light_sprite(const char* light, const char* picture, float scale);
    void dummy_sprite(const char* dummy, const char* picture, float scale);

    // Writes NAME.3DS or NAME.Q3D and the side files that have blocks.
    void write(Output* out, const char* name, SceneFormat format);

private:
    Scene scene_;
    Material materials_[kMaxBuildMaterials + 2];
    std::string qzm_, qzl_, qzd_;
};
