// points.h - a seeded cloud of points, drawn as pixels or sprites through
// a scene's camera.
//
// The points are made once, at init, from the seed: in a box, in a ball,
// on a sphere, or over the faces of one mesh of a scene file (its vertex
// coordinates as the file holds them). Each frame the keys place and turn
// the cloud (time 0 to 1 over the window, x, y, z, then turns about x, y
// and z, in that order), and it is drawn through the camera of the scene
// that drew last in the same frame, depth-tested against that scene's
// depth buffer with the depth bias its faces were painted with, so the
// scene's faces hide the points behind them and the points hide what lies
// behind them. Without such a scene it is drawn through a camera of its
// own at `eye`, looking at the origin (60 degrees across), untested.
// A cloud on a mesh that `ride`s is carried by that scene's object of the
// same number, name and face count as the scene moves it (its world
// matrix after the keys): points on the surface of an animated object.
//
//   PointsEffect cloud;
//   cloud.shape = POINTS_ON_SPHERE;
//   cloud.count = 10000;
//   cloud.extent = {80, 80, 80};              // radius: extent.x
//   cloud.add_key(0, {0, 0, 0}, {0, 0, 0});   // time, place, turns
//   cloud.add_key(1, {0, 0, 0}, {0, 1, 0});   // one turn about y
//   cloud.set_target(&frame);
//   cloud.set_window(0.1, 0.2);
//   cloud.init();                             // the points
//   cloud.do_frame(p);
#pragma once

#include <cstdint>

#include "display/image.h"
#include "platform/message.h"
#include "raster/paint.h"
#include "scene/scene.h"
#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"

constexpr int kPointsMaxCount = 50000;
constexpr int kPointsKeyCapacity = 10;

enum PointsShape : int32_t {
    POINTS_IN_BOX = 0,     // half sizes extent
    POINTS_IN_SPHERE = 1,  // radius extent.x
    POINTS_ON_SPHERE = 2,  // radius extent.x
    POINTS_ON_MESH = 3,    // the faces of the mesh, scaled by extent / 100
};

struct PointsKey {
    float time = 0;  // 0 to 1 over the window
    vec3 place = {0, 0, 0};
    vec3 turns = {0, 0, 0};  // about x, y, z
};

class PointsEffect : public DemoEffect {
public:
    int32_t shape = POINTS_IN_SPHERE;
    int32_t count = 2000;
    uint32_t seed = 1;
    vec3 extent = {100, 100, 100};
    uint32_t colour = 0xFFFFFF;
    float sprite_size = 0;  // world units; 0: single pixels
    vec3 eye = {0, 0, -300};
    int32_t mesh = 0;  // the object of `scene` that POINTS_ON_MESH covers
    // POINTS_ON_MESH: moves with the drawn scene's object `mesh` when it
    // has the mesh's name and face count (the keys then in its frame).
    bool ride = false;
    PointsKey keys[kPointsKeyCapacity];
    int32_t key_count = 0;

    Scene scene;            // owned; read for POINTS_ON_MESH
    bool scene_read = false;
    Image sprite_picture;   // owned; none: sprites in the flat colour
    vec3* points = nullptr; // count of them, owned
    int32_t made = 0;       // points made by init
    struct camera own_camera;
    MaterialPaint sprite_material;

    // "points error: ..." naming the file and what is wrong with it.
    ReadResult load_scene_checked(const char* base_name);
    ReadResult load_sprite_checked(const char* file_name);
    void release();

    // Time clamped to [0, 1]; an eleventh key is ignored.
    void add_key(float time, vec3 place, vec3 turns);
    // The cloud's object-to-world matrix at local time t (no key: identity).
    void place_at(float t, mat4* world) const;

    void init() override;
    ReadResult init_checked();
    void do_frame(double p) override;
};

// Kind "points": parameters shape, count, seed, extent, colour, sprite,
// keys, eye, mesh, ride; files: a scene's base name (the mesh of POINTS_ON_MESH)
// and/or a sprite picture (told apart by the picture's extension). No
// state of its own: it writes into the depth buffer of the scene it plays
// with, which is that scene's state.
extern const EffectKind kPointsKind;
