/*
 * Readies a loaded scene once and then paints it frame by frame. setup_scene converts angles and
 * colours in place, links the objects and allocates the sorted list and the buckets, so it must
 * succeed, and run once, before draw_scene_frame. Each frame empties those lists, poses camera,
 * lights and objects, lets the object pipeline refill the lists, then paints the opaque buckets
 * before the sorted transparent faces. The depth bias rises after each frame, which lets the depth
 * buffer go uncleared except at the first frame and the quarter points.
 */
#include "render/scene_frame.h"

#include <cmath>
#include <utility>

#include "display/canvas.h"
#include "math/bezier.h"
#include "math/sqrt_table.h"
#include "math/trig.h"
#include "platform/message.h"
#include "raster/paint_select.h"
#include "raster/raster_state.h"
#include "render/mesh_prepare.h"
#include "render/object_pipeline.h"
#include "render/render_context.h"
#include "render/zbuffer.h"
#include "scene/material.h"

namespace {

constexpr float kDegreesToHalfRadians = 0.008726646259971648f;  // pi / 360

template <class Track>
bool single_key_at_frame_0(const Track& track) {
    return track.count == 1 && track.keys && track.keys[0].frame == 0;
}

// Makes a single key at frame 0 the owner's constant value.
template <class Track, class Value>
void make_static(Track* track, Value* value) {
    if (!single_key_at_frame_0(*track)) return;
    *value = track->keys[0].value;
    // With no keys left, camera_tracks skips the track and the copied value stands.
    track->count = 0;
}

// Colour keys were stored like positions, y and z exchanged.
void colour_keys_to_light(keytrack* track) {
    for (int32_t k = 0; k < track->count; ++k) {
        vec3_swap_yz(&track->keys[k].value);
        vec3_scale(&track->keys[k].value, kLightScale, &track->keys[k].value);
    }
}

// Inward normals of the side planes in camera space, all through the eye. At a half_fov of 45
// degrees the left one is (0.707, 0, 0.707): (-1, 0, 1) lies on the plane and (-2, 0, 1) is
// outside. One angle serves all four, so the volume is as high as it is wide.
void set_planes(struct camera* c) {
    const float a = c->half_fov;
    const float ca = trig_cos(a), sa = trig_sin(a);
    c->planes[0] = {ca, 0, sa};   // left
    c->planes[1] = {-ca, 0, sa};  // right
    c->planes[2] = {0, ca, sa};   // bottom
    c->planes[3] = {0, -ca, sa};  // top
}

template <class Track>
void raise_to_last_key(const Track& track, int32_t* end_frame) {
    if (track.count > 0 && track.keys[track.count - 1].frame > *end_frame) *end_frame = track.keys[track.count - 1].frame;
}

// Both steps belong together: with the bias back at 0 and old depths left in place, new faces
// would lose to those painted under a higher bias. The clear value -1 lies below every 1 / z in
// view.
void clear_depth(Scene* scene) {
    scene->zbuffer->clear(-1.0f);
    raster_state.depth_bias = 0;
}

// Mapping belongs to a face's corner but is painted from the vertex's screen record, which
// neighbouring faces share. It is therefore copied just before each face is painted; an earlier
// copy could be overwritten by a neighbour's.
inline void load_mapping(const face* f) {
    f->a->screen->u = f->uva->u;
    f->a->screen->v = f->uva->v;
    f->b->screen->u = f->uvb->u;
    f->b->screen->v = f->uvb->v;
    f->c->screen->u = f->uvc->u;
    f->c->screen->v = f->uvc->v;
}

// Stamps advance by 4, which leaves the low bit free to mark a vertex behind the near plane; one
// such corner is enough.
inline bool clipped(const face* f) { return ((f->a->stamp | f->b->stamp | f->c->stamp) & 1) != 0; }

}  // namespace

// Sizes the object's share of the sorted list, so its test must agree with the one that leaves
// materials without a bucket in setup_scene.
int32_t transparent_faces(const QZ_Object3D* o) {
    int32_t t = 0;
    for (int32_t k = 0; k < o->face_count; ++k) {
        // A face without its own material is painted with the object's
        // default one (Q3D), which may be transparent too.
        const Material* m = o->faces[k].material ? o->faces[k].material : o->default_material;
        if (m && m->trasparency != 0) ++t;
    }
    return t;
}

void prepare_lights(Scene* scene) {
    for (int32_t i = 0; i < scene->omni_count; ++i) {
        omnilight& light = scene->omnis[i];
        colour_keys_to_light(&light.colour_track);
        light.colour_track.prepare();
        light.pos_track.prepare();
        make_static(&light.pos_track, &light.position);
        make_static(&light.colour_track, &light.colour);
        if (light.sprite)
            build_quad(light.sprite, light.quad_vertices, light.quad_screen, light.quad_uv, light.quad_faces,
                       &light.sprite_material, &light.sprite_width, &light.sprite_height);
    }
    for (int32_t i = 0; i < scene->spot_count; ++i) {
        spotlight& light = scene->spots[i];
        // The whole cone angle in degrees becomes half of it in radians: 90 gives 0.785.
        light.falloff = light.falloff * kDegreesToHalfRadians;
        light.cos_falloff = trig_cos(light.falloff);
        light.hotspot = light.hotspot * kDegreesToHalfRadians;
        colour_keys_to_light(&light.colour_track);
        light.colour_track.prepare();
        light.pos_track.prepare();
        light.target_track.prepare();
        make_static(&light.pos_track, &light.position);
        make_static(&light.target_track, &light.target);
        make_static(&light.colour_track, &light.colour);
    }
}

// Turns the roll the other way. The fixed value also goes from degrees to radians (90 becomes
// -1.571), while keys only change sign here. It must run before prepare_cameras, where a lone key
// at frame 0 is copied into roll.
void prepare_roll_3DS(Scene* scene) {
    for (int32_t i = 0; i < scene->camera_count; ++i) {
        struct camera& c = scene->cameras[i];
        c.roll = -(c.roll * 0.017453292f);  // the roll track's own conversion
        for (int32_t k = 0; k < c.roll_track.count; ++k) c.roll_track.keys[k].value = -c.roll_track.keys[k].value;
    }
}

void prepare_camera(struct camera* c, const Canvas* target) {
    for (int32_t k = 0; k < c->fov_track.count; ++k) c->fov_track.keys[k].value *= 0.5f;  // whole angle given
    c->pos_track.prepare();
    c->target_track.prepare();
    c->roll_track.prepare();
    c->fov_track.prepare();
    make_static(&c->pos_track, &c->position);
    make_static(&c->target_track, &c->target);
    make_static(&c->roll_track, &c->roll);
    // Not left to make_static, because the tangent has to follow the angle.
    if (single_key_at_frame_0(c->fov_track)) {
        c->half_fov = c->fov_track.keys[0].value;
        c->tan_half_fov = trig_tan(std::fabs(c->half_fov));
        c->fov_track.count = 0;
    }
    set_planes(c);
    // A camera with no keys left stays at -1, so for frames from 0 on choose_camera takes it only
    // as the last in the list.
    c->end_frame = -1;
    raise_to_last_key(c->pos_track, &c->end_frame);
    raise_to_last_key(c->target_track, &c->end_frame);
    raise_to_last_key(c->roll_track, &c->end_frame);
    raise_to_last_key(c->fov_track, &c->end_frame);
    c->half_width = float(target->width / 2);
    c->half_height = float(target->height / 2);
}

// Sorts by end_frame, which choose_camera depends on: with ends 100 and 250, frame 50 shows the
// first camera, frame 100 the second, and frame 300 still the second.
void prepare_cameras(Scene* scene, const Canvas* target) {
    const int32_t n = scene->camera_count;
    for (int32_t i = 0; i < n; ++i) prepare_camera(&scene->cameras[i], target);
    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (scene->cameras[j].end_frame < scene->cameras[i].end_frame) std::swap(scene->cameras[i], scene->cameras[j]);
}

ReadResult prepare_objects_3DS(Scene* scene) {
    int64_t sorted = 0;
    for (int32_t i = 0; i < scene->object_count; ++i) {
        QZ_Object3D* o = scene->objects[i];
        o->omni_count = scene->omni_count;
        o->spot_count = scene->spot_count;
        sorted += transparent_faces(o);
        prepare_3DS(o);
    }
    scene->sorted_faces = new face*[size_t(sorted + 2 * scene->omni_count)];
    return link_by_numbers_checked(scene);
}

ReadResult prepare_objects_Q3D(Scene* scene) {
    int64_t sorted = 0;
    for (int32_t i = 0; i < scene->object_count; ++i) {
        QZ_Object3D* o = scene->objects[i];
        o->omni_count = scene->omni_count;
        o->spot_count = scene->spot_count;
        sorted += o->kind == OBJECT_DUMMY ? 2 * int64_t(o->face_count) : transparent_faces(o);
    }
    // Linking comes before prepare_Q3D here, the reverse of the 3DS path, and a failure returns
    // with sorted_faces not yet allocated.
    const ReadResult linked = link_by_names_checked(scene);
    if (!linked.ok) return linked;
    for (int32_t i = 0; i < scene->object_count; ++i) prepare_Q3D(scene->objects[i]);
    scene->sorted_faces = new face*[size_t(sorted + 2 * scene->omni_count + 2)];
    return ReadResult{};
}

// Needs at least one camera, which setup_scene checks; the last one serves when no camera ends
// after frame.
void choose_camera(Scene* scene, float frame) {
    int32_t chosen = scene->camera_count - 1;
    for (int32_t i = 0; i < scene->camera_count; ++i) {
        if (float(scene->cameras[i].end_frame) > frame) {
            chosen = i;
            break;
        }
    }
    scene->camera = &scene->cameras[chosen];
    render_context.near = scene->camera->near;
    render_context.inv_near = 1.0f / scene->camera->near;
}

void camera_tracks(struct camera* c, float frame) {
    if (c->pos_track.count > 0) c->pos_track.evaluate(frame, &c->position);
    if (c->target_track.count > 0) c->target_track.evaluate(frame, &c->target);
    if (c->roll_track.count > 0) c->roll_track.evaluate(frame, &c->roll);
    // Angle, tangent and planes change together: the tangent sets the focal lengths, the planes do
    // the culling.
    if (c->fov_track.count > 0) {
        c->fov_track.evaluate(frame, &c->half_fov);
        c->tan_half_fov = trig_tan(c->half_fov);
        set_planes(c);
    }
}

void update_camera(struct camera* c, float frame) {
    camera_tracks(c, frame);
    camera_look(c);
}

// Builds the view matrix: the camera is moved to the origin, then turned. Yaw and pitch come from
// the direction to the target, which must differ from the position because pitch divides by the
// distance. Row 2 of the rotation is the unit direction to the target, so camera z measures
// distance along the line of sight; a target straight along +z with no roll gives no turn at all.
// Call it again whenever position, target, roll or tangent changes.
void camera_look(struct camera* c) {
    mat4 t;
    vec3 minus_position;
    vec3_neg(&c->position, &minus_position);
    mat4_translation(&t, &minus_position);
    vec3 d;
    vec3_sub(&c->target, &c->position, &d);
    c->focal_x = c->half_width / c->tan_half_fov;
    c->focal_y = c->half_width * kFocalYFactor / c->tan_half_fov;

    const float yaw = -trig_atan2(d.x, d.z);
    const float pitch = trig_asin(d.y / vec3_length(&d));
    const float r = -c->roll;
    const float sy = trig_sin(yaw), cy = trig_cos(yaw);
    const float sp = trig_sin(pitch), cp = trig_cos(pitch);
    const float sr = trig_sin(r), cr = trig_cos(r);
    float (*m)[4] = c->rotation.m;
    m[0][0] = sr * sp * sy + cr * cy;
    m[0][1] = sr * cp;
    m[0][2] = cr * sy - sr * sp * cy;
    m[1][0] = cr * sp * sy - sr * cy;
    m[1][1] = cr * cp;
    m[1][2] = -cr * sp * cy - sr * sy;
    m[2][0] = -cp * sy;
    m[2][1] = sp;
    m[2][2] = cp * cy;
    mat4_mul(&c->rotation, &t, &c->view);
}

namespace {

// A face of the sorted list with its depth beside it: the sort then reads
// one array in order instead of every face record.
struct DepthKey {
    float depth;
    face* f;
};

inline float depth_of(const face* f) { return f->depth; }
inline float depth_of(const DepthKey& k) { return k.depth; }

// Quicksort by ascending depth. The same steps on faces and on keys: the
// same comparisons of the same values give the same order.
template <class Item>
void sort_by_depth(Item* list, int32_t lo, int32_t hi) {
    // Loops on the right part and recurses into the left. Depths 3, 1, 2: pivot 1 swaps 3 with 1
    // and leaves i = 1, j = 0; the next round has pivot 3, swaps 3 with 2 and yields 1, 2, 3.
    // Faces of equal depth may change places.
    for (;;) {
        const float pivot = depth_of(list[(lo + hi) / 2]);
        int32_t i = lo, j = hi;
        do {
            while (depth_of(list[i]) < pivot) ++i;
            while (pivot < depth_of(list[j])) --j;
            if (i <= j) {
                std::swap(list[i], list[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (lo < j) sort_by_depth(list, lo, j);
        if (i >= hi) return;
        lo = i;
    }
}

// Scenes run one after another: one key array serves them all; a longer
// list is sorted in place.
constexpr int32_t kSortKeys = 4096;
DepthKey g_sort_keys[kSortKeys];

}  // namespace

void sort_faces(face** list, int32_t lo, int32_t hi) { sort_by_depth(list, lo, hi); }

void sort_faces_keyed(face** list, int32_t n) {
    if (n <= 0) return;
    if (n > kSortKeys) {
        sort_faces(list, 0, n - 1);
        return;
    }
    for (int32_t k = 0; k < n; ++k) g_sort_keys[k] = {list[k]->depth, list[k]};
    sort_by_depth(g_sort_keys, 0, n - 1);
    for (int32_t k = 0; k < n; ++k) list[k] = g_sort_keys[k].f;
}

namespace {

// One bucket; only a textured material's triangles read the mapping pairs.
template <bool Textured>
void paint_bucket(Material* m) {
    const TriangleRoutine paint = raster_state.triangle_painter;
    face* const* end = m->bucket_end;
    for (face** entry = m->bucket; entry != end; ++entry) {
        face* f = *entry;
        if (Textured) load_mapping(f);
        if (clipped(f))
            paint_clipped_bucket(f);
        else
            paint(f->a->screen, f->b->screen, f->c->screen);
    }
}

}  // namespace

void paint_buckets(Scene* scene) {
    for (int32_t i = 0; i < scene->material_count + 2; ++i) {
        Material* m = &scene->materials[i];
        if (m->bucket_end == m->bucket || m->trasparency != 0) continue;
        use_material(m);
        if (m->paint_flags & PAINT_TEXTURE)
            paint_bucket<true>(m);
        else
            paint_bucket<false>(m);
    }
}

void paint_sorted(Scene* scene) {
    // Forces use_material for the first face, whatever paint_buckets left selected; after that it
    // runs only when the material changes between neighbours in the list.
    raster_state.current_material = nullptr;
    const int32_t n = int32_t(render_context.sorted_end - scene->sorted_faces);
    if (n <= 0) return;
    sort_faces_keyed(scene->sorted_faces, n);
    for (int32_t k = 0; k < n; ++k) {
        face* f = scene->sorted_faces[k];
        if (f->material != raster_state.current_material) {
            raster_state.current_material = f->material;
            use_material(f->material);
        }
        load_mapping(f);
        if (clipped(f))
            paint_clipped_sorted(f);
        else
            raster_state.triangle_painter(f->a->screen, f->b->screen, f->c->screen);
    }
}

ReadResult setup_scene(Scene* scene, Canvas* target, int create_depth_buffer) {
    if (scene->format != SCENE_FORMAT_3DS && scene->format != SCENE_FORMAT_Q3D) return ReadResult{};
    if (scene->camera_count <= 0) return read_failure("SceneEffect::setup: the scene has no camera!");
    for (int32_t i = 0; i < scene->material_count; ++i)
        select_paint(&scene->materials[i], scene->omni_count + scene->spot_count);
    prepare_lights(scene);
    if (scene->format == SCENE_FORMAT_3DS) prepare_roll_3DS(scene);
    prepare_cameras(scene, target);
    const ReadResult linked =
        scene->format == SCENE_FORMAT_3DS ? prepare_objects_3DS(scene) : prepare_objects_Q3D(scene);
    if (!linked.ok) return linked;
    for (int32_t i = 0; i < scene->material_count + 2; ++i) {
        Material& m = scene->materials[i];
        if (m.trasparency != 0) continue;  // painted from the sorted list
        // bucket_size must by now cover every face that may use the material in one frame, as the
        // array does not grow later.
        m.bucket = new face*[size_t(m.bucket_size)];
        m.bucket_end = m.bucket;
    }
    if (create_depth_buffer) {
        scene->zbuffer = new ZBuffer(target->width, target->height);
        scene->zbuffer->clear(-1.0f);
        bind_target(zbuffer_view(scene->zbuffer), target);
    }
    fast_sqrt_init();
    render_context.stamp = 0;
    // Makes the first frame clear the depth buffer.
    scene->zbuffer_state = -1;
    return ReadResult{};
}

// u runs from 0 to 1 over the scene: with 101 frames, 0.5 is frame 50. The lists are emptied and
// the camera posed before the lights and objects, which append to those lists as seen from that
// camera.
float draw_scene_frame(Scene* scene, double u, const SceneFollow* follow) {
    // In double: no count can overflow here (the readers keep theirs in range).
    const float frame = float(u * (double(scene->frame_count) - 1.0));
    if (scene->zbuffer_state < 0) {
        clear_depth(scene);
        scene->zbuffer_state = 0;
    }
    render_context.sorted_start = render_context.sorted_end = scene->sorted_faces;
    for (int32_t i = 0; i < scene->material_count + 2; ++i)
        scene->materials[i].bucket_end = scene->materials[i].bucket;

    choose_camera(scene, frame);
    struct camera* c = scene->camera;
    const bool camera_follows = follow && follow->camera && follow->camera->curve_count > 0;
    const bool object_follows = follow && follow->object && follow->object->curve_count > 0 &&
                                follow->object_index >= 0 && follow->object_index < scene->object_count;
    // Tracks and matrix are separate steps so that a path can replace the position between them.
    camera_tracks(c, frame);
    const vec3 own_position = c->position;  // a camera without tracks keeps it
    if (camera_follows) c->position = bezier_path_at_length(follow->camera, float(u));
    camera_look(c);
    render_context.focal_x = c->focal_x;
    render_context.focal_y = c->focal_y;
    for (int32_t i = 0; i < scene->omni_count; ++i) update_omni(&scene->omnis[i], frame, c);
    render_context.stamp += 4;
    for (int32_t i = 0; i < scene->object_count; ++i) {
        QZ_Object3D* o = scene->objects[i];
        animate_object(o, frame);
        // Done between animating and drawing, so the object is drawn at its new place and children
        // later in the list follow it.
        if (object_follows && i == follow->object_index) place_object(o, bezier_path_at_length(follow->object, float(u)));
        draw_animated_object(o, c, scene->omnis);
    }
    paint_buckets(scene);
    paint_sorted(scene);
    const float painted_bias = raster_state.depth_bias;
    // Takes back the path's position, which would otherwise stay with a camera that has no
    // position track.
    c->position = own_position;
    // Anything past the near plane has 1 / z below inv_near, so after this step the next frame's
    // depths exceed all of this frame's without a clear. With near = 10 the first frame writes
    // depths between 0 and 0.1, the second between 0.1 and 0.2.
    raster_state.depth_bias += render_context.inv_near;

    // Clears keep the bias small enough for single precision; one frame
    // may pass several quarter points.
    if (u > 0.25 && scene->zbuffer_state == 0) {
        clear_depth(scene);
        scene->zbuffer_state = 1;
    }
    if (u > 0.5 && scene->zbuffer_state == 1) {
        clear_depth(scene);
        scene->zbuffer_state = 2;
    }
    if (u > 0.75 && scene->zbuffer_state == 2) {
        clear_depth(scene);
        scene->zbuffer_state = 3;
    }
    // The raster state's bias has already moved on; a caller adding to this frame's picture needs
    // the value its faces were painted with.
    return painted_bias;
}
