#include "assets/scene_file.h"

#include <cstdio>
#include <cstring>

#include "assets/reader_3ds.h"
#include "assets/reader_q3d.h"
#include "assets/side_files.h"
#include "display/image.h"
#include "platform/data_file.h"
#include "platform/message.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

bool present(const char* name) {
    FILE* f = open_data_file(name);
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool same_name(const Image* image, const char* name) {
    return image && std::strcmp(image->name, name) == 0;
}

}  // namespace

void append_builtin_materials(Scene* scene) {
    const int32_t count = scene->materials ? scene->material_count : 0;
    Material* list = new Material[size_t(count) + 2];
    // The entries move: their names and tables keep their one owner.
    for (int32_t i = 0; i < count; ++i) list[i] = scene->materials[i];
    delete[] scene->materials;
    scene->materials = list;
    scene->material_count = count;

    Material* flat = &list[count];
    material_set_name(flat, "FLAT");
    flat->paint_flags = PAINT_FLAT;
    flat->triangle_routine = tri_flat;
    flat->span_routine = span_flat;

    Material* rgb = &list[count + 1];
    material_set_name(rgb, "RGB");
    rgb->paint_flags = PAINT_LIT;
    rgb->triangle_routine = tri_rgb;
    rgb->span_routine = span_rgb;
}

int load_scene(Scene* scene, const char* base_name) {
    if (std::strlen(base_name) > size_t(kSceneBaseNameLength)) {
        char text[120];
        std::snprintf(text, sizeof text, "load_scene: base name longer than 15 characters: %.60s", base_name);
        message_and_exit(text);
    }
    char materials_file[kSceneFileNameCapacity], scene_3ds[kSceneFileNameCapacity],
        scene_q3d[kSceneFileNameCapacity], lights_file[kSceneFileNameCapacity],
        dummies_file[kSceneFileNameCapacity];
    std::snprintf(materials_file, sizeof materials_file, "%s.QZM", base_name);
    std::snprintf(scene_3ds, sizeof scene_3ds, "%s.3DS", base_name);
    std::snprintf(scene_q3d, sizeof scene_q3d, "%s.Q3D", base_name);
    std::snprintf(lights_file, sizeof lights_file, "%s.QZL", base_name);
    std::snprintf(dummies_file, sizeof dummies_file, "%s.QZD", base_name);

    scene->zsorting = 0;
    if (present(materials_file)) {
        allocQZM(scene, materials_file);
    } else {
        scene->materials = nullptr;
        scene->material_count = 0;
        scene->textures = nullptr;
        scene->texture_count = 0;
    }
    append_builtin_materials(scene);

    if (present(scene_3ds)) {
        scene->format = SCENE_FORMAT_3DS;
        loadscene_3DS(scene, scene_3ds);
    } else if (present(scene_q3d)) {
        scene->format = SCENE_FORMAT_Q3D;
        loadscene_Q3D(scene, scene_q3d);
    } else {
        message_and_exit("File .3DS e .Q3D not present!");
    }

    if (present(lights_file)) allocQZL(scene, lights_file);
    if (present(dummies_file)) allocQZD(scene, dummies_file);
    return 1;
}

Image* find_image(const Scene* scene, const char* file_name) {
    for (int32_t i = 0; scene->textures && i < scene->texture_count; ++i)
        if (same_name(&scene->textures[i], file_name)) return &scene->textures[i];
    for (int32_t i = 0; i < scene->omni_count && i < kMaxOmnis; ++i)
        if (same_name(scene->omnis[i].sprite, file_name)) return scene->omnis[i].sprite;
    for (int32_t i = 0; i < scene->object_count && i < kMaxObjects; ++i)
        if (scene->objects[i] && same_name(scene->objects[i]->sprite, file_name))
            return scene->objects[i]->sprite;
    return nullptr;
}
