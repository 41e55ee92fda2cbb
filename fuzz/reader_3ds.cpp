// fuzz_reader_3ds - libFuzzer target for the 3DS scene reader (see fuzz/README.md).
//
// Every input is read into one scene that carries the material names of the
// seed files, so face groups resolve; then the hierarchy is linked. Refusals
// come back as the reader's and the linker's results; anything else the
// sanitizers report is a fault. What a read allocated is freed after each
// input, refused or not.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "assets/reader_3ds.h"
#include "platform/message.h"
#include "scene/scene.h"

namespace {

const char* const kMaterialNames[] = {"Default",       "Transparent",   "1 - Default",   "2 - Default",
                                      "3 - Default",   "01 - Default",  "03 - Default",  "04 - Default",
                                      "05 - Default"};
constexpr int kMaterials = sizeof kMaterialNames / sizeof kMaterialNames[0];

Scene* make_scene() {
    Scene* scene = new Scene;
    scene->materials = new Material[kMaterials + 2];
    for (int i = 0; i < kMaterials; ++i) material_set_name(&scene->materials[i], kMaterialNames[i]);
    material_set_name(&scene->materials[kMaterials], "FLAT");
    material_set_name(&scene->materials[kMaterials + 1], "RGB");
    scene->material_count = kMaterials;
    return scene;
}

volatile float g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene* const scene = make_scene();
    const ReadResult read = loadscene_3DS_memory(scene, data, size, "fuzz.3ds");
    if (!read.ok && !read.message[0]) __builtin_trap();  // a refusal always says why
    if (read.ok) {
        // Every face corner must be a vertex of its own object.
        float sum = 0;
        for (int i = 0; i < scene->object_count; ++i) {
            const QZ_Object3D* o = scene->objects[i];
            for (int32_t f = 0; f < o->face_count; ++f)
                for (const vertex* v : {o->faces[f].a, o->faces[f].b, o->faces[f].c}) {
                    if (v < o->vertices || v >= o->vertices + o->vertex_count) __builtin_trap();
                    sum += v->pos->x;
                }
        }
        g_sink = sum;
        (void)link_by_numbers_checked(scene);
    }
    free_scene_file_data(scene);
    return 0;
}
