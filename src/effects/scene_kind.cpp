/*
 * Offers scenes to the show as a kind with a fixed pool, and manages their loading, reloading and
 * depth buffer sharing. A scene's place in the pool also indexes the side arrays that hold its
 * settings, paths and replaced scene. Loading reads the file, simplifies meshes, runs the set-up
 * and then settles the depth buffer, so a scene that makes one must load before those that share
 * it. A reload parks the old scene until settle_scene frees it.
 */
#include "effects/scene_kind.h"

#include <strings.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <iterator>

#include "assets/scene_file.h"
#include "effects/effect_files.h"
#include "effects/scene_effect.h"
#include "math/bezier.h"
#include "raster/raster_state.h"
#include "render/render_context.h"
#include "render/simplify.h"
#include "render/zbuffer.h"
#include "timeline/show_table.h"

namespace {

SceneEffect g_scenes[12];
int g_scene_count = 0;
bool g_loaded[std::size(g_scenes)];
int g_depth_choice[std::size(g_scenes)];
int g_face_budget[std::size(g_scenes)];  // 0: every mesh as made
// The depth buffer made last. A sharing scene copies this pointer when it loads, so it keeps its
// buffer when a later scene makes another.
ZBuffer* g_shared_depth = nullptr;
BezierPath g_camera_paths[std::size(g_scenes)];
BezierPath g_object_paths[std::size(g_scenes)];

SceneEffect* as_scene(DemoEffect* e) { return static_cast<SceneEffect*>(e); }
const SceneEffect* as_scene(const DemoEffect* e) { return static_cast<const SceneEffect*>(e); }
// The distance from the start of the pool: &g_scenes[3] gives 3. The effect must come from
// g_scenes, or the side arrays are indexed out of range.
int slot_of(const DemoEffect* e) { return static_cast<int>(as_scene(e) - g_scenes); }

// The depth_buffer and faces setters store numbers that load_scene_entry reads, so a new value
// waits for a load. The path setters write into follow, which do_frame hands over at each draw.
const ParamDecl kSceneParams[] = {
    {"depth_buffer", PARAM_INT, 1, 1, 1, 0, 1, {kShareDepthBuffer}, 1, false,
     "1: makes the depth buffer the later scenes share; 0: shares the last one made",
     [](DemoEffect* e, const ParamValue& v) { g_depth_choice[slot_of(e)] = int(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(g_depth_choice[slot_of(e)])}; }},
    {"faces", PARAM_INT, 1, 1, 1, 0, 1000000, {0}, 1, false,
     "a face budget: every mesh with more faces is simplified to it at set-up (0: as made)",
     [](DemoEffect* e, const ParamValue& v) { g_face_budget[slot_of(e)] = int(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(g_face_budget[slot_of(e)])}; }},
    {"camera_path", PARAM_PATH, 3, 0, kPathParamPoints, -1e6, 1e6, {}, 0, true,
     "a path the camera moves along at constant speed over the window, still looking at its target (none: its "
     "tracks)",
     [](DemoEffect* e, const ParamValue& v) {
         // The path is refilled in place in static storage, so the pointer in follow stays good
         // across frames and reloads.
         BezierPath* path = &g_camera_paths[slot_of(e)];
         path_from_param(v, path);
         as_scene(e)->follow.camera = path;
     },
     [](const DemoEffect* e, ParamValue* v) { param_from_path(g_camera_paths[slot_of(e)], v); }},
    {"object_path", PARAM_PATH, 3, 0, kPathParamPoints, -1e6, 1e6, {}, 0, true,
     "a path the object numbered by path_object moves along at constant speed over the window, in world space "
     "(none: its tracks)",
     [](DemoEffect* e, const ParamValue& v) {
         BezierPath* path = &g_object_paths[slot_of(e)];
         path_from_param(v, path);
         as_scene(e)->follow.object = path;
     },
     [](const DemoEffect* e, ParamValue* v) { param_from_path(g_object_paths[slot_of(e)], v); }},
    {"path_object", PARAM_INT, 1, 1, 1, 0, kMaxObjects - 1, {0}, 1, true,
     "the object object_path moves: its number in the scene file (as mg-inspect lists the objects)",
     [](DemoEffect* e, const ParamValue& v) { as_scene(e)->follow.object_index = int32_t(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_scene(e)->follow.object_index)}; }},
};

// Every mesh of the scene brought to the budget, before the set-up prepares it.
void simplify_meshes(Scene* scene, int budget) {
    if (budget <= 0) return;
    for (int32_t i = 0; i < scene->object_count; ++i) {
        QZ_Object3D* o = scene->objects[i];
        // The budget counts per mesh, not per scene: at 500, a mesh of 500 faces stays as made and
        // one of 501 is simplified.
        if (o->kind != OBJECT_MESH || o->face_count <= budget) continue;
        SimplifyMesh mesh = simplify_mesh_of(o);
        simplify_mesh(&mesh, budget);
        simplify_apply(o, mesh);
    }
}

// A scene loaded again keeps the one it replaces until the instances that
// draw into its textures have the new ones (or, after a failed read, until
// a load succeeds): then it is freed whole and its memory given back.
Scene g_replaced[std::size(g_scenes)];
bool g_holding[std::size(g_scenes)];

void give_back_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

ReadResult load_scene_entry(DemoEffect* e, const ShowEntry& entry) {
    static const Scene blank;
    SceneEffect* effect = as_scene(e);
    Scene* scene = &effect->scene;
    const int slot = slot_of(e);
    const bool again = g_loaded[slot];
    ZBuffer* kept = scene->zbuffer;
    const int32_t stamp = render_context.stamp;
    // With scene A playing, a load of B parks A. If B fails, the next load frees what B left and A
    // stays parked, because textures of A may still be in use.
    if (again) {
        if (g_holding[slot]) {
            free_scene(scene);  // what a failed read left
        } else {
            g_replaced[slot] = *scene;
            g_holding[slot] = true;
        }
        *scene = blank;
    }
    g_loaded[slot] = true;
    g_scene_drawn = SceneDrawn{};  // its camera may go with the scene it replaces
    const char* name = entry.files[0];
    // A reload makes no depth buffer, whatever depth_buffer now says: other scenes may hold a
    // pointer to the one made at the first load.
    const bool make = !again && g_depth_choice[slot] == kMakeDepthBuffer;
    ReadResult read = load_scene_checked(scene, name);
    if (read.ok) simplify_meshes(scene, g_face_budget[slot]);
    // A set-up failure (no camera, a hierarchy that loops) names the scene
    // and its file first.
    if (read.ok)
        read = read_failure_about(effect->setup_checked(make ? kMakeDepthBuffer : kShareDepthBuffer), "%s (%s%s):",
                                  name, name, scene->format == SCENE_FORMAT_3DS ? ".3DS" : ".Q3D");
    // Older vertices of every scene must stay stale: the stamp only grows.
    render_context.stamp = std::max(render_context.stamp, stamp);
    // Leaving here keeps g_shared_depth as it was and the replaced scene parked, so neither later
    // scenes nor users of its textures are affected by the failure.
    if (!read.ok) return read;
    // If A makes a buffer, B shares, C makes another and D shares, then B has A's and D has C's. A
    // reload of B puts back A's through kept, not the newest one.
    if (make) {
        g_shared_depth = scene->zbuffer;
    } else if (again) {
        scene->zbuffer = kept;
    } else if (g_shared_depth) {
        scene->zbuffer = g_shared_depth;
    } else {
        return read_failuref("%s: no scene before it makes the depth buffer (depth_buffer = 1)", name);
    }
    return read;
}

void settle_scene(DemoEffect* e) {
    static const Scene blank;
    const int slot = slot_of(e);
    if (!g_holding[slot]) return;
    free_scene(&g_replaced[slot]);
    // Blanking drops the pointers to freed memory, and clearing the flag lets the next reload park
    // its scene here again.
    g_replaced[slot] = blank;
    g_holding[slot] = false;
    give_back_memory();
}

bool scene_reads(const DemoEffect* e, const ShowEntry& entry, const char* file) {
    const char* base = entry.files[0];
    const size_t length = std::strlen(base);
    // Ignores case and needs a dot right after the base name: SCENA1 matches scena1.3ds but not
    // SCENA10.3DS. A match of all length characters also means file[length] lies within the
    // string.
    if (strncasecmp(file, base, length) == 0 && file[length] == '.') return true;
    const Scene* scene = &as_scene(e)->scene;
    for (int t = 0; t < scene->texture_count; ++t)
        if (same_file_name(scene->textures[t].name, file)) return true;
    return false;
}

}  // namespace

const EffectKind kSceneKind = {
    .name = "scene",
    .meaning = "an animated 3D scene, its animation spread over the window",
    .capacity = static_cast<int>(std::size(g_scenes)),
    .make = [] { return kind_pool_make(g_scenes, &g_scene_count); },
    .params = kSceneParams,
    .param_count = static_cast<int>(std::size(kSceneParams)),
    .min_files = 1,
    .max_files = 1,
    .files_meaning = "the scene's base name: its .3DS or .Q3D file and side files",
    .reads = scene_reads,
    .load = load_scene_entry,
    .failed_load_unfit = true,
    .settle = settle_scene,
    .operations = kDoFrameOperation,
    .operation_count = 1,
    .picture = [](DemoEffect* e, const char* name) -> Canvas* {
        // An empty name gives null, since a scene has no single picture to hand out; its textures
        // are asked for by name.
        Image* image = *name ? find_image(&as_scene(e)->scene, name) : nullptr;
        return image ? image_canvas(image) : nullptr;
    },
    .state = [](DemoEffect* e, StateBlock* b, int capacity) {
        Scene* scene = &as_scene(e)->scene;
        StateList out{b, capacity};
        out.add(&scene->zbuffer_state, sizeof scene->zbuffer_state);
        // Scenes that share a depth buffer each list the same memory here.
        if (scene->zbuffer) out.add(scene->zbuffer->depth, size_t(scene->zbuffer->size) * sizeof *scene->zbuffer->depth);
        // The raster state: the depth bias, and the level tables a material
        // with neither texture nor environment map takes from the one before.
        out.add(&raster_state, sizeof raster_state);
        // A vertex behind the near plane keeps the screen place of an
        // earlier frame; so do the corners of a light's sprite.
        for (int32_t i = 0; i < scene->object_count; ++i) {
            const QZ_Object3D* o = scene->objects[i];
            if (o->screen && o->vertex_count > 0) out.add(o->screen, size_t(o->vertex_count) * sizeof *o->screen);
        }
        for (int32_t i = 0; i < scene->omni_count; ++i)
            out.add(scene->omnis[i].quad_screen, sizeof scene->omnis[i].quad_screen);
        return out.count;
    },
};
