// fuzz_reader_q3d - libFuzzer target for the Q3D scene reader (see
// fuzz/README.md).
//
// The input is read as a Q3D file into a scene with the file materials
// "GLASS" and "STEEL" (and the two built-ins after them). Then every
// reference the reader made is followed: face corners into their object's
// vertex records, mapping references into mapping pairs, face and default
// materials into the material list, vertex links into the per-vertex
// arrays, every track key. The scene is written back with the Q3D writer
// and that output read again. Refusals come back as the reader's result;
// anything else the sanitizers report is a fault.
//
// Leak detection is off (__asan_default_options below): a second vertex or
// mapping record for one mesh replaces its arrays and keeps the old ones,
// which faces may point into; the engine frees nothing while it runs.
#include <cstddef>
#include <cstdint>

#include "assets/reader_q3d.h"
#include "assets/writer_q3d.h"
#include "platform/message.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

volatile float g_sink;

Scene* g_scene = nullptr;
Material* g_materials = nullptr;

void check(bool sound) {
    if (!sound) __builtin_trap();
}

bool in_materials(const Material* m) { return !m || (m >= g_materials && m < g_materials + 4); }

template <typename Track>
float touch_keys(const Track& track) {
    float sum = 0;
    for (int32_t i = 0; i < track.count; ++i) sum += track.keys[i].tension + float(track.keys[i].frame);
    return sum;
}

float touch_scene(const Scene* s) {
    float sum = 0;
    check(s->object_count >= 0 && s->object_count <= kMaxObjects);
    check(s->camera_count >= 0 && s->camera_count <= kMaxCameras);
    check(s->omni_count >= 0 && s->omni_count <= kMaxOmnis);
    for (int32_t i = 0; i < s->object_count; ++i) {
        const QZ_Object3D* o = s->objects[i];
        check(in_materials(o->default_material));
        if (o->kind == OBJECT_DUMMY) {
            check(o->vertex_count == 4 && o->face_count == 2 && o->mapcoord_count == 4);
            for (int v = 0; v < 4; ++v) sum += o->vertices[v].screen->x;
        }
        for (int32_t v = 0; o->positions && v < o->vertex_count; ++v) sum += o->vertices[v].pos->x;
        for (int32_t m = 0; m < o->mapcoord_count; ++m) sum += o->mapcoords[m].u;
        for (int32_t f = 0; f < o->face_count; ++f) {
            const face& fc = o->faces[f];
            check(in_materials(fc.material));
            // Corners point at vertex records; those of a mesh still lead
            // to positions.
            for (const vertex* c : {fc.a, fc.b, fc.c})
                if (c) sum += float(c->stamp) + (c->pos ? c->pos->y : 0.0f);
            for (const mapcoord* uv : {fc.uva, fc.uvb, fc.uvc})
                if (uv) sum += uv->v;
        }
        sum += touch_keys(o->pos_track) + touch_keys(o->rot_track) + touch_keys(o->scale_track);
    }
    for (int32_t i = 0; i < s->camera_count; ++i) {
        const struct camera& c = s->cameras[i];
        sum += touch_keys(c.pos_track) + touch_keys(c.target_track) + touch_keys(c.roll_track) +
               touch_keys(c.fov_track);
    }
    for (int32_t i = 0; i < s->omni_count; ++i)
        sum += touch_keys(s->omnis[i].colour_track) + touch_keys(s->omnis[i].pos_track);
    return sum;
}

void read_checked(const uint8_t* data, size_t size, Q3DWriter* written) {
    // A refused read leaves what it made up to there, only to be freed.
    if (read_scene_Q3D(g_scene, data, size).ok) {
        g_sink = touch_scene(g_scene);
        if (written) write_scene_Q3D(g_scene, written);
    }
    free_scene_file_data(g_scene);
}

}  // namespace

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
// Undefined behaviour is a finding, not a note in the log.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_scene = new Scene;
    g_materials = new Material[4];
    material_set_name(&g_materials[0], "GLASS");
    material_set_name(&g_materials[1], "STEEL");
    material_set_name(&g_materials[2], "FLAT");
    material_set_name(&g_materials[3], "RGB");
    g_scene->materials = g_materials;
    g_scene->material_count = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Q3DWriter written;
    read_checked(data, size, &written);
    if (!written.bytes.empty()) read_checked(written.bytes.data(), written.bytes.size(), nullptr);
    return 0;
}
