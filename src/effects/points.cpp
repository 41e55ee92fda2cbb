/*
 * Makes a seeded cloud of points once and draws it every frame as single pixels or as squares.
 * Loading reads an optional scene and sprite picture; init_checked then needs them and the target,
 * fills and orders the point array, and prepares a camera and a material of its own. do_frame
 * places the cloud from its keys and, when a scene has already drawn for the same time into the
 * same target, takes over that scene's camera, depth buffer and depth bias. It therefore has to
 * run after that scene. The raster state is global and shared with other drawing code, so changes
 * to it are undone before do_frame returns.
 */
#include "effects/points.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "assets/scene_file.h"
#include "display/canvas.h"
#include "effects/effect_files.h"
#include "effects/scene_effect.h"
#include "math/trig.h"
#include "raster/raster_state.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "render/point_cloud.h"
#include "render/scene_frame.h"
#include "render/zbuffer.h"
#include "timeline/show_table.h"

namespace {

// Radians in one full turn. The keys hold turns, so 0.25 is a quarter turn; place_at multiplies by
// this before it calls turn_matrix.
constexpr float kTurn = 6.283185307179586f;

// Rotation about x, then y, then z (angles in radians), into m's upper 3 x 3.
void turn_matrix(vec3 a, mat4* m) {
    const float sx = trig_sin(a.x), cx = trig_cos(a.x);
    const float sy = trig_sin(a.y), cy = trig_cos(a.y);
    const float sz = trig_sin(a.z), cz = trig_cos(a.z);
    // Only the upper 3 x 3 is written below, so the identity supplies the last row and a zero
    // translation, which place_at then fills in. Points are columns to the right of the matrix: a
    // quarter turn about z sets m[0][1] = -1 and m[1][0] = 1 and takes (1, 0, 0) to (0, 1, 0).
    mat4_identity(m);
    // Rz * Ry * Rx
    m->m[0][0] = cz * cy;
    m->m[0][1] = cz * sy * sx - sz * cx;
    m->m[0][2] = cz * sy * cx + sz * sx;
    m->m[1][0] = sz * cy;
    m->m[1][1] = sz * sy * sx + cz * cx;
    m->m[1][2] = sz * sy * cx - cz * sx;
    m->m[2][0] = -sy;
    m->m[2][1] = cy * sx;
    m->m[2][2] = cy * cx;
}

float lerp(float a, float b, float f) { return a + (b - a) * f; }

// 10 bits of v spread to every third bit.
uint32_t spread_bits(uint32_t v) {
    // Each step moves the upper half of every group of bits further up and masks off the copies
    // left behind. For v = 5 (bits 0 and 2) the value is still 5 after the second mask, 0x41 after
    // the third, and stays 0x41: bits 0 and 6.
    v &= 1023;
    v = (v | v << 16) & 0x030000FF;
    v = (v | v << 8) & 0x0300F00F;
    v = (v | v << 4) & 0x030C30C3;
    v = (v | v << 2) & 0x09249249;
    return v;
}

// The points in the order of a Morton curve through their bounding box:
// neighbours in the list are neighbours in space, and so on the screen and
// in the depth buffer, whatever the turn (the same set of points, drawn in
// a kinder order for the caches).
void order_by_place(vec3* points, int count) {
    // Reads the first point without a test, so count must be at least 1; init_checked refuses
    // less.
    vec3 lo = points[0], hi = points[0];
    for (int i = 1; i < count; ++i) {
        lo = {std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z)};
        hi = {std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z)};
    }
    // Maps an axis of the box to 0 to 1023, the ten bits that spread_bits takes. Between -100 and
    // 100 a value of 0 gives 511 and the upper end 1023. An axis on which all points agree gives 0
    // and avoids dividing 0 by 0.
    auto cell = [](float v, float a, float b) { return b > a ? uint32_t((v - a) / (b - a) * 1023.0f) : 0u; };
    std::vector<std::pair<uint32_t, vec3>> keyed(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const vec3& p = points[i];
        // x takes bits 0, 3, 6 and so on, y the bits one above and z two above, 30 bits in all.
        // Cell (1, 1, 0) gets the key 3.
        keyed[size_t(i)] = {spread_bits(cell(p.x, lo.x, hi.x)) | spread_bits(cell(p.y, lo.y, hi.y)) << 1 |
                                spread_bits(cell(p.z, lo.z, hi.z)) << 2,
                            p};
    }
    // Only the keys are compared, and the sort is stable: points that share a cell keep the order
    // in which they were made, so one cloud always ends up in one order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < count; ++i) points[i] = keyed[size_t(i)].second;
}

}  // namespace

namespace {

const Scene kNoScene;  // a Scene is too big for a temporary on a small stack

}  // namespace

// Puts the effect back to having nothing loaded or made, and can be called again without harm.
// made = 0 and the null pointer turn do_frame into a no-op until the next init_checked. Parameters
// such as the keys and the shape are kept.
void PointsEffect::release() {
    if (scene_read) free_scene(&scene);
    scene = kNoScene;
    scene_read = false;
    image_release(&sprite_picture);
    delete[] points;
    points = nullptr;
    made = 0;
}

ReadResult PointsEffect::load_scene_checked(const char* base_name) {
    if (scene_read) free_scene(&scene);
    scene = kNoScene;
    // Set before the outcome is known, so whatever a failed read left in the scene is still freed
    // by release or by the next load.
    scene_read = true;
    // The leading :: picks the free function; without it the name would find this method, which
    // takes other arguments.
    ReadResult r = ::load_scene_checked(&scene, base_name);
    if (!r.ok) return read_failure_about(r, "points error: %s:", base_name);
    // The object number is tested against the file just read, so mesh has to be set before
    // loading. The test applies whatever the shape is.
    if (mesh < 0 || mesh >= scene.object_count)
        return read_failuref("points error: %s has no object %d (it has %d, from 0)", base_name, int(mesh),
                             int(scene.object_count));
    const QZ_Object3D* o = scene.objects[mesh];
    vec3 probe;
    // Asks for a trial cloud of one point to learn whether the object has faces to put points on.
    // init_checked does not look at the result of cloud_on_mesh, so an unfit mesh has to be
    // refused here.
    if (o->kind != OBJECT_MESH || !cloud_on_mesh(&probe, 1, 1, o))
        return read_failuref("points error: object %d of %s (%s) is no mesh with faces", int(mesh), base_name,
                             o->name ? o->name : "no name");
    return r;
}

ReadResult PointsEffect::load_sprite_checked(const char* file_name) {
    return load_span_texture(file_name, &sprite_picture, "points", "sprite picture");
}

void PointsEffect::add_key(float time, vec3 place, vec3 turns) {
    if (key_count >= kPointsKeyCapacity) return;
    // Written as a negation so that a time that is not a number becomes 0 as well. Keys stay in
    // the order of the calls, and place_at expects their times to rise.
    if (!(time >= 0.0f)) time = 0.0f;
    if (time > 1.0f) time = 1.0f;
    keys[key_count++] = PointsKey{time, place, turns};
}

void PointsEffect::place_at(float t, mat4* world) const {
    PointsKey k;
    // At or before the first key the cloud stands still at that key. With no keys at all neither
    // branch runs, and k keeps its default values.
    if (key_count == 1 || (key_count > 1 && !(t > keys[0].time))) {
        k = keys[0];
    } else if (key_count > 1) {
        // The search stops at the last key at the latest, so d is a valid index even when t lies
        // past every key.
        int d = 1;
        while (d < key_count - 1 && !(keys[d].time >= t)) ++d;
        const PointsKey &a = keys[d - 1], &b = keys[d];
        const float span = b.time - a.time;
        // The clamp holds the cloud at the last key instead of letting it run on. For keys at 0.2
        // and 0.6, t = 0.5 gives 0.75 and t = 0.9 gives 1. Two keys at the same time give the
        // later one.
        const float f = span > 0 ? std::clamp((t - a.time) / span, 0.0f, 1.0f) : 1.0f;
        k.place = {lerp(a.place.x, b.place.x, f), lerp(a.place.y, b.place.y, f), lerp(a.place.z, b.place.z, f)};
        // Turns are blended as plain numbers, not along the shortest way round: from 0 to 2 the
        // cloud spins twice.
        k.turns = {lerp(a.turns.x, b.turns.x, f), lerp(a.turns.y, b.turns.y, f), lerp(a.turns.z, b.turns.z, f)};
    }
    turn_matrix(vec3{k.turns.x * kTurn, k.turns.y * kTurn, k.turns.z * kTurn}, world);
    // The place goes into the last column beside the rotation, so the cloud turns about its own
    // origin first and is moved afterwards.
    world->m[0][3] = k.place.x;
    world->m[1][3] = k.place.y;
    world->m[2][3] = k.place.z;
}

void PointsEffect::init() { exit_on_failure(init_checked()); }

ReadResult PointsEffect::init_checked() {
    if (count < 1 || count > kPointsMaxCount)
        return read_failuref("points error: count must be 1 to %d", kPointsMaxCount);
    // Tested again after loading, because the shape or the object number may have been set since
    // then, and the mesh branch below indexes scene.objects directly.
    if (shape == POINTS_ON_MESH && (!scene_read || mesh < 0 || mesh >= scene.object_count))
        return read_failure("points error: shape 3 (on a mesh) needs a scene's base name among the files");
    delete[] points;
    points = new vec3[size_t(count)];
    // made records the length of the array. count is a parameter that can change later, and
    // do_frame must not read past the points that exist.
    made = count;
    switch (shape) {
        case POINTS_IN_BOX: cloud_in_box(points, count, seed, extent); break;
        case POINTS_IN_SPHERE: cloud_in_sphere(points, count, seed, extent.x); break;
        case POINTS_ON_SPHERE: cloud_on_sphere(points, count, seed, extent.x); break;
        default: {
            cloud_on_mesh(points, count, seed, scene.objects[mesh]);
            // For a mesh the extent is a percentage per axis: 200, 100, 100 turns the point (3, 4,
            // 5) into (6, 4, 5).
            const vec3 k{extent.x / 100, extent.y / 100, extent.z / 100};
            for (int i = 0; i < count; ++i) points[i] = {points[i].x * k.x, points[i].y * k.y, points[i].z * k.z};
        }
    }
    order_by_place(points, count);
    // This camera serves frames in which no scene's camera can be used. It reads the target's
    // size, so the target has to be set before init, and init has to run again if a target of
    // another size is set. camera_look comes last because it works from the fields filled in
    // above.
    own_camera = camera{};
    own_camera.position = eye;
    own_camera.target = {0, 0, 0};
    own_camera.far = 1e6f;
    own_camera.half_fov = kTurn / 12;  // 60 degrees across
    own_camera.tan_half_fov = std::tan(own_camera.half_fov);
    own_camera.half_width = float(target->width) / 2;
    own_camera.half_height = float(target->height) / 2;
    camera_look(&own_camera);
    // Starts from an empty material so that a second init without a sprite picture does not keep
    // the old texture. The material points at this object's own sprite_picture, so the effect must
    // stay where it is in memory.
    sprite_material = MaterialPaint{};
    if (image_has_pixels(&sprite_picture)) {
        sprite_material.paint_flags = PAINT_TEXTURE;
        sprite_material.texture = &sprite_picture;
        sprite_material.triangle_routine = tri_tex;
        sprite_material.span_routine = span_tex;
    } else {
        sprite_material.paint_flags = PAINT_FLAT;
        sprite_material.triangle_routine = tri_flat;
        sprite_material.span_routine = span_flat;
    }
    return ReadResult{};
}

void PointsEffect::do_frame(double p) {
    if (!points || made <= 0) return;
    float t = float((p - start) / (end - start));
    // An empty window makes the division infinite or not a number; the cloud is then placed as at
    // the window's start.
    if (!std::isfinite(t)) t = 0.0f;
    mat4 world;
    place_at(t, &world);
    // Through the scene that drew last in this frame, into its depth buffer.
    const SceneEffect* drawn = g_scene_drawn.effect;
    // g_scene_drawn outlives the frame, so it is used only if it carries exactly this p and the
    // same target. The exact comparison of doubles holds as long as both effects are given the
    // same value in a frame.
    const bool with_scene = drawn && g_scene_drawn.p == p && drawn->scene.camera && drawn->target == target;
    if (with_scene && ride && shape == POINTS_ON_MESH) {
        const QZ_Object3D* carrier = mesh < drawn->scene.object_count ? drawn->scene.objects[mesh] : nullptr;
        const QZ_Object3D* own = scene.objects[mesh];
        // A scene's set-up splits the faces into four groups.
        const int32_t carried_faces = carrier ? carrier->lit_env_count + carrier->env_count + carrier->lit_count +
                                                    carrier->face_count
                                              : -1;
        // The number alone could name a different object in the other scene, so face count and
        // name must agree as well. Otherwise the keys place the cloud in the world as if ride were
        // off.
        if (carried_faces == own->face_count && carrier->name && own->name &&
            std::strcmp(carrier->name, own->name) == 0) {
            // The copy is needed because world is both a factor and the destination. The keyed
            // placement acts first, in the object's frame, and the object's own movement follows.
            const mat4 keyed = world;
            mat4_mul(&carrier->world, &keyed, &world);
        }
    }
    const struct camera* c = with_scene ? drawn->scene.camera : &own_camera;
    DepthView depth;
    // Without a scene that has a depth buffer the view keeps its default, and the calls below pass
    // null when it has no words.
    if (with_scene && drawn->scene.zbuffer) depth = zbuffer_view(drawn->scene.zbuffer);
    // The scene's bias makes the cloud's depths comparable with those the scene wrote. The old
    // value is put back at the end, or whatever draws next would inherit it.
    const float bias = raster_state.depth_bias;
    if (with_scene) raster_state.depth_bias = g_scene_drawn.depth_bias;
    if (sprite_size > 0) {
        const uint32_t flat = raster_state.flat_colour;
        // Sprites without a picture are painted by the flat routines, which take their colour from
        // the raster state; draw_cloud_pixels is given the colour directly.
        raster_state.flat_colour = colour;
        draw_cloud_sprites(points, made, world, c, target, depth.words ? &depth : nullptr, &sprite_material,
                           sprite_size);
        raster_state.flat_colour = flat;
    } else {
        draw_cloud_pixels(points, made, world, c, target, depth.words ? &depth : nullptr, colour);
    }
    raster_state.depth_bias = bias;
}

// ---- the kind ----

namespace {

// Fixed storage for the clouds of a show; the kind's capacity follows the size of this array.
PointsEffect g_points[8];
int g_points_count = 0;

PointsEffect* as_points(DemoEffect* e) { return static_cast<PointsEffect*>(e); }
const PointsEffect* as_points(const DemoEffect* e) { return static_cast<const PointsEffect*>(e); }

// Reads three numbers without looking at the count, so it suits only parameters declared with
// three, such as extent and eye.
vec3 vec_of(const ParamValue& v) { return vec3{float(v.numbers[0]), float(v.numbers[1]), float(v.numbers[2])}; }

const ParamDecl kPointsParams[] = {
    {"shape", PARAM_INT, 1, 1, 1, 0, 3, {POINTS_IN_SPHERE}, 1, false,
     "0 in a box, 1 in a ball, 2 on a sphere, 3 on the faces of a mesh of the scene file given",
     [](DemoEffect* e, const ParamValue& v) { as_points(e)->shape = int32_t(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_points(e)->shape)}; }},
    {"count", PARAM_INT, 1, 1, 1, 1, kPointsMaxCount, {2000}, 1, false, "how many points",
     [](DemoEffect* e, const ParamValue& v) { as_points(e)->count = int32_t(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_points(e)->count)}; }},
    {"seed", PARAM_INT, 1, 1, 1, 0, 4294967295.0, {1}, 1, false, "the same seed makes the same points everywhere",
     [](DemoEffect* e, const ParamValue& v) { as_points(e)->seed = uint32_t(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_points(e)->seed)}; }},
    {"extent", PARAM_NUMBER, 3, 1, 1, 0, 1e6, {100, 100, 100}, 3, false,
     "the box's half sizes x, y, z; the sphere's radius is the first; a mesh is scaled by them / 100",
     [](DemoEffect* e, const ParamValue& v) { as_points(e)->extent = vec_of(v); },
     [](const DemoEffect* e, ParamValue* v) {
         const vec3 x = as_points(e)->extent;
         *v = ParamValue{x.x, x.y, x.z};
     }},
    {"colour", PARAM_INT, 3, 1, 1, 0, 255, {255, 255, 255}, 3, true,
     "the points' red, green, blue (pixels, and sprites without a picture)",
     [](DemoEffect* e, const ParamValue& v) {
         // Packs red, green and blue into the low three bytes: 255, 128, 0 becomes 0xFF8000. The
         // getter takes them apart the same way.
         as_points(e)->colour = uint32_t(v.numbers[0]) << 16 | uint32_t(v.numbers[1]) << 8 | uint32_t(v.numbers[2]);
     },
     [](const DemoEffect* e, ParamValue* v) {
         const uint32_t c = as_points(e)->colour;
         *v = ParamValue{double(c >> 16 & 255), double(c >> 8 & 255), double(c & 255)};
     }},
    {"sprite", PARAM_NUMBER, 1, 1, 1, 0, 1e4, {0}, 1, true,
     "0: one pixel per point; above 0: a square of this size in world units (the sprite picture, or the colour)",
     [](DemoEffect* e, const ParamValue& v) { as_points(e)->sprite_size = float(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{as_points(e)->sprite_size}; }},
    {"keys", PARAM_NUMBER, 7, 0, kPointsKeyCapacity, -1e6, 1e6, {}, 0, true,
     "where the cloud stands and how it is turned: time 0 to 1, x, y, z, turns about x, y, z per key (none: at "
     "the origin)",
     [](DemoEffect* e, const ParamValue& v) {
         PointsEffect* c = as_points(e);
         // Emptied first, so the new list replaces the old one instead of adding to it. The loop
         // below takes whole groups of seven only: 15 numbers make two keys.
         c->key_count = 0;
         for (int k = 0; k + 7 <= v.count; k += 7) {
             const double* n = &v.numbers[k];
             c->add_key(float(n[0]), vec3{float(n[1]), float(n[2]), float(n[3])},
                        vec3{float(n[4]), float(n[5]), float(n[6])});
         }
     },
     [](const DemoEffect* e, ParamValue* v) {
         const PointsEffect* c = as_points(e);
         *v = ParamValue{};
         // Returns the stored keys, so a time that add_key limited to 1 reads back as 1.
         for (int k = 0; k < c->key_count; ++k) {
             const PointsKey& key = c->keys[k];
             for (float x : {key.time, key.place.x, key.place.y, key.place.z, key.turns.x, key.turns.y, key.turns.z})
                 v->numbers[v->count++] = x;
         }
     }},
    {"eye", PARAM_NUMBER, 3, 1, 1, -1e6, 1e6, {0, 0, -300}, 3, false,
     "where its own camera stands, looking at the origin, when no scene drew before it in the frame",
     [](DemoEffect* e, const ParamValue& v) { as_points(e)->eye = vec_of(v); },
     [](const DemoEffect* e, ParamValue* v) {
         const vec3 x = as_points(e)->eye;
         *v = ParamValue{x.x, x.y, x.z};
     }},
    {"mesh", PARAM_INT, 1, 1, 1, 0, kMaxObjects - 1, {0}, 1, false,
     "shape 3: the object of the scene file whose faces the points cover (as mg-inspect lists the objects)",
     [](DemoEffect* e, const ParamValue& v) { as_points(e)->mesh = int32_t(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_points(e)->mesh)}; }},
    {"ride", PARAM_INT, 1, 1, 1, 0, 1, {0}, 1, true,
     "shape 3, 1: the cloud moves with the object numbered mesh of the scene drawn before it, when it has the "
     "mesh's name and faces (the keys then in the object's frame)",
     [](DemoEffect* e, const ParamValue& v) { as_points(e)->ride = v.numbers[0] != 0; },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{as_points(e)->ride ? 1.0 : 0.0}; }},
};

bool is_picture_name(const char* file) {
    // Only the text after the last dot counts, in either case of letters. A name without one of
    // the three endings is taken for a scene's base name, even if it contains a dot.
    const char* dot = std::strrchr(file, '.');
    return dot && (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0 || strcasecmp(dot, ".pcx") == 0);
}

ReadResult load_points(DemoEffect* e, const ShowEntry& entry) {
    PointsEffect* c = as_points(e);
    // Released first, so a scene or sprite that the entry no longer lists does not linger. The
    // points go too and must be made again by init_checked.
    c->release();
    ReadResult r;
    // Stops at the first file that fails and returns its message. With no files at all r stays as
    // it was created, which is enough for the shapes that need no mesh.
    for (int i = 0; i < entry.file_count && r.ok; ++i)
        r = is_picture_name(entry.files[i]) ? c->load_sprite_checked(entry.files[i])
                                            : c->load_scene_checked(entry.files[i]);
    return r;
}

// Tells whether a given file belongs to this entry. A picture must match by its whole name, but a
// scene is listed by base name and stands for every file that adds a dot and an ending.
bool points_reads(const DemoEffect*, const ShowEntry& entry, const char* file) {
    for (int i = 0; i < entry.file_count; ++i) {
        const char* name = entry.files[i];
        if (is_picture_name(name)) {
            if (strcasecmp(name, file) == 0) return true;
            continue;
        }
        const size_t length = std::strlen(name);
        // file[length] can be read because the comparison has just matched that many characters.
        // The dot keeps longer names apart: the base name room matches ROOM.abc but not room2.abc.
        if (strncasecmp(file, name, length) == 0 && file[length] == '.') return true;
    }
    return false;
}

}  // namespace

const EffectKind kPointsKind = {
    .name = "points",
    .meaning = "a seeded cloud of points (in a box, in a ball, on a sphere or on a mesh) as pixels or sprites, drawn "
               "through the camera and into the depth buffer of the scene that drew before it in the frame",
    .capacity = static_cast<int>(std::size(g_points)),
    .make = [] { return kind_pool_make(g_points, &g_points_count); },
    .params = kPointsParams,
    .param_count = static_cast<int>(std::size(kPointsParams)),
    .min_files = 0,
    .max_files = 2,
    .files_meaning = "a scene's base name (shape 3 covers its mesh) and/or a sprite picture (JPG or PCX, sides 8 "
                     "to 1024, powers of two)",
    .reads = points_reads,
    .load = load_points,
    .failed_load_unfit = true,
    .start = [](DemoEffect* e) { return as_points(e)->init_checked(); },
    .operations = kDoFrameOperation,
    .operation_count = 1,
};
