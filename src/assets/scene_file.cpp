/*
 * Builds a scene from up to four files that share a base name, and finds its loaded pictures by
 * name. Both checked entry points validate their argument and pass a base name with one or two
 * candidate scene files to load_scene_files, which runs the readers in a fixed order on the same
 * Scene. Materials come first, because append_builtin_materials reallocates their list, and the
 * light and dummy files come last, because they look up names the scene file created. The first
 * failed ReadResult ends the sequence and goes back to the caller, except through load_scene,
 * which hands it to exit_on_failure.
 */
#include "assets/scene_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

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

// Opens the file only to test it and closes it at once; the reader is given the name and not this
// handle.
bool present(const char* name) {
    FILE* f = open_data_file(name);
    if (!f) return false;
    std::fclose(f);
    return true;
}

// A null image matches nothing, so callers can pass the sprite of a light or object that has none.
bool same_name(const Image* image, const char* name) {
    return image && std::strcmp(image->name, name) == 0;
}

}  // namespace

// Allocates a list two places longer and copies the old entries across. With 3 file materials the
// new list has 5 places: FLAT at 3, RGB at 4, and material_count stays 3. A null list counts as
// empty, whatever material_count says.
void append_builtin_materials(Scene* scene) {
    const int32_t count = scene->materials ? scene->material_count : 0;
    Material* list = new Material[size_t(count) + 2];
    // The entries move: their names and tables keep their one owner.
    for (int32_t i = 0; i < count; ++i) list[i] = scene->materials[i];
    // Pointers into the old list dangle from here on, so nothing may hold a Material address
    // across this call.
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

namespace {

// The files of one scene: base.QZM when present, the built-ins, the first
// present of the scene files (scene_3ds, scene_q3d; either may be null),
// then base.QZL and base.QZD when present.
ReadResult load_scene_files(Scene* scene, const std::string& base, const char* scene_3ds, const char* scene_q3d) {
    const std::string materials_file = base + ".QZM", lights_file = base + ".QZL",
                      dummies_file = base + ".QZD";
    // Reset before the materials are read, since a zsorting statement in the .QZM file may turn it
    // on.
    scene->zsorting = 0;
    ReadResult read;
    if (present(materials_file.c_str())) {
        read = allocQZM(scene, materials_file.c_str());
        if (!read.ok) return read;
    } else {
        // No reader fills these without a .QZM file; the null list makes append_builtin_materials
        // start from zero.
        scene->materials = nullptr;
        scene->material_count = 0;
        scene->textures = nullptr;
        scene->texture_count = 0;
    }
    append_builtin_materials(scene);

    // When both formats exist, the .3DS file wins and the .Q3D file is not opened.
    if (scene_3ds && present(scene_3ds)) {
        scene->format = SCENE_FORMAT_3DS;
        read = loadscene_3DS(scene, scene_3ds);
    } else if (scene_q3d && present(scene_q3d)) {
        scene->format = SCENE_FORMAT_Q3D;
        read = loadscene_Q3D(scene, scene_q3d);
    } else {
        read = read_failure("File .3DS e .Q3D not present!");
        read.missing = true;
        // A null candidate is named by base plus extension; those temporary strings live until the
        // call returns.
        read = read_failure_about(read, "load_scene: scene %s: neither %s nor %s can be opened", base.c_str(),
                                  scene_3ds ? scene_3ds : (base + ".3DS").c_str(),
                                  scene_q3d ? scene_q3d : (base + ".Q3D").c_str());
    }
    if (!read.ok) return read;

    // Omni lights and objects must exist by now: blocks naming an unknown one are skipped without
    // an error.
    if (present(lights_file.c_str())) read = allocQZL(scene, lights_file.c_str());
    if (!read.ok) return read;
    if (present(dummies_file.c_str())) read = allocQZD(scene, dummies_file.c_str());
    return read;
}

bool has_extension(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    // The strict comparison refuses a name that is nothing but the extension, so the base is never
    // empty.
    return name.size() > n && ::strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

}  // namespace

ReadResult load_scene_checked(Scene* scene, const char* base_name) {
    if (std::strlen(base_name) > size_t(kSceneBaseNameLength))
        return read_failuref("load_scene: base name longer than 15 characters: %.60s", base_name);
    const std::string base = base_name;
    return load_scene_files(scene, base, (base + ".3DS").c_str(), (base + ".Q3D").c_str());
}

ReadResult load_scene_file_checked(Scene* scene, const char* scene_file) {
    const std::string name = scene_file;
    const bool is_3ds = has_extension(name, ".3DS");
    if (!is_3ds && !has_extension(name, ".Q3D"))
        return read_failuref("load_scene: %s is neither a .3DS nor a .Q3D file", scene_file);
    if (!present(scene_file)) {
        ReadResult missing = read_failuref("load_scene: cannot open %s", scene_file);
        missing.missing = true;
        return missing;
    }
    // Cuts the 4 characters of the extension: "data/SCENA3.q3d" gives the base "data/SCENA3". The
    // null candidate keeps the other format from being tried.
    return load_scene_files(scene, name.substr(0, name.size() - 4), is_3ds ? scene_file : nullptr,
                            is_3ds ? nullptr : scene_file);
}

int load_scene(Scene* scene, const char* base_name) {
    exit_on_failure(load_scene_checked(scene, base_name));
    return 1;
}

// The result points into the scene, which keeps ownership; the caller must not free it or use it
// after the scene is freed.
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
