// One scene frame (object pipeline and painting) of the largest 3DS
// fixture and of a generated torus of 20000 faces, lit and textured; the
// preparation of a 32767-face mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/reader_3ds.h"
#include "display/canvas.h"
#include "display/image.h"
#include "render/object_pipeline.h"
#include "render/scene_frame.h"
#include "raster/raster_state.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "render/framing.h"
#include "render/mesh_prepare.h"
#include "render/render_context.h"
#include "render/zbuffer.h"

namespace {

// Both scene fixtures allocate their canvas at this size. The fixtures are built once, in
// function-local statics, and kept for the whole process, so a benchmark has to put back whatever
// state a frame changes.
constexpr int kWidth = 320, kHeight = 240;

// The array has two entries more than material_count says: the flat and the lit routines'
// materials sit at index count and count + 1. A loop that must reach them runs to material_count +
// 2. With count 0 the array holds just these two.
Material* scene_materials(Scene* scene, int count) {
    scene->materials = new Material[size_t(count) + 2];
    scene->material_count = count;
    Material* flat = &scene->materials[count];
    flat->paint_flags = PAINT_FLAT;
    flat->triangle_routine = tri_flat;
    flat->span_routine = span_flat;
    Material* rgb = &scene->materials[count + 1];
    rgb->paint_flags = PAINT_LIT;
    rgb->triangle_routine = tri_rgb;
    rgb->span_routine = span_rgb;
    return scene->materials;
}

Image* checker_picture(int size) {
    Image* image = new Image;
    uint8_t* data = new uint8_t[size_t(size) * size_t(size) * 4];
    uint32_t* px = reinterpret_cast<uint32_t*>(data);
    // Bit 3 of x ^ y is set where exactly one of the two lies in an odd 8-pixel block, giving 8 x
    // 8 squares: (8, 0) takes the first colour, (8, 8) the second.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) px[y * size + x] = ((x ^ y) & 8) ? 0x00C08040 : 0x00406080;
    image_attach_pixels(image, "checker.jpg", size, size, IMAGE_CANVAS32, data);
    return image;
}

// A grid mesh of columns x rows quads (two faces each), wrapped into a
// torus when `torus`, else a wavy sheet; faces use the given materials in
// turn, mapping pairs per vertex.
QZ_Object3D* grid_mesh(Scene* scene, int columns, int rows, bool torus, int face_limit) {
    QZ_Object3D* o = new QZ_Object3D;
    o->name = copy_name("Grid");
    o->materials = scene->materials;
    o->material_count = scene->material_count;
    // One more column and row of vertices than of quads. On the torus the last column lies on the
    // first but has its own mapping pair, so u runs on to columns / 8 instead of jumping back to 0
    // at the seam.
    const int stride = columns + 1;
    allocate_vertices(o, stride * (rows + 1));
    o->mapcoords = new mapcoord[size_t(o->vertex_count)];
    o->mapcoord_count = o->vertex_count;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const float a = 6.2831853f * float(c) / float(columns);
            const float b = 6.2831853f * float(r) / float(rows);
            vec3& p = o->positions[r * stride + c];
            if (torus)
                p = {(10 + 4 * std::cos(b)) * std::cos(a), 4 * std::sin(b), (10 + 4 * std::cos(b)) * std::sin(a)};
            else
                p = {float(c), std::sin(a * 3) * std::cos(b * 2), float(r)};
            o->mapcoords[r * stride + c] = {float(c) / 8, float(r) / 8};
        }
    }
    const int quads = columns * rows;
    // The limit can cut the last quad in half: 128 x 128 quads would give 32768 faces, and a limit
    // of 32767 drops the final one.
    const int faces = std::min(quads * 2, face_limit);
    allocate_faces(o, faces);
    for (int j = 0; j < faces; ++j) {
        // Two consecutive faces share a quad. With 100 columns (stride 101), face 203 is in quad
        // 101, column 1, row 1, so p is 102; being odd it takes corners 103, 204 and 203.
        const int q = j / 2, c = q % columns, r = q / columns;
        const int p = r * stride + c;
        face& f = o->faces[j];
        // Both halves share the diagonal from p + 1 to p + stride and list their corners in the
        // same turning direction, so the whole grid faces one way.
        if (j % 2 == 0) {
            f.a = &o->vertices[p];
            f.b = &o->vertices[p + 1];
            f.c = &o->vertices[p + stride];
        } else {
            f.a = &o->vertices[p + 1];
            f.b = &o->vertices[p + stride + 1];
            f.c = &o->vertices[p + stride];
        }
        // The material changes every 7 quads, or 14 faces. The test also keeps the modulo from
        // dividing by zero when the scene has only the two extra materials.
        if (scene->material_count > 0) f.material = &scene->materials[(q / 7) % scene->material_count];
    }
    return o;
}

struct TorusScene {
    Scene scene;
    Canvas frame{};
    TorusScene() {
        canvas_allocate(&frame, kWidth, kHeight);
        scene.frame_count = 100;
        // The materials come before the mesh, because grid_mesh stores pointers into this array in
        // the object and its faces.
        Material* m = scene_materials(&scene, 2);
        Image* checker = checker_picture(64);
        m[0].texture = checker;
        m[0].texture_index = 0;
        m[1].texture = checker;
        m[1].texture_index = 0;
        m[1].lightmixtype = LIGHTMIX_ADD;
        scene.objects[scene.object_count++] = grid_mesh(&scene, 100, 100, true, 20000);
        scene.omni_count = 2;
        scene.omnis[0].position = {-30, 40, -40};
        scene.omnis[0].colour = {1.2e7f, 1.0e7f, 0.8e7f};
        scene.omnis[1].position = {30, -10, -20};
        scene.omnis[1].colour = {0.2e7f, 0.3e7f, 0.9e7f};
        scene.camera_count = 1;
        scene.cameras[0].position = {0, 22, -26};
        scene.cameras[0].target = {0, 0, 0};
        scene.cameras[0].half_fov = 0.6f;
        // Kept beside half_fov as its tangent; a change to one needs the same change to the other.
        scene.cameras[0].tan_half_fov = std::tan(0.6f);
        scene.cameras[0].far = 1000;
        // Set-up runs last, once the object, lights, camera and textures it works from are in
        // place.
        exit_on_failure(setup_scene(&scene, &frame, kMakeDepthBuffer));
    }
};

// Every frame starts from a clear depth buffer so that all of it is
// painted as in the show's first frame after a clear.
void BM_SceneFrameTorus20000(benchmark::State& state) {
    static TorusScene* s = new TorusScene;
    double p = 0;
    for (auto _ : state) {
        // The clearing is kept out of the measured time.
        state.PauseTiming();
        s->scene.zbuffer->clear(-1.0f);
        s->scene.zbuffer_state = 0;
        raster_state.depth_bias = 0;
        canvas_clear(&s->frame, 0);
        state.ResumeTiming();
        draw_scene_frame(&s->scene, p);
        // The position moves in steps of 0.001 and returns to 0 past 0.2, so a long run repeats
        // the same stretch of about 200 frames.
        p += 0.001;
        if (p > 0.2) p = 0;
    }
    state.counters["faces"] = 20000;
}
BENCHMARK(BM_SceneFrameTorus20000)->Unit(benchmark::kMicrosecond);

// The object pipeline alone on the torus (animation, culling, vertex
// transform, lighting, bucket filling), without painting.
void BM_ObjectPipelineTorus20000(benchmark::State& state) {
    static TorusScene* s = new TorusScene;
    Scene& e = s->scene;
    struct camera* c = &e.cameras[0];
    // The camera stays at position 0 for the whole run, so it is updated and copied into the
    // render context once, ahead of the loop.
    update_camera(c, 0);
    render_context.focal_x = c->focal_x;
    render_context.focal_y = c->focal_y;
    render_context.near = c->near;
    render_context.inv_near = 1.0f / c->near;
    for (auto _ : state) {
        // Each pass starts with an empty sorted list and empty buckets, the two extra materials'
        // included; otherwise its faces would be added behind those of the pass before.
        render_context.sorted_start = render_context.sorted_end = e.sorted_faces;
        for (int32_t i = 0; i < e.material_count + 2; ++i) e.materials[i].bucket_end = e.materials[i].bucket;
        render_context.stamp += 4;
        // Lights are updated before the objects, since draw_object is handed them.
        for (int32_t i = 0; i < e.omni_count; ++i) update_omni(&e.omnis[i], 0, c);
        for (int32_t i = 0; i < e.object_count; ++i) draw_object(e.objects[i], 0, c, e.omnis);
        benchmark::DoNotOptimize(e.materials[0].bucket_end);
    }
    state.counters["faces"] = 20000;
}
BENCHMARK(BM_ObjectPipelineTorus20000)->Unit(benchmark::kMicrosecond);

// The sorted list's sort on 2000 faces of 64 depths, the records apart
// and in no order in memory, in place and through the key array.
template <bool Keyed>
void BM_SortFaces(benchmark::State& state) {
    constexpr int kFaces = 2000;
    static std::vector<face> faces(kFaces * 16);  // one in 16 used: records apart
    std::vector<face*> start, list(kFaces);
    // The fixed seed gives both variants the same depths and the same starting order. The first
    // step yields 16838 in the upper half, and so depth 6.
    uint32_t seed = 1;
    for (int i = 0; i < kFaces; ++i) {
        seed = seed * 1103515245u + 12345u;
        face& f = faces[size_t(i) * 16];
        f.depth = float((seed >> 16) % 64);
        start.push_back(&f);
    }
    // A Fisher-Yates shuffle: entry i is swapped with one from 0 to i, itself included.
    for (int i = kFaces - 1; i > 0; --i) {  // the list's faces scattered over memory
        seed = seed * 1103515245u + 12345u;
        std::swap(start[size_t(i)], start[(seed >> 8) % uint32_t(i + 1)]);
    }
    for (auto _ : state) {
        // The shuffled order is restored each time, or later iterations would sort a sorted list.
        // The copy is timed, equally for both variants.
        list = start;
        // The keyed sort takes a count, the in-place one the first and last index, both inclusive.
        if (Keyed)
            sort_faces_keyed(list.data(), kFaces);
        else
            sort_faces(list.data(), 0, kFaces - 1);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_SortFaces<false>)->Name("BM_SortFaces2000InPlace")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortFaces<true>)->Name("BM_SortFaces2000Keyed")->Unit(benchmark::kMicrosecond);

// fels.3ds: a terrain of 768 faces without camera, lights or materials
// file, seen through the framing camera; its faces are flat.
struct FixtureScene {
    Scene scene;
    Canvas frame{};
    FixtureScene() {
        canvas_allocate(&frame, kWidth, kHeight);
        scene_materials(&scene, 0);
        loadscene_3DS(&scene, MG_FIXTURES_DIR "/3ds/fels.3ds");
        // The camera is added before set-up, so that set-up finds one, and aimed at the scene only
        // afterwards.
        struct camera* c = add_framing_camera(&scene);
        exit_on_failure(setup_scene(&scene, &frame, kMakeDepthBuffer));
        frame_scene(&scene, c, 0);
        raster_state.flat_colour = 0x00FFFFFF;
    }
};

void BM_SceneFrameFels(benchmark::State& state) {
    static FixtureScene* s = new FixtureScene;
    for (auto _ : state) {
        state.PauseTiming();
        s->scene.zbuffer->clear(-1.0f);
        s->scene.zbuffer_state = 0;
        raster_state.depth_bias = 0;
        canvas_clear(&s->frame, 0);
        state.ResumeTiming();
        draw_scene_frame(&s->scene, 0.0);
    }
    int faces = 0;
    // The count comes from the loaded objects, as the file decides it.
    for (int i = 0; i < s->scene.object_count; ++i) faces += s->scene.objects[i]->face_count;
    state.counters["faces"] = faces;
}
BENCHMARK(BM_SceneFrameFels)->Unit(benchmark::kMicrosecond);

void BM_Prepare32767Faces(benchmark::State& state) {
    static Scene* scene = new Scene;
    // The comma expression lets a static initialiser make the materials just once, however often
    // the benchmark function is called.
    static bool ready = (scene_materials(scene, 4), true);
    (void)ready;
    for (auto _ : state) {
        state.PauseTiming();
        // Preparation changes the mesh, so every iteration gets a fresh one, built off the clock.
        QZ_Object3D* o = grid_mesh(scene, 128, 128, false, 32767);
        // Bucket sizes live in the materials, which outlast the mesh, so they are zeroed before
        // each preparation.
        for (int i = 0; i < scene->material_count + 2; ++i) scene->materials[i].bucket_size = 0;
        state.ResumeTiming();
        prepare_3DS(o);
        state.PauseTiming();
        // The mesh is hung in the scene only so that free_scene_file_data can free it; the
        // materials stay for the next iteration.
        scene->objects[0] = o;
        scene->object_count = 1;
        free_scene_file_data(scene);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Prepare32767Faces)->Unit(benchmark::kMillisecond);

}  // namespace
