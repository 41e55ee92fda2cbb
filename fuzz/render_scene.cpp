// fuzz_render_scene - libFuzzer target that goes past the scene readers:
// the input is read as a scene, set up and played for a few frames into a
// 320 x 240 frame buffer (see fuzz/README.md).
//
// An input starting with "MM" (the 3DS main chunk 0x4D4D) is read as a 3DS
// file, any other as a Q3D file. The scene's material list holds the
// material names of the seeds, each painted another way: textures and
// environment maps of power-of-two and other sizes, a 512 x 512 map, an
// empty picture (a file the side-file rules passed over), levels, maps and
// light mixes, so the faces of a file reach many paint routines. Omni
// lights and Q3D dummies get sprites, some of them empty. A scene without a
// camera gets the inspector's framing camera. Then the set-up and frames at
// five timeline positions that pass every depth-buffer clear.
//
// Refusals come back as the reader's and the set-up's results; anything else
// the sanitizers report is a fault, undefined behaviour included
// (UBSan's halt_on_error, set below). Leak detection is off: a refusal can
// leave a half-made object, and the Q3D reader keeps replaced arrays (see
// fuzz_reader_q3d); the target frees what it can reach after every input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "assets/reader_3ds.h"
#include "assets/reader_q3d.h"
#include "assets/scene_file.h"
#include "display/canvas.h"
#include "display/image.h"
#include "render/scene_frame.h"
#include "platform/message.h"
#include "raster/raster_state.h"
#include "render/framing.h"
#include "render/zbuffer.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

// Pictures: a texture, a texture of other sizes, a small map, a large map,
// an empty picture, a single pixel.
enum PictureName { TEX64, TEX48X20, ENV32, ENV512, EMPTY, PIXEL, PICTURES, NONE = -1 };
Image g_pictures[PICTURES];

void make_picture(Image* image, const char* name, int width, int height, uint32_t seed) {
    auto* pixels = new uint32_t[size_t(width) * size_t(height)];
    for (int i = 0; i < width * height; ++i) pixels[i] = (uint32_t(i) * 2654435761u + seed) & 0x00FFFFFFu;
    image_attach_pixels(image, name, width, height, IMAGE_CANVAS32, reinterpret_cast<uint8_t*>(pixels));
}

struct MaterialSetting {
    const char* name;
    PictureName texture, envmap;
    int32_t trasparency, mapsmixtype, alphamixfactor, lightmixtype;
};

// The names of the seed files' materials.
constexpr MaterialSetting kMaterials[] = {
    {"Default", TEX64, NONE, 0, MAPSMIX_BLEND50, 0, LIGHTMIX_BLEND50},
    {"Transparent", TEX48X20, NONE, 128, MAPSMIX_BLEND50, 0, LIGHTMIX_ADD},
    {"1 - Default", NONE, ENV32, 0, MAPSMIX_BLEND50, 0, LIGHTMIX_BLEND50},
    {"2 - Default", NONE, ENV512, TRASPARENCY_BLEND50, MAPSMIX_BLEND50, 0, LIGHTMIX_SUB},
    {"3 - Default", TEX64, ENV32, 0, MAPSMIX_ALPHABLEND, 77, LIGHTMIX_BLEND50},
    {"01 - Default", EMPTY, EMPTY, 0, MAPSMIX_ADD, 0, LIGHTMIX_BLEND50},
    {"03 - Default", PIXEL, ENV512, 0, MAPSMIX_TEXSUBENV, 0, LIGHTMIX_SUB},
    {"04 - Default", NONE, TEX48X20, 0, MAPSMIX_BLEND50, 0, LIGHTMIX_BLEND3DS},
    {"05 - Default", TEX48X20, ENV32, 50, MAPSMIX_BLEND50, 0, LIGHTMIX_NONE},
    {"GLASS", EMPTY, ENV32, TRASPARENCY_BLEND50, MAPSMIX_BLEND50, 0, LIGHTMIX_ADD},
    {"STEEL", TEX64, ENV512, 0, MAPSMIX_ENVSUBTEX, 0, LIGHTMIX_BLEND3DS},
};
constexpr int kMaterialCount = sizeof kMaterials / sizeof kMaterials[0];

// Sprites of omni lights and Q3D dummies, by their position in the table.
constexpr PictureName kSprites[] = {TEX64, EMPTY, PIXEL, TEX48X20};

Canvas g_frame;

void give_materials(Scene* scene) {
    scene->materials = new Material[kMaterialCount];
    scene->material_count = kMaterialCount;
    for (int i = 0; i < kMaterialCount; ++i) {
        const MaterialSetting& s = kMaterials[i];
        Material& m = scene->materials[i];
        material_set_name(&m, s.name);
        m.trasparency = s.trasparency;
        m.mapsmixtype = s.mapsmixtype;
        m.alphamixfactor = s.alphamixfactor;
        m.lightmixtype = s.lightmixtype;
        if (s.texture != NONE) {
            m.texture_index = s.texture;
            m.texture = &g_pictures[s.texture];
        }
        if (s.envmap != NONE) {
            m.envmap_index = s.envmap;
            m.envmap = &g_pictures[s.envmap];
        }
    }
    append_builtin_materials(scene);
}

void give_sprites(Scene* scene) {
    constexpr int kinds = sizeof kSprites / sizeof kSprites[0];
    for (int i = 0; i < scene->omni_count; ++i) scene->omnis[i].sprite = &g_pictures[kSprites[i % kinds]];
    if (scene->format != SCENE_FORMAT_Q3D) return;  // 3DS dummies have no quad
    for (int i = 0; i < scene->object_count; ++i)
        if (scene->objects[i]->kind == OBJECT_DUMMY) scene->objects[i]->sprite = &g_pictures[kSprites[i % kinds]];
}

void play(Scene* scene, const uint8_t* data, size_t size) {
    give_materials(scene);
    scene->format = size >= 2 && data[0] == 0x4D && data[1] == 0x4D ? SCENE_FORMAT_3DS : SCENE_FORMAT_Q3D;
    const ReadResult read = scene->format == SCENE_FORMAT_3DS ? loadscene_3DS_memory(scene, data, size, "fuzz.3ds")
                                                : read_scene_Q3D(scene, data, size);
    if (!read.ok) return;
    give_sprites(scene);
    struct camera* framing = scene->camera_count == 0 ? add_framing_camera(scene) : nullptr;
    if (!setup_scene(scene, &g_frame, kMakeDepthBuffer).ok) return;
    if (framing) frame_scene(scene, framing, 0.0f);
    for (double u : {0.0, 0.26, 0.51, 0.76, 1.0}) draw_scene_frame(scene, u);
}

// Everything set-up and reading made that the scene can still reach.
void release(Scene* scene) {
    if (scene->materials) {
        for (int i = 0; i < scene->material_count + 2; ++i) {
            Material& m = scene->materials[i];
            delete[] m.name;
            delete[] m.bucket;
            delete[] m.trasparency_table;
            delete[] m.alpha_table;
        }
        delete[] scene->materials;
    }
    delete[] scene->sorted_faces;
    delete scene->zbuffer;
    free_scene_file_data(scene);
    delete scene;
}

}  // namespace

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
// Undefined behaviour is a finding, not a note in the log.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_picture(&g_pictures[TEX64], "tex64.pcx", 64, 64, 1);
    make_picture(&g_pictures[TEX48X20], "tex48x20.pcx", 48, 20, 2);
    make_picture(&g_pictures[ENV32], "env32.jpg", 32, 32, 3);
    make_picture(&g_pictures[ENV512], "env512.jpg", 512, 512, 4);
    make_picture(&g_pictures[PIXEL], "pixel.pcx", 1, 1, 5);
    canvas_allocate(&g_frame, 320, 240);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* scene = new Scene;
    canvas_clear(&g_frame, 0);
    raster_state.flat_colour = 0x00FFFFFF;
    play(scene, data, size);
    release(scene);
    return 0;
}
