/*
 * Reduces the face count of every mesh in a scene file and writes the result as 3DS or Q3D,
 * whichever the output name asks for. The budget and both names are checked before anything is
 * loaded. Each mesh with faces is then simplified on a copy, measured against its former surface
 * and put back into the scene. The output is encoded in memory and written at the end, followed by
 * a summary of all objects.
 */
#include "simplify.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/reader_3ds.h"
#include "assets/scene_file.h"
#include "assets/writer_3ds.h"
#include "assets/writer_q3d.h"
#include "platform/data_file.h"
#include "render/simplify.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene_files.h"

namespace {

// Ignores case and wants at least one character before the ending, so ".3ds" alone is no file
// name.
bool ends_with(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    return text.size() > n && ::strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

// Face count, or a share when percent is set; false for anything else.
bool parse_budget(const std::string& text, long* value, bool* percent) {
    *percent = !text.empty() && text.back() == '%';
    // Only plain digits are left to pass, so a sign, a blank or a lone "%" is refused. The limit
    // of nine digits keeps the value at or below 999999999, which fits in an int.
    const std::string digits = *percent ? text.substr(0, text.size() - 1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return false;
    *value = std::strtol(digits.c_str(), nullptr, 10);
    // "25%" gives 25 with percent set. "101%" is refused, while a plain 101 is a valid face count.
    return *percent ? *value <= 100 : true;
}

struct LoadedScene {
    Scene scene;
    std::vector<Material> stand_ins;
    ~LoadedScene() {
        if (!stand_ins.empty()) {
            scene.materials = nullptr;  // the stand-ins are ours
            scene.material_count = 0;
        }
        free_scene(&scene);
        for (Material& m : stand_ins) material_release(&m);
    }
};

}  // namespace

bool simplify_scene(const std::string& budget, const std::string& in, const std::string& out, FILE* report,
                    std::string* error) {
    long value = 0;
    bool percent = false;
    if (!parse_budget(budget, &value, &percent)) {
        *error = "face budget \"" + budget + "\" is not a count of faces or a share like 25%";
        return false;
    }
    const bool in_3ds = ends_with(in, ".3ds"), in_q3d = ends_with(in, ".q3d");
    const bool out_3ds = ends_with(out, ".3ds"), out_q3d = ends_with(out, ".q3d");
    if (!in_3ds && !in_q3d) {
        *error = in + ": not a .3ds or .q3d file";
        return false;
    }
    if (!out_3ds && !out_q3d) {
        *error = out + ": the output's extension must be .3ds or .q3d";
        return false;
    }
    auto loaded = std::make_unique<LoadedScene>();
    Scene* scene = &loaded->scene;
    ReadResult read;
    if (in_3ds) {
        std::vector<uint8_t> bytes;
        if (!read_data_file(in.c_str(), &bytes)) {
            *error = in + ": cannot open the file";
            return false;
        }
        // The face groups resolve to stand-ins of their names, so that they are written again.
        {
            // This trial read gives the reader's own refusal, and group_names may only be given a
            // file that has passed it. The trial scene is freed either way.
            Scene plain;
            read = loadscene_3DS_memory(&plain, bytes.data(), bytes.size(), in.c_str());
            free_scene(&plain);
        }
        if (read.ok) {
            const std::vector<std::string> names = group_names(bytes, in.c_str());
            // Sized once with two spare entries after the named ones. The scene, its objects and
            // its faces keep pointers into this vector, so it must not be resized later.
            loaded->stand_ins.resize(names.size() + 2);
            for (size_t i = 0; i < names.size(); ++i) material_set_name(&loaded->stand_ins[i], names[i].c_str());
            scene->materials = loaded->stand_ins.data();
            scene->material_count = int32_t(names.size());
            read = loadscene_3DS_memory(scene, bytes.data(), bytes.size(), in.c_str());
        }
        for (int i = 0; i < scene->object_count; ++i) {
            scene->objects[i]->materials = scene->materials;
            scene->objects[i]->material_count = scene->material_count;
        }
    } else {
        read = load_scene_file_checked(scene, in.c_str());
    }
    // One check serves both formats. LoadedScene cleans up on this and every later return.
    if (!read.ok) {
        *error = read.message;
        return false;
    }
    long total_before = 0, total_after = 0;
    double worst_mean = 0, worst_max = 0;
    for (int i = 0; i < scene->object_count; ++i) {
        QZ_Object3D* o = scene->objects[i];
        // Dummies and empty meshes are left out of the totals but stay in the scene and are still
        // passed to the writer.
        if (o->kind != OBJECT_MESH || o->face_count == 0) continue;
        const SimplifyMesh before = simplify_mesh_of(o);
        SimplifyMesh mesh = before;
        // The budget holds for each object, not for the scene: 500 with four meshes aims at up to
        // 2000 faces. A share is rounded down, so 25% of 150 faces is 37.
        const long target = percent ? long(o->face_count) * value / 100 : value;
        const SimplifyReport r = simplify_mesh(&mesh, int(target));
        // The untouched copy is needed here, as the distance is taken between the old and the new
        // surface. Only afterwards does simplify_apply change the object.
        const SurfaceDistance d = surface_distance(before, mesh);
        simplify_apply(o, mesh);
        std::fprintf(report,
                     "%s: faces %d -> %d (budget %ld); error before 0, after: largest collapse %.6g, "
                     "surface distance mean %.6f max %.6f of the bounding-box diagonal\n",
                     o->name ? o->name : "(unnamed)", before.face_count(), r.faces_after, target, r.max_error,
                     d.mean, d.max);
        total_before += before.face_count();
        total_after += r.faces_after;
        // The two maxima are kept separately, so the summary may combine figures from different
        // objects.
        worst_mean = std::max(worst_mean, d.mean);
        worst_max = std::max(worst_max, d.max);
    }
    // Encoding is finished before the output is opened, so a refused or unreadable input leaves an
    // existing output file alone. If the write fails, the lines for each object have already been
    // printed.
    std::vector<uint8_t> bytes;
    if (out_3ds) {
        Writer3DS w;
        write_scene_3DS(scene, &w);
        bytes = w.bytes;
    } else {
        Q3DWriter w;
        write_scene_Q3D(scene, &w);
        bytes = w.bytes;
    }
    if (!write_data_file(out.c_str(), bytes)) {
        *error = out + ": cannot write the file";
        return false;
    }
    std::fprintf(report, "%s: faces %ld -> %ld; largest surface distance mean %.6f max %.6f; written to %s\n",
                 in.c_str(), total_before, total_after, worst_mean, worst_max, out.c_str());
    return true;
}
